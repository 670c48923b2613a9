#!/usr/bin/env bash
# Wall time of a vexoran-render batch of 64 drum one-shots (0.5 s) and 4 loops (8 s), stereo
# 48 kHz 24-bit, through the "Boom-Bap Bus" preset: --jobs 2 against --jobs 1 in one farm-bench
# call (paired runs), or with hyperfine where farm-bench is not installed.
# usage: bench/batch-render.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

render=$(realpath "${1:-build}/tools/render/vexoran-render")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # the preset library of a fresh user, not yours
mkdir -p "$HOME" "$work/in/one-shots" "$work/in/loops"

python3 - "$work/in" <<'PY'
import math, random, struct, sys, wave

rate = 48000
random.seed(26)

def write(path, left, right):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(3)
        w.setframerate(rate)
        frames = bytearray()
        for l, r in zip(left, right):
            for v in (l, r):
                frames += struct.pack("<i", int(max(-1.0, min(1.0, v)) * 8388607))[:3]
        w.writeframes(bytes(frames))

def hit(kind, length):
    n = int(length * rate)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / rate
        if kind == 0:   # kick: a falling sine
            phase += 2 * math.pi * (45 + 120 * math.exp(-t * 30)) / rate
            v = math.sin(phase) * math.exp(-t * 7)
        elif kind == 1: # snare: tone and noise
            v = 0.5 * math.sin(2 * math.pi * 190 * t) * math.exp(-t * 20) + 0.5 * random.uniform(-1, 1) * math.exp(-t * 14)
        else:           # hat: bright noise
            v = random.uniform(-1, 1) * math.exp(-t * 40)
        out.append(0.8 * v)
    return out

for i in range(64):
    h = hit(i % 3, 0.5)
    write(f"{sys.argv[1]}/one-shots/hit-{i:02d}.wav", h, h)

bar = [hit(0, 0.5), hit(2, 0.25), hit(1, 0.5), hit(2, 0.25)]
for i in range(4):
    beat = []
    for b in range(16):
        beat += bar[b % 4] if b % 4 != 1 else bar[1] + bar[1]
    loop = (beat * 4)[: 8 * rate]
    write(f"{sys.argv[1]}/loops/loop-{i}.wav", loop, [0.9 * v for v in loop])
PY

files=$(find "$work/in" -name '*.wav' | wc -l)
echo "batch: $files files ($(du -sh "$work/in" | cut -f1)) in $work/in"

one=("$render" --quiet --preset "Boom-Bap Bus" --jobs 1 --out-dir "$work/out1" "$work/in")
two=("$render" --quiet --preset "Boom-Bap Bus" --jobs 2 --out-dir "$work/out2" "$work/in")

if command -v farm-bench > /dev/null; then
    # --vs takes one string split as a shell splits words: quoted so the preset's name stays whole.
    farm-bench -n 5 --timeout 600 --vs "$(printf '%q ' "${one[@]}")" -- "${two[@]}"
else
    hyperfine --warmup 1 "$(printf '%q ' "${one[@]}")" "$(printf '%q ' "${two[@]}")"
fi

cmp -s "$work/out1/loops/loop-0.wav" "$work/out2/loops/loop-0.wav" && echo "jobs 1 and jobs 2 rendered the same bytes"
