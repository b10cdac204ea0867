#!/usr/bin/env bash
# The program copied out of its tree finds neither its resources nor its instrument module: it fails, naming the
# folders it looked in and the variables that name others; given those variables, the same copy renders.
#   copied_program_test.sh PROGRAM RESOURCES-FOLDER MODULES-FOLDER
set -euo pipefail
program=$1
resources=$2
modules=$3

source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_folder.sh"

mkdir "$work/bin"
cp "$program" "$work/bin/Orvo-Tunedeck2"
song=$work/song.mid
cp "$resources/default.mid" "$song"
# run [VARIABLE=VALUE...] [-- OPTION...]: the copy renders the song with the variables and options given.
run() {
  local variables=() options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do variables+=("$1"); shift; done
  [ $# -gt 0 ] && shift && options=("$@")
  (cd "$work" && env -u TUNEDECK_RESOURCES -u TUNEDECK_AUDIO_MODULE_PATH -u TUNEDECK_DOCUMENTS -u DISPLAY \
     -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" "${variables[@]}" \
     "$work/bin/Orvo-Tunedeck2" "${options[@]}" --render "$work/out.wav" --midi "$song" >"$work/out.txt" \
     2>"$work/err.txt")
}
has() { grep -qF -- "$1" "$work/err.txt" || { cat "$work/err.txt" >&2; fail "no line says: $1"; }; }

status=0
run || status=$?
[ "$status" = 1 ] || { cat "$work/err.txt" >&2; fail "the copy ended with $status, not 1"; }
has "looked for the resources folder in '$work/share/Orvo-Tunedeck2/resources' (no such folder); set TUNEDECK_RESOURCES to the absolute path of the folder that holds default.mid and the sound banks"
has "the instrument could not be loaded: no audio module holds it: looked for audio modules in '$work/lib/Orvo-Tunedeck2/AudioModules' (no such folder); name the folder that holds the module in TUNEDECK_AUDIO_MODULE_PATH (folders separated by ':')"
[ ! -e "$work/out.wav" ] || fail "a failed render left its file"

# A relative TUNEDECK_RESOURCES is passed over, and said to be.
status=0
run TUNEDECK_RESOURCES=resources || status=$?
[ "$status" = 1 ] || fail "the copy with a relative TUNEDECK_RESOURCES ended with $status, not 1"
has "TUNEDECK_RESOURCES 'resources' is passed over, being no absolute path; looked for the resources folder in '$work/share/Orvo-Tunedeck2/resources' (no such folder)"

# A module folder named that holds no module is said to.
mkdir "$work/empty"
status=0
run TUNEDECK_RESOURCES="$resources" TUNEDECK_AUDIO_MODULE_PATH="$work/empty" || status=$?
[ "$status" = 1 ] || fail "the copy with an empty module folder ended with $status, not 1"
has "looked for audio modules in '$work/empty' (no module in it), '$work/lib/Orvo-Tunedeck2/AudioModules' (no such folder)"

# Files in a module folder that are no module, and a folder named that is no folder, each say why; -v logs each
# module passed over.
mkdir "$work/odd"
printf 'no module at all' >"$work/odd/junk.so"
mkfifo "$work/odd/fifo.so"
for options in "" "-v"; do
  status=0
  run TUNEDECK_RESOURCES="$resources" TUNEDECK_AUDIO_MODULE_PATH="$work/odd:$song" -- $options || status=$?
  [ "$status" = 1 ] || fail "the copy with no module but odd files ended with $status, not 1"
  has "looked for audio modules in '$work/odd' ('fifo.so' is not a regular file; 'junk.so' cannot be loaded: "
  has "'$song' (not a folder)"
done
has "AudioComponentRegistry: passed over audio module '$work/odd/junk.so' cannot be loaded: "
has "AudioComponentRegistry: passed over audio module '$work/odd/fifo.so' is not a regular file"

run TUNEDECK_RESOURCES="$resources" TUNEDECK_AUDIO_MODULE_PATH="$modules" ||
  { cat "$work/err.txt" >&2; fail "the copy given both folders did not render"; }
[ -s "$work/out.wav" ] || fail "the copy given both folders wrote no file"
echo "the copied program named the folders it looked in, and rendered once given them"
