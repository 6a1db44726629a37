#!/usr/bin/env bash
# Builds Qt 6 for x86_64-w64-mingw32 from Debian's own qt6-base source, once, and caches
# the installed kit outside the repository. Prints the kit's prefix on standard output.
#
#   bash scripts/build-qt-mingw.sh                  # build if missing, print the prefix
#   bash scripts/build-qt-mingw.sh --kit-name       # print the kit folder's name only
#   bash scripts/build-qt-mingw.sh --archive OUT    # write OUT (.tar.xz) from the built
#                                                   # kit, with a SHA256SUMS line beside it
#
# QUILLEX_QT_MINGW_ARCHIVE=FILE offers a prebuilt kit: FILE is used only when its one top
# folder is exactly the kit folder this script computes (the same key: Qt version,
# options, toolchain file) and its SHA-256 digest is the one a SHA256SUMS file beside it
# gives; it is then unpacked into the cache and checked whole before use. Otherwise the
# script says why it passes the archive over and builds the kit as usual.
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
  -DFEATURE_tabletevent=OFF
  # Direct2D off saves time; DirectWrite goes with it, or the windows platform plugin
  # links against a DirectWrite font database that Gui then does not build. Fonts come
  # from GDI, the platform's default.
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
)
key=$( { printf '%s\n' "$version" "${options[@]}"; cat "$here/cmake/toolchain-qt-mingw.cmake"; } \
       | sha256sum | cut -c1-12)
cache=${QUILLEX_QT_CACHE:-$HOME/.cache/quillex}
kit="qt-$upstream-mingw64-$key"
prefix="$cache/$kit"

# A kit is whole when its CMake wrapper runs, the install finished (the mark is written
# last) and the windows platform plugin is there.
kit_whole() {
  [ -x "$1/bin/qt-cmake" ] && [ -f "$1/.complete" ] && [ -f "$1/plugins/platforms/qwindows.dll" ]
}

case "${1:-}" in
  --kit-name) printf '%s\n' "$kit"; exit 0 ;;
  --archive)
    out=${2:-}
    [ -n "$out" ] || { log "usage: build-qt-mingw.sh --archive OUT.tar.xz"; exit 2; }
    kit_whole "$prefix" || { log "no whole kit at $prefix to archive (build it first)"; exit 1; }
    case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
    tar -C "$cache" -cJf "$out.partial" "$kit"
    mv "$out.partial" "$out"
    (cd "$(dirname "$out")" && sha256sum "$(basename "$out")" >> SHA256SUMS)
    log "wrote $out ($(du -h "$out" | cut -f1)) and its digest in $(dirname "$out")/SHA256SUMS"
    exit 0 ;;
  "") ;;
  *) log "usage: build-qt-mingw.sh [--kit-name | --archive OUT.tar.xz]"; exit 2 ;;
esac

reuse() {
  if kit_whole "$prefix"; then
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

# A prebuilt kit, when one is offered and is exactly this kit: unpacked beside the cache
# under a temporary name and moved into place whole, so a cut-short unpack is never used.
use_archive() {
  local archive=$1 dir base sums want got top
  [ -f "$archive" ] || { log "ignoring QUILLEX_QT_MINGW_ARCHIVE: $archive is not a file"; return 1; }
  dir=$(cd "$(dirname "$archive")" && pwd)
  base=$(basename "$archive")
  sums="$dir/SHA256SUMS"
  [ -f "$sums" ] || { log "ignoring $archive: no SHA256SUMS beside it"; return 1; }
  want=$(awk -v f="$base" '{ n = $2; sub(/^\*/, "", n) } n == f { print $1; exit }' "$sums")
  [ -n "$want" ] || { log "ignoring $archive: SHA256SUMS has no line for $base"; return 1; }
  top=$(tar -tJf "$archive" 2>/dev/null | cut -d/ -f1 | sort -u) \
    || { log "ignoring $archive: it cannot be listed as a .tar.xz"; return 1; }
  if [ "$top" != "$kit" ]; then
    log "ignoring $archive: it holds '$(printf '%s' "$top" | tr '\n' ' ')', this build needs $kit (another Qt version, options or toolchain file)"
    return 1
  fi
  got=$(sha256sum "$archive" | cut -d' ' -f1)
  [ "$got" = "$want" ] || { log "ignoring $archive: its SHA-256 is $got, SHA256SUMS says $want"; return 1; }
  local tmp="$cache/.unpack-$key.$$"
  rm -rf "$tmp"; mkdir -p "$tmp"
  if ! tar -C "$tmp" -xJf "$archive"; then
    rm -rf "$tmp"; log "ignoring $archive: it did not unpack"; return 1
  fi
  if ! kit_whole "$tmp/$kit"; then
    rm -rf "$tmp"; log "ignoring $archive: the unpacked kit is not whole (qt-cmake, .complete or the windows platform plugin missing)"; return 1
  fi
  rm -rf "$prefix"
  mv "$tmp/$kit" "$prefix"
  rm -rf "$tmp"
  log "unpacked the prebuilt kit $base into $prefix"
  return 0
}
if [ -n "${QUILLEX_QT_MINGW_ARCHIVE:-}" ] && use_archive "$QUILLEX_QT_MINGW_ARCHIVE"; then
  reuse
  log "the unpacked kit did not pass the check; building instead"
fi

# The source and the build folder stay in the cache until the kit is installed, so a
# build that was cut short goes on where it stopped.
work="$cache/work-$key"
mkdir -p "$work"
log "building Qt $upstream for MinGW-w64 into $prefix (about half an hour on two cores)"

src=$(find "$work" -maxdepth 1 -type d -name 'qtbase-everywhere-src-*' | head -n1)
if [ -z "$src" ]; then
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
fi

# The compiler cache, where there is one, makes a rebuild after a change of options cheap;
# it does not shape the kit, so it stays out of the key.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

rm -rf "$prefix"
cmake -G Ninja -S "$src" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-qt-mingw.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" "${launcher[@]}" >&2
cmake --build "$work/build" --parallel "$(nproc)" >&2
cmake --install "$work/build" >&2
touch "$prefix/.complete"
rm -rf "$work"
log "installed $(du -sh "$prefix" | cut -f1) in $prefix"
printf '%s\n' "$prefix"
