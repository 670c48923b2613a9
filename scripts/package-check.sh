#!/usr/bin/env bash
# Builds the Debian packages from a built tree, installs them system-wide and checks the
# installed program: the VST3 and LV2 load from /usr/lib through the host tests (the LV2 also in
# the lilv/suil host of tests/lv2), vexoran-render runs from /usr/bin, the service's unit passes
# systemd-analyze, and removing the packages leaves nothing of them behind. It installs into the system, so it runs only as root (the CI);
# anyone else gets a message and status 0.
# usage: scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-${VEXORAN_BUILD_DIR:-build}}" && pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "package check skipped: it installs packages system-wide and needs root"
    exit 0
fi
if dpkg-query -W -f='${Status}' vexoran vexoran-backend 2>/dev/null | grep -q "install ok installed"; then
    echo "package check refused: vexoran or vexoran-backend is already installed on this machine"
    exit 1
fi

started=$(date +%s)
work=$(mktemp -d /tmp/vexoran-package-check-XXXXXX)
installed=0
cleanup()
{
    if [ "$installed" -eq 1 ]; then
        dpkg --purge vexoran vexoran-backend > /dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

step() { echo "== $*"; }
fail() { echo "!! $*"; exit 1; }

host_tests=$(ls "$build"/tests/host/vexoran_host_tests_artefacts/*/vexoran_host_tests 2> /dev/null | head -n 1)
[ -n "$host_tests" ] || fail "build the host tests first (vexoran_host_tests)"
lv2_host_tests="$build/tests/lv2/vexoran_lv2_host_tests"
[ -x "$lv2_host_tests" ] || fail "build the LV2 host tests first (vexoran_lv2_host_tests)"

step "building the packages"
(cd "$build" && cpack -G DEB -B "$work/packages" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
plugin_deb="$work/packages/vexoran_${version}_amd64.deb"
backend_deb="$work/packages/vexoran-backend_${version}_amd64.deb"
[ -f "$plugin_deb" ] || fail "missing $plugin_deb"
[ -f "$backend_deb" ] || fail "missing $backend_deb"

if command -v lintian > /dev/null; then
    step "lintian"
    lintian --tag-display-limit 0 "$plugin_deb" "$backend_deb" > "$work/lintian.log" 2>&1 || true
    cat "$work/lintian.log"
    if grep -q '^E:' "$work/lintian.log"; then
        fail "lintian reports errors"
    fi
fi

step "dpkg -i"
installed=1
dpkg -i "$plugin_deb" "$backend_deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "the packages did not install"; }

step "the system plug-ins through the host tests"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" env \
    VEXORAN_TEST_VST3=/usr/lib/vst3/Vexoran.vst3 \
    VEXORAN_TEST_LV2=/usr/lib/lv2/Vexoran.lv2 \
    VEXORAN_TEST_STANDALONE=/usr/bin/vexoran \
    VEXORAN_TEST_RENDER_TOOL=/usr/bin/vexoran-render \
    "$host_tests" --gtest_brief=1 \
    --gtest_filter='HostedVST3.*:HostedLV2.*:ArtBundles.*'
# The installed LV2 in the lilv/suil host: its description, presets, state and window.
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" env VEXORAN_TEST_LV2=/usr/lib/lv2/Vexoran.lv2 \
    "$lv2_host_tests" --gtest_brief=1 --gtest_filter='Lv2Plugin.*:Lv2Window.*'

step "vexoran-render --demo from /usr/bin"
demo_home="$work/home"
mkdir -p "$demo_home"
(cd "$work" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" XDG_DATA_HOME="$demo_home/.local/share" \
    XDG_STATE_HOME="$demo_home/.local/state" /usr/bin/vexoran-render --quiet --demo "$work/demo.wav")
[ -s "$work/demo.wav" ] || fail "vexoran-render --demo wrote nothing"
# The window drawn by the installed tool: its art comes from /usr/share/vexoran/art.
(cd "$work" && HOME="$demo_home" XDG_CONFIG_HOME="$demo_home/.config" XDG_DATA_HOME="$demo_home/.local/share" \
    XDG_STATE_HOME="$demo_home/.local/state" xvfb-run -a /usr/bin/vexoran-render --snapshot "$work/window.png" > "$work/snapshot.log" 2>&1) \
    || { cat "$work/snapshot.log"; fail "vexoran-render --snapshot failed"; }
# Without its art the window is a few flat fills, under 20 KB as a PNG; drawn it is over 500 KB.
[ "$(stat -c %s "$work/window.png" 2> /dev/null || echo 0)" -gt 200000 ] \
    || fail "vexoran-render --snapshot drew the window without its art"
man -w vexoran-render vexoran-presets vexoran-backend > /dev/null 2>&1 \
    || [ -f /usr/share/man/man1/vexoran-backend.1.gz ] || fail "manual pages missing"

step "the service's unit"
[ "$(stat -c %a /etc/vexoran-backend/env)" = "600" ] || fail "/etc/vexoran-backend/env is not readable by root only"
if command -v systemd-analyze > /dev/null; then
    systemd-analyze verify /lib/systemd/system/vexoran-backend.service
else
    echo "systemd-analyze not installed: the unit's check is skipped"
fi

step "dpkg -r"
dpkg -r vexoran vexoran-backend > "$work/dpkg-remove.log" 2>&1 || { cat "$work/dpkg-remove.log"; fail "the packages did not remove"; }
left=$(ls -d /usr/lib/vst3/Vexoran.vst3 /usr/lib/lv2/Vexoran.lv2 /usr/bin/vexoran* /usr/share/vexoran \
    /lib/systemd/system/vexoran-backend.service 2> /dev/null || true)
[ -z "$left" ] || fail "left behind after dpkg -r: $left"
dpkg --purge vexoran-backend > /dev/null
installed=0
[ ! -e /etc/vexoran-backend ] || fail "/etc/vexoran-backend left behind after purge"

echo "package check passed in $(( $(date +%s) - started )) s"
