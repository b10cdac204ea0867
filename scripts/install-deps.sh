#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; with --tests also what a desktop has that the tests must
# meet (below). Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libexpat1-dev libasound2-dev libsndfile1-dev libcairo2-dev libpango1.0-dev libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev
  midicsv python3 python3-mido sox xvfb xauth
  # the peer player the peer tests compare every road with; they run it with our own banks only
  timidity
  clang libclang-rt-dev
)
# What an ordinary desktop has that changes what a window test meets: Mesa's GL drivers (which GTK may look for when
# it opens a display), and ImageMagick with the fonts it brings (fontconfig then has more fonts to choose from). The
# tests run with them, so that a test that passes only on a bare machine fails here first.
desktop_packages=()
[ "${1:-}" = "--tests" ] && desktop_packages=(libgl1-mesa-dri libegl-mesa0 libglx-mesa0 imagemagick xdotool)

# missing PACKAGE...: the packages named that are not installed.
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t build_missing < <(missing "${packages[@]}")
mapfile -t desktop_missing < <(missing "${desktop_packages[@]}")
[ ${#build_missing[@]} -eq 0 ] && [ ${#desktop_missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
export DEBIAN_FRONTEND=noninteractive
[ ${#build_missing[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${build_missing[@]}"
# The desktop's packages as a desktop installs them: with what they recommend (ImageMagick's fonts among it).
[ ${#desktop_missing[@]} -eq 0 ] || $sudo apt-get install -y -qq "${desktop_missing[@]}"
