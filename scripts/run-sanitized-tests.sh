#!/usr/bin/env bash
# Builds the suite with AddressSanitizer and UndefinedBehaviorSanitizer and runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" build-asan -DTARSEL_SANITIZE=ON -DTARSEL_BENCH=OFF
cd "$here/build-asan"
ctest --output-on-failure --parallel "$(nproc)"
