#!/usr/bin/env bash
# Builds everything and runs every test: unit tests and the tests on the built plug-ins.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
build=${VEXORAN_BUILD_DIR:-build}
bash scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

cd "$build"
ctest --output-on-failure --timeout 600 -j2
