#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# runs the unit and GUI tests again under the sanitizers and each fuzz target briefly;
# then cross-builds the whole Windows program with MinGW-w64 and runs its tests under
# Wine; then builds the Linux package and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

# ccache (set up by the build) shares its objects between clones of the tree wherever
# they are: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# ---- Sanitizers and fuzz smoke ------------------------------------------------------
# The native unit and GUI tests again under the address and undefined-behaviour
# sanitizers with leak checking on (the asan test preset sets the options and the
# LeakSanitizer suppressions in tests/lsan.supp), then every fuzz target for a short
# while (QUILLEX_FUZZ_SECONDS each, 10 by default; 0 skips the smoke) with a fixed seed, so
# a run repeats the last one rather than turning up something new by chance: long runs
# (fuzz/run.sh 600) are where new findings come from.
cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
ctest --preset asan -L 'unit|gui' -j"$(nproc)"
fuzz_seconds=${QUILLEX_FUZZ_SECONDS:-10}
if [ "$fuzz_seconds" -gt 0 ]; then
  QUILLEX_FUZZ_SEED=1 fuzz/run.sh "$fuzz_seconds"
fi
# ---- end of sanitizers and fuzz smoke -------------------------------------------------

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

# ---------------------------------------------------------------------------------------
# The Linux package: its menu entry and AppStream data validate, lintian finds no error,
# and the program unpacked from it, started outside any Kernel folder in a fresh home,
# makes the user's demo folder, lists an interface and runs a tool from that folder.
QUILLEX_SKIP_DEPS=1 bash scripts/linux-package.sh
bash scripts/check-linux-package.sh dist/quillex-upgrade_*.deb
