#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tools and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config ccache
  juce-modules-source libcurl4-openssl-dev
  libgtest-dev libbenchmark-dev
  libflac-dev libvorbis-dev libogg-dev
  libcpp-httplib-dev libsqlite3-dev nlohmann-json3-dev
  libboost-dev libpq-dev postgresql wrk
  xvfb xauth lilv-utils sox unzip
  lv2-dev liblilv-dev libsuil-dev libxtst-dev
  help2man dpkg-dev file lintian fakeroot
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The art's display face, Bangers (SIL Open Font License): Debian does not ship it, so it
# comes from npm into a fixed prefix that cmake/ArtGeneration.cmake looks in.
font_prefix=${VEXORAN_FONT_PREFIX:-/opt/vexoran-fonts}
font_file="$font_prefix/node_modules/@expo-google-fonts/bangers/400Regular/Bangers_400Regular.ttf"
if [ ! -f "$font_file" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends npm
  fi
  $SUDO mkdir -p "$font_prefix"
  $SUDO npm install --prefix "$font_prefix" --no-audit --no-fund --no-save @expo-google-fonts/bangers@0.4.1
fi
