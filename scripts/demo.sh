#!/usr/bin/env bash
# Starts the wizard against a sandbox registry kept under build/demo, so a
# demonstration never touches the user's own settings. Without a display it
# runs on a virtual X server.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
export ORVANTA_REGISTRY_DIR="$raiz/build/demo/registro"
mkdir -p "$ORVANTA_REGISTRY_DIR"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a "$raiz/build/bin/renovex" "$@"
fi
exec "$raiz/build/bin/renovex" "$@"
