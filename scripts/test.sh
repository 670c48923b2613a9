#!/usr/bin/env bash
# Builds everything and runs every test: unit tests and the tests on the built plug-ins.
# The editor tests open windows, so the tests run on a virtual X display (xvfb-run, from
# scripts/install-deps.sh); listing them needs no display. -noreset keeps the window-manager
# atoms the tests create up front: by default the server resets whenever its last client
# leaves and drops them, and parallel test processes then died now and then on BadAtom.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
build=${VEXORAN_BUILD_DIR:-build}
bash scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" ctest --output-on-failure --timeout 600 -j2

# The Debian packages, installed and removed again (as root only: the CI; skipped otherwise).
cd - > /dev/null
bash scripts/package-check.sh "$build"
