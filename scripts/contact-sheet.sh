#!/usr/bin/env bash
# Pictures of every window of the editor in both languages, taken under Xvfb against the
# simulated processor, and one contact sheet per language:
#   scripts/contact-sheet.sh [build folder]     (default: build)
# Writes <build folder>/contact-sheet/contact-sheet-{chinese,english}.png and the single
# pictures below <build folder>/contact-sheet/{chinese,english}/. Nothing of it is committed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$here" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: run scripts/install-deps.sh" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tarsel_contactsheet --parallel "${TARSEL_JOBS:-$(nproc)}"

out="$build/contact-sheet"
rm -rf "$out"
# A settings and runtime folder of its own: the run never touches the user's settings.
mkdir -p "$out/home/config" "$out/home/runtime"
chmod 700 "$out/home/runtime"
env -u WAYLAND_DISPLAY \
    HOME="$out/home" XDG_CONFIG_HOME="$out/home/config" XDG_RUNTIME_DIR="$out/home/runtime" \
    QT_QPA_PLATFORM=xcb TARSEL_SIMULATED_PROCESSOR=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$build/tools/tarsel_contactsheet" "$out"
rm -rf "$out/home"
echo "contact sheets in $out"
