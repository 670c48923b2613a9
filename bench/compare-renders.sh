#!/usr/bin/env bash
# Renders the demo loop through every factory preset with two builds of vexoran-render and
# prints the largest sample difference of each preset and over all of them.
# usage: compare-renders.sh OLD_RENDER NEW_RENDER WORK_DIR [--block N]
set -euo pipefail
old=$1 new=$2 work=$3
shift 3
mkdir -p "$work/old" "$work/new" "$work/home"
export HOME="$work/home"

"$old" --list-presets | sed 's/  \[.*\]$//' > "$work/presets.txt"
while IFS= read -r preset; do
    file=$(echo "$preset" | tr -c 'A-Za-z0-9\n' '_')
    "$old" --quiet "$@" --preset "$preset" --demo "$work/old/$file.wav" > /dev/null
    "$new" --quiet "$@" --preset "$preset" --demo "$work/new/$file.wav" > /dev/null
done < "$work/presets.txt"

python3 - "$work" <<'PY'
import array, os, struct, sys

def samples(path):
    data = open(path, 'rb').read()
    position = 12
    while position < len(data):
        chunk, size = struct.unpack('<4sI', data[position:position + 8])
        if chunk == b'data':
            values = array.array('f')
            values.frombytes(data[position + 8:position + 8 + size])
            return values
        position += 8 + size + (size & 1)
    raise ValueError(path)

work = sys.argv[1]
largest = 0.0
for name in sorted(os.listdir(os.path.join(work, 'old'))):
    a, b = samples(os.path.join(work, 'old', name)), samples(os.path.join(work, 'new', name))
    assert len(a) == len(b), name
    difference = max(abs(x - y) for x, y in zip(a, b))
    largest = max(largest, difference)
    print(f'{difference:.3e}  {name}')
print(f'largest difference over {len(os.listdir(os.path.join(work, "old")))} presets: {largest:.3e}')
PY
