#!/usr/bin/env bash
# Old against new on a shared machine: runs the engine benchmarks of two builds of
# vexoran_bench in turn (A B A B ...), takes each case's median over the rounds and prints
# old/new, so that load from elsewhere falls on both alike; "best" is the ratio of the
# fastest rounds, the least disturbed by other work.
# usage: compare-engine.sh OLD_BENCH NEW_BENCH [ROUNDS] [FILTER]
set -euo pipefail
old=$1 new=$2 rounds=${3:-3} filter=${4:-EngineCost}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for round in $(seq "$rounds"); do
    for side in old new; do
        program=$old
        [ "$side" = new ] && program=$new
        "$program" --benchmark_filter="$filter" --benchmark_min_time=0.2 --benchmark_format=json \
            > "$work/$side-$round.json" 2> /dev/null
    done
done

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
names = {0: 'neutral', 1: 'transients only', 2: 'crunch 40', 3: 'drive 60', 4: 'tape up', 5: 'every section'}

def figures(side):
    result = {}
    for round in range(1, rounds + 1):
        for b in json.load(open(f'{work}/{side}-{round}.json'))['benchmarks']:
            for key, value in b.items():
                if key in ('ns_per_frame', 'median_us', 'p99_us', 'max_us', 'max_over_median', 'silence_over_signal'):
                    result.setdefault((b['name'], key), []).append(value)
    return {k: statistics.median(v) for k, v in result.items()}, {k: min(v) for k, v in result.items()}

(old, oldBest), (new, newBest) = figures('old'), figures('new')
for (name, key) in sorted(old, key=lambda k: k[0]):
    label = name
    if name.startswith('EngineCost/'):
        parts = dict(p.split(':') for p in name.split('/')[1:])
        label = f"{names[int(parts['case'])]:16s} {int(parts['sr']) / 1000:5.1f} kHz  block {parts['block']:>3s}"
    scale = 1e9 if key == 'ns_per_frame' else 1
    print(f'{label:44s} {key:20s} old {old[(name, key)] * scale:10.2f}  new {new[(name, key)] * scale:10.2f}  old/new {old[(name, key)] / new[(name, key)]:5.2f}  best {oldBest[(name, key)] / newBest[(name, key)]:5.2f}')

# Small blocks: the cost per sample of 32 and 64 against 512, new build.
for case, title in names.items():
    for sr in (44100, 48000, 96000):
        base = new.get((f'EngineCost/case:{case}/sr:{sr}/block:512', 'ns_per_frame'))
        if base:
            small = [new.get((f'EngineCost/case:{case}/sr:{sr}/block:{b}', 'ns_per_frame'), 0) / base for b in (32, 64)]
            print(f'per-sample cost vs 512, new: {title:16s} {sr / 1000:5.1f} kHz  32: {small[0]:.2f}  64: {small[1]:.2f}')
PY
