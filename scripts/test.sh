#!/usr/bin/env bash
# Installs what is needed, builds everything with warnings as errors and runs every test;
# runs the unit and GUI tests again under the sanitizers and each fuzz target briefly;
# then cross-builds the whole Windows program with MinGW-w64 and runs its tests under
# Wine; then builds the Linux package and checks it.
set -euo pipefail
cd "$(dirname "$0")/.."

# How long each stage took, printed at the end (also when a stage fails), so every run's
# log shows where the time goes.
stage_names=()
stage_seconds=()
stage_name=""
stage_start=0
run_start=$SECONDS
stage() {
  local now=$SECONDS
  if [ -n "$stage_name" ]; then
    stage_names+=("$stage_name")
    stage_seconds+=($((now - stage_start)))
  fi
  stage_name=$1
  stage_start=$now
}
print_stage_times() {
  local status=$1 i
  stage ""
  printf '\n---- stage times%s ----\n' "$([ "$status" -eq 0 ] || printf ' (stopped by a failure, status %s)' "$status")"
  for i in "${!stage_names[@]}"; do
    printf '%-18s %4d min %02d s\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
  done
  printf '%-18s %4d min %02d s\n' "total" $(((SECONDS - run_start) / 60)) $(((SECONDS - run_start) % 60))
}

windows_started=""
on_exit() {
  local status=$?
  [ -z "$windows_started" ] || stop_wine
  print_stage_times "$status"
}
trap on_exit EXIT

stage "dependencies"
bash scripts/install-deps.sh test

# ccache (set up by the build) shares its objects between clones of the tree wherever
# they are: paths are hashed relative to the tree.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

stage "native build"
cmake --preset ci
cmake --build --preset ci -j"$(nproc)"
stage "native tests"
ctest --preset ci -j"$(nproc)"

# ---- Sanitizers and fuzz smoke ------------------------------------------------------
# The native unit and GUI tests again under the address and undefined-behaviour
# sanitizers with leak checking on (the asan test preset sets the options and the
# LeakSanitizer suppressions in tests/lsan.supp), then every fuzz target for a short
# while (QUILLEX_FUZZ_SECONDS each, 10 by default; 0 skips the smoke) with a fixed seed, so
# a run repeats the last one rather than turning up something new by chance: long runs
# (fuzz/run.sh 600) are where new findings come from.
stage "sanitizer build"
cmake --preset asan
cmake --build --preset asan -j"$(nproc)"
stage "sanitizer tests"
ctest --preset asan -L 'unit|gui' -j"$(nproc)"
fuzz_seconds=${QUILLEX_FUZZ_SECONDS:-10}
if [ "$fuzz_seconds" -gt 0 ]; then
  stage "fuzz smoke"
  QUILLEX_FUZZ_SEED=1 fuzz/run.sh "$fuzz_seconds"
fi
# ---- end of sanitizers and fuzz smoke -------------------------------------------------

# Windows: the Qt kit for MinGW-w64 (built from Debian's source the first time, about
# half an hour, then reused from ~/.cache/quillex; or unpacked from a prebuilt archive
# that QUILLEX_QT_MINGW_ARCHIVE offers, when it is exactly this kit), the whole program
# cross-built, and under Wine its unit, window and end-to-end tests, the DLL check, and
# the installer installed silently, started and uninstalled.
# The tests stop Wine's servers themselves; this covers a run that is cut short.
stop_wine() {
  for prefix in build/mingw-qt/wineprefix build/mingw-qt/installer-test/prefix; do
    WINEPREFIX="$PWD/$prefix" wineserver --kill 2>/dev/null || true
  done
}
windows_started=yes
stage "Qt kit"
QUILLEX_QT_MINGW=$(bash scripts/build-qt-mingw.sh)
export QUILLEX_QT_MINGW
stage "Windows build"
cmake --preset mingw-qt
cmake --build --preset mingw-qt -j"$(nproc)"
stage "Windows tests"
# A Windows test that failed is run once more, on its own, and named here either way, so
# a failure whose cause lies in the emulator rather than in the program shows in the log
# without hiding a real one: a test that fails twice fails the run. (The one such cause
# found, Wine without its preloader, is fixed: docs/faults.md, the Wine row.)
if ! ctest --preset mingw-qt -j"$(nproc)"; then
  failed_once=$(sed -n 's/^[0-9]*://p' build/mingw-qt/Testing/Temporary/LastTestsFailed.log | tr '\n' ' ')
  echo "==== Windows tests: once more, one at a time: ${failed_once}===="
  ctest --preset mingw-qt --rerun-failed --output-on-failure
  echo "==== Windows tests: passed on the second run: ${failed_once}===="
fi

# ---------------------------------------------------------------------------------------
# The Linux package: its menu entry and AppStream data validate, lintian finds no error,
# and the program unpacked from it, started outside any Kernel folder in a fresh home,
# makes the user's demo folder, lists an interface and runs a tool from that folder.
stage "package"
QUILLEX_SKIP_DEPS=1 bash scripts/linux-package.sh
bash scripts/check-linux-package.sh dist/quillex-upgrade_*.deb
