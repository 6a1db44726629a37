#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# then cross-builds the whole Windows program with MinGW-w64 and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# Windows: the Qt kit for MinGW-w64 (built from Debian's source the first time, about
# half an hour, then reused from ~/.cache/quillex), the whole program cross-built, and
# under Wine its unit, window and end-to-end tests, the DLL check, and the installer
# installed silently, started and uninstalled.
# The tests stop Wine's servers themselves; this covers a run that is cut short.
stop_wine() {
  for prefix in build/mingw-qt/wineprefix build/mingw-qt/installer-test/prefix; do
    WINEPREFIX="$PWD/$prefix" wineserver --kill 2>/dev/null || true
  done
}
trap stop_wine EXIT
QUILLEX_QT_MINGW=$(bash scripts/build-qt-mingw.sh)
export QUILLEX_QT_MINGW
cmake --preset mingw-qt
cmake --build --preset mingw-qt -j"$(nproc)"
ctest --preset mingw-qt -j"$(nproc)"
