#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
# Built with Ninja, while build/ uses cmake's default generator, so that both keep building. A tree
# left by another generator cannot be switched, so it is made afresh.
cache="$here/build-asan/CMakeCache.txt"
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
    rm -rf "$here/build-asan"
fi
"$here/scripts/build.sh" build-asan -G Ninja -DTARSEL_SANITIZE=ON -DTARSEL_BENCH=OFF
cd "$here/build-asan"
ctest --output-on-failure --parallel "$(nproc)"
