#!/usr/bin/env bash
# Installs what is needed, builds Tarsel and starts the editor.
# Set TARSEL_SIMULATED_PROCESSOR=1 to try it without a processor attached.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" build
exec "$here/build/src/tarsel" "$@"
