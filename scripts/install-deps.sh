#!/usr/bin/env bash
# Installs the Debian packages one use of the tree needs. Safe to run again: apt-get skips
# what is already there.
#
#   bash scripts/install-deps.sh run    # build and run the utility and its demo on Linux
#   bash scripts/install-deps.sh test   # run, plus the tests, the Windows cross build and
#                                       # the Linux package with its checks
#   bash scripts/install-deps.sh        # everything (same as "all")
set -euo pipefail

# Building and running the utility and the simulated tool set on Linux.
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpcap-dev libdbus-1-dev nlohmann-json3-dev
  xvfb xauth imagemagick fonts-liberation fonts-dejavu-core
)

# The tests, the MinGW-w64 cross build under Wine, and the Linux package and its checks.
test_packages=(
  googletest libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64-posix wine wine64
  iproute2 dnsmasq-base isc-dhcp-client util-linux mount procps
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
)

case "${1:-all}" in
  run) packages=("${run_packages[@]}") ;;
  test | all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run|test|all]" >&2; exit 2 ;;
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
