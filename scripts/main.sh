#!/usr/bin/env bash
# Builds Vexoran, installs the VST3 and LV2 plug-ins for the current user and renders
# the built-in drum loop through the engine.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_SLOPPINESS=time_macros
build=${VEXORAN_BUILD_DIR:-build}
bash scripts/prepare-build.sh "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target vexoran_core_All vexoran_lv2 vexoran-render vexoran_art_preview vexoran-backend

artefacts="$build/vexoran_core_artefacts/Release"
vst3_dir="$HOME/.vst3"
lv2_dir="$HOME/.lv2"
mkdir -p "$vst3_dir" "$lv2_dir"
rm -rf "$vst3_dir/Vexoran.vst3" "$lv2_dir/Vexoran.lv2"
cp -R "$artefacts/VST3/Vexoran.vst3" "$vst3_dir/"
cp -R "$artefacts/LV2/Vexoran.lv2" "$lv2_dir/"
echo "installed $vst3_dir/Vexoran.vst3"
echo "installed $lv2_dir/Vexoran.lv2"
echo "standalone: $artefacts/Standalone/Vexoran"
echo "art previews: $build/art-preview"
echo "backend service: $build/server/vexoran-backend (see README, Running the backend)"

mkdir -p "$build/demo"
"$build/tools/render/vexoran-render" --demo "$build/demo/vexoran-demo.wav"
"$build/tools/render/vexoran-render" --demo --preset "Boom-Bap Bus" "$build/demo/vexoran-demo-boom-bap-bus.wav"
