#!/usr/bin/env bash
# Installs the Debian packages one use of the tree needs. Safe to run again: apt-get skips
# what is already there.
#
#   bash scripts/install-deps.sh run      # build and run the utility and its demo on Linux
#   bash scripts/install-deps.sh package  # run, plus what makes the Linux package
#   bash scripts/install-deps.sh test     # everything: the tests, the Windows cross build,
#                                         # the package and its checks (same as "all")
set -euo pipefail

# Building and running the utility and the simulated tool set on Linux.
run_packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpcap-dev libdbus-1-dev nlohmann-json3-dev libcli11-dev
  xvfb xauth imagemagick fonts-liberation fonts-dejavu-core
)

# Making the Linux package (library dependencies by dpkg-shlibdeps; the icon's renderer).
package_packages=(
  dpkg-dev librsvg2-bin
)

# The tests, the MinGW-w64 cross build under Wine, and the package's checks.
test_packages=(
  googletest libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64-posix wine wine64 nsis x11-utils
  # Only recommended by wine64, so --no-install-recommends leaves it out: without it a
  # Wine process now and then fails to start (docs/faults.md, the Wine row).
  wine64-preloader
  iproute2 dnsmasq-base isc-dhcp-client util-linux mount procps
  lintian desktop-file-utils appstream
  # Job records read back by a real spreadsheet program; strace checks the order of the
  # syncs and renames that make a file survive a power cut.
  libreoffice-calc-nogui strace
)
# The screen-reader test: an AT-SPI client in Python, the AT-SPI bus and registry, and a
# private session bus to start them on (dbus-run-session).
test_packages+=(python3-pyatspi python3-gi at-spi2-core dbus dbus-bin)

# ---- Fuzzing: clang with its libFuzzer and sanitizer run-times (fuzz preset, fuzz/run.sh);
# llvm for readable stack traces from the sanitizers.
test_packages+=(clang libclang-rt-14-dev llvm)
# ---- end of fuzzing

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test | all) packages=("${run_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|package|test|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
