#!/usr/bin/env bash
# Installs what the build needs and configures a build folder.
# usage: prepare-build.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=$1
shift
cmake -S . -B "$build" -G Ninja "$@"
