#!/usr/bin/env bash
# Configures a small outer project that takes this one in with add_subdirectory, in a folder of its own: the
# configuration must succeed, and the project's own folders must be where it looked for its parts.
#   configure_as_subproject_test.sh CMAKE SOURCE-FOLDER C-COMPILER CXX-COMPILER
set -euo pipefail
cmake=$1
source=$2
cc=$3
cxx=$4

source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_folder.sh"

mkdir "$work/outer"
cat >"$work/outer/CMakeLists.txt" <<OUTER
cmake_minimum_required(VERSION 3.25)
project(Outer LANGUAGES C CXX)
add_subdirectory("$source" tunedeck)
OUTER
configured=0
"$cmake" -S "$work/outer" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  >"$work/configure.txt" 2>&1 || configured=$?
[ "$configured" = 0 ] || { tail -40 "$work/configure.txt" >&2; fail "the project does not configure as a subproject"; }
! grep -q "CMake Warning" "$work/configure.txt" || { cat "$work/configure.txt" >&2; fail "configuring it warns"; }
[ -f "$work/build/tunedeck/tests/midifile/CTestTestfile.cmake" ] || fail "the project's tests were not configured"
echo "the project configured as a subproject of another"
