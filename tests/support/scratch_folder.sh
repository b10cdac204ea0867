# The start every shell test shares, sourced after its `set -euo pipefail`: $work, a folder of its own that goes when
# the test ends however it ends, and fail MESSAGE, which says what went wrong and ends the test with status 1.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
