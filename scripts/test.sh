#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# then cross-builds the Windows programs (all but the Qt shell) with MinGW-w64 and runs
# their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# The tests stop Wine's server themselves; this covers a run that is cut short.
stop_wine() { WINEPREFIX="$PWD/build/mingw-wine/wineprefix" wineserver --kill 2>/dev/null || true; }
trap stop_wine EXIT
cmake --preset mingw-wine
cmake --build --preset mingw-wine -j"$(nproc)"
ctest --preset mingw-wine -j"$(nproc)"
