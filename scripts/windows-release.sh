#!/usr/bin/env bash
# Builds the Windows installer and the portable ZIP of the same program folder into dist/:
#   dist/QuillexUpgrade-<version>-win64.exe   NSIS installer (into Program Files)
#   dist/QuillexUpgrade-<version>-win64.zip
# The Qt kit for MinGW-w64 is built from Debian's source the first time and reused after
# (scripts/build-qt-mingw.sh); the program is cross-built with the mingw-qt preset and
# packed by CPack with Debian's makensis.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
QUILLEX_QT_MINGW=$(bash scripts/build-qt-mingw.sh)
export QUILLEX_QT_MINGW
cmake --preset mingw-qt >/dev/null
cmake --build --preset mingw-qt -j"$(nproc)"

out="$PWD/dist"
mkdir -p "$out"
cpack --preset mingw-qt -B "$out"
rm -rf "$out/_CPack_Packages"
ls -l "$out"/QuillexUpgrade-*-win64.exe "$out"/QuillexUpgrade-*-win64.zip
