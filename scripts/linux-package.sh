#!/usr/bin/env bash
# Builds the Linux package, dist/quillex-upgrade_<version>_<arch>.deb: the utility, the
# command-line front end when the tree has one, the simulated tool set with the demo
# folder, the menu entry, icon, AppStream data and documentation. Install it with
#   sudo apt install ./dist/quillex-upgrade_<version>_<arch>.deb
#
#   bash scripts/linux-package.sh [CMAKE-OPTION...]   # options go to the configure step
#
# QUILLEX_SKIP_DEPS=1 skips installing the packages the build needs (the tests set it,
# having installed them already).
set -euo pipefail
cd "$(dirname "$0")/.."

[ -n "${QUILLEX_SKIP_DEPS:-}" ] || bash scripts/install-deps.sh package

# Debian's hardening flags (stack protector, fortified functions, read-only relocations),
# read by CMake from the environment when the build folder is configured afresh.
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

cmake --preset linux-package --fresh "$@" >/dev/null
cmake --build --preset linux-package -j"$(nproc)"
rm -f dist/quillex-upgrade_*.deb
cpack --preset linux-package >/dev/null
rm -rf dist/_CPack_Packages  # the staging folder
package=$(ls dist/quillex-upgrade_*.deb)
echo "linux-package: $package"
