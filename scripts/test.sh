#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# then cross-builds the Windows programs (all but the Qt shell) with MinGW-w64 and runs
# their tests under Wine; then builds the Linux package and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# The tests stop Wine's server themselves; this covers a run that is cut short.
stop_wine() { WINEPREFIX="$PWD/build/mingw-wine/wineprefix" wineserver --kill 2>/dev/null || true; }
trap stop_wine EXIT
cmake --preset mingw-wine
cmake --build --preset mingw-wine -j"$(nproc)"
ctest --preset mingw-wine -j"$(nproc)"

# ---------------------------------------------------------------------------------------
# The Linux package: its menu entry and AppStream data validate, lintian finds no error,
# and the program unpacked from it, started outside any Kernel folder in a fresh home,
# makes the user's demo folder, lists an interface and runs a tool from that folder.
QUILLEX_SKIP_DEPS=1 bash scripts/linux-package.sh
bash scripts/check-linux-package.sh dist/quillex-upgrade_*.deb
