#!/usr/bin/env bash
# Sets everything up and runs every test: C++ unit and database tests (CTest),
# printing tests against a private cupsd, and the browser tests. A compiler
# warning fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
VELMORA_WERROR=ON scripts/setup.sh
status=0
echo "== C++ tests"
ctest --test-dir build --output-on-failure -j"$(nproc)" || status=1
if [ -d tests/e2e ] && ls tests/e2e/*.test.mjs >/dev/null 2>&1; then
  echo "== browser tests"
  node --test --test-concurrency=1 tests/e2e/ || status=1
fi
exit $status
