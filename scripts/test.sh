#!/usr/bin/env bash
# Installs what is needed, builds every target with the address and undefined-behaviour sanitizers and runs every
# test; then builds with the thread sanitizer and runs the tests that cross threads; then builds the fuzz harnesses
# with clang, replays their regression inputs and fuzzes each for a short while. A step that fails does not stop the
# ones after it: every failing step is named at the end, and the run then fails.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
jobs=$(nproc)
# A fresh clone sits in a new folder: paths below its parent are hashed relative, and the build folder is left out of
# the hash of objects with debug information, so the compiler cache carries over.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
export CCACHE_NOHASHDIR=1
# Units the cache does not hold are compiled once, not preprocessed first: their includes come from the compiler's
# own dependency list.
export CCACHE_DEPEND=1
# Window tests need a display; a virtual one serves on machines without, large enough for a full-HD window.
display=()
[ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null && display=(xvfb-run -a -s "-screen 0 2560x1440x24")

failed=()
started=$SECONDS
# step NAME COMMAND...: runs the command, says how long it took and remembers NAME when it fails.
step() {
  local name=$1 begun=$SECONDS
  shift
  echo "== $name"
  if "$@"; then
    echo "== $name: passed in $((SECONDS - begun)) s"
  else
    echo "== $name: FAILED after $((SECONDS - begun)) s"
    failed+=("$name")
  fi
}

for preset in ci tsan; do
  if step "configure $preset" cmake --preset "$preset"; then
    step "build $preset" cmake --build --preset "$preset" -j "$jobs"
    step "test $preset" "${display[@]}" ctest --preset "$preset" -j "$jobs"
  fi
done
step "fuzz" bash scripts/fuzz.sh

echo "== all steps done in $((SECONDS - started)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf '== failed: %s\n' "${failed[@]}"
  exit 1
fi
