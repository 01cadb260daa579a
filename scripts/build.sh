#!/usr/bin/env bash
# Configures and builds Tarsel into the folder given as the first argument (default: build).
# Further arguments go to cmake's configure step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
shift || true
cmake -S "$here" -B "$here/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$here/$dir" --parallel "$(nproc)"
