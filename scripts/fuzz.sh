#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each one for a
# bounded time against its corpus. Usage: scripts/fuzz.sh [seconds per target, default 60]
# (VEXORAN_FUZZ_TARGETS="pack_import" runs only the targets named)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEXORAN_FUZZ_BUILD:-$root/build-fuzz}"
seconds="${1:-60}"
jobs="${VEXORAN_JOBS:-2}"
read -r -a targets <<< "${VEXORAN_FUZZ_TARGETS:-state_block preset_text pack_import property_list}"

export CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVEXORAN_BUILD_FUZZERS=ON -DVEXORAN_BUILD_TESTS=OFF -DVEXORAN_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/vexoran_fuzz_}"

# The library creates its user data folder at start-up: keep it away from the real one.
home="$(mktemp -d /tmp/vexoran-fuzz-home-XXXXXX)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"

status=0
for target in "${targets[@]}"; do
    work="$build/fuzz-$target"
    mkdir -p "$work/corpus" "$work/findings"
    echo "== vexoran_fuzz_$target for $seconds s"
    set +e
    "$build/tests/fuzz/vexoran_fuzz_$target" \
        -max_total_time="$seconds" -timeout=10 -max_len=270000 -print_final_stats=1 \
        -artifact_prefix="$work/findings/" \
        "$work/corpus" "$root/tests/fuzz/corpus/$target" > "$work/last-run.log" 2>&1
    result=$?
    set -e
    grep -E "^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)" "$work/last-run.log" || true
    if [ "$result" -ne 0 ]; then
        echo "!! vexoran_fuzz_$target stopped on a failure: see $work/findings and $work/last-run.log"
        status=1
    fi
done
exit "$status"
