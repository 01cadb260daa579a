#!/usr/bin/env bash
# Installs what is needed, builds Tarsel and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" build
cd "$here/build"
ctest --output-on-failure --parallel "$(nproc)"
