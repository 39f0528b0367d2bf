#!/usr/bin/env bash
# Sets everything up and runs the server in the foreground on the demo database.
# A compiler warning does not keep the server from starting.
set -euo pipefail
cd "$(dirname "$0")/.."
VELMORA_WERROR=OFF scripts/setup.sh
bin=$PWD/build/bin
port=$(sed -n 's/^\s*Port\s*=\s*\([0-9]\+\).*/\1/Ip' "$bin/qx_tablet.ini" | head -1)
echo "== qx_tablet on http://localhost:${port:-8077}/  (demo passwords: manager 1111, waiter 2222, clerk 3333)"
exec "$bin/qx_tablet"
