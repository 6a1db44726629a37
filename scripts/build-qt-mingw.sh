#!/usr/bin/env bash
# Builds Qt 6 for x86_64-w64-mingw32 from Debian's own qt6-base source, once, and caches
# the installed kit outside the repository. Prints the kit's prefix on standard output.
#
#   bash scripts/build-qt-mingw.sh          # build if missing, print the prefix
#
# The kit is the host's Qt version (so the host's moc, uic and rcc fit it), with only what
# the utility needs: Core, Gui, Widgets, Test, the windows and offscreen platforms and the
# Windows styles. QUILLEX_QT_CACHE overrides the cache folder (default ~/.cache/quillex).
# Nothing but Debian's archive is reached.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

log() { printf 'build-qt-mingw: %s\n' "$*" >&2; }

version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
[ -n "$version" ] || { log "qt6-base-dev is not installed (run scripts/install-deps.sh)"; exit 1; }
upstream=${version#*:}
upstream=${upstream%%+*}
upstream=${upstream%%-*}

# Every option that shapes the kit goes into its cache key.
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF
  # QtGui builds its DirectWrite font database only with Direct2D, but the windows
  # platform plugin asks for it whenever DirectWrite 3 is on: without Direct2D its DLL
  # does not link. With this off the plugin uses the GDI font database.
  -DFEATURE_directwrite3=OFF
)
key=$( { printf '%s\n' "$version" "${options[@]}"; cat "$here/cmake/toolchain-qt-mingw.cmake"; } \
       | sha256sum | cut -c1-12)
cache=${QUILLEX_QT_CACHE:-$HOME/.cache/quillex}
prefix="$cache/qt-$upstream-mingw64-$key"

reuse() {
  if [ -x "$prefix/bin/qt-cmake" ] && [ -f "$prefix/.complete" ]; then
    log "reusing $prefix"
    printf '%s\n' "$prefix"
    exit 0
  fi
}
reuse
# One build at a time: a second caller waits for the first and then reuses its kit.
mkdir -p "$cache"
exec 9>"$cache/.build-$key.lock"
if ! flock -n 9; then
  log "another build of this kit is running; waiting for it"
  flock 9
fi
reuse

log "building Qt $upstream for MinGW-w64 into $prefix (about half an hour on two cores)"
work=$(mktemp -d "${TMPDIR:-/tmp}/qt-mingw.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source comes from the machine's own Debian suites, through a private apt
# configuration that adds deb-src entries and leaves the system's lists alone.
srclist="$work/src.sources"
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$srclist"
elif [ -f /etc/apt/sources.list ]; then
  srclist="$work/src.list"
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$srclist"
else
  log "no apt source list found"; exit 1
fi
aptopts=(-o Dir::Etc::SourceList="$srclist" -o Dir::Etc::SourceParts=/dev/null
         -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root)
mkdir -p "$work/lists/partial"
apt-get "${aptopts[@]}" -q update >&2
(cd "$work" && apt-get "${aptopts[@]}" -q source --download-only "qt6-base=$version" >&2)
tar -C "$work" -xf "$work"/qt6-base_*.orig.tar.xz
src=$(find "$work" -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -n1)
[ -n "$src" ] || { log "the source archive held no qtbase folder"; exit 1; }

# A compiler cache, when there is one, makes a build that failed late cheap to repeat;
# it does not shape the kit, so it stays out of the key.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$work"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

rm -rf "$prefix"
cmake -G Ninja -S "$src" -B "$work/build" "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-qt-mingw.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" >&2
cmake --build "$work/build" --parallel "$(nproc)" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
log "installed $(du -sh "$prefix" | cut -f1) in $prefix"
printf '%s\n' "$prefix"
