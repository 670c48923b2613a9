#!/usr/bin/env bash
# Builds the Debian packages vexoran_<version>_amd64.deb (plug-ins, standalone, tools) and
# vexoran-backend_<version>_amd64.deb (the service) into build/packages.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
build=${VEXORAN_BUILD_DIR:-build}
bash scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target vexoran_install_parts
(cd "$build" && cpack -G DEB -B "$(pwd)/packages")
ls -1 "$build"/packages/*.deb
