#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
build=${VEXORAN_SANITIZE_BUILD_DIR:-build-asan}
bash scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXORAN_SANITIZE=address,undefined -DVEXORAN_BUILD_BENCH=OFF
cmake --build "$build" --target vexoran_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Under a virtual display, so the editor tests open real windows too.
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/tests/vexoran_tests" --gtest_brief=1
