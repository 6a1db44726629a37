#!/usr/bin/env bash
# The Windows installer on a fresh PC, under Wine: a silent install (/S) into a private
# prefix, the installed folder and its Start menu entry checked, the program started from
# its install folder on a virtual screen (a screenshot is kept), then a silent uninstall
# that must remove the program and leave the technician's own files in Kernel and Tool.
#
#   InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]
#
# WORKDIR gets the prefix (made afresh) and installed-window.png.
set -euo pipefail
installer=$(realpath "${1:?usage: InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]}")
work=${2:?usage: InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]}
objdump=${3:-x86_64-w64-mingw32-objdump}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
work=$(realpath "$work")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wineserver" -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "wineboot"
wine wineboot --init >/dev/null 2>&1
"$wineserver" -w

step "silent install of $(basename "$installer")"
wine "Z:${installer//\//\\}" /S
"$wineserver" -w
dir="$WINEPREFIX/drive_c/Quillex Upgrade"
[ -d "$dir" ] || fail "nothing installed in C:\\Quillex Upgrade (the default folder)"
for f in quillex-upgrade.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
         libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         Demo/Kernel/read.exe Demo/Kernel/version.bat Demo/Kernel/program_flash.bat \
         Demo/Kernel/quillex-sim.exe Demo/Kernel/network.json Demo/Tool/prm_Quillex5.inf; do
  [ -f "$dir/$f" ] || fail "the install lacks $f"
done
for d in Kernel Tool; do [ -d "$dir/$d" ] || fail "the install lacks the $d folder"; done
[ -z "$(ls -A "$dir/Kernel")" ] || fail "Kernel is not empty after the install"
bash "$here/CheckImports.sh" "$dir" "$objdump" || fail "the installed folder lacks a DLL"

# The Start menu entries start the program in the install folder (and the demo's in
# Demo): a shortcut's working folder is stored in it as UTF-16 text.
link=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -name 'Quillex Firmware Upgrade.lnk' | head -n1)
[ -n "$link" ] || fail "no Start menu entry"
menu=$(dirname "$link")
strings -el "$link" | grep -qx 'C:\\Quillex Upgrade' || fail "the entry does not start in C:\\Quillex Upgrade: $(strings -el "$link" | tr '\n' '|')"
strings -el "$menu/Quillex Firmware Upgrade (demo).lnk" | grep -qx 'C:\\Quillex Upgrade\\Demo' \
  || fail "the demo entry does not start in the Demo folder"

step "the installed program, started from its install folder"
shot="$work/installed-window.png"
rm -f "$shot"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  cd "$1" && wine quillex-upgrade.exe >/dev/null 2>&1 &
  for i in $(seq 1 60); do
    sleep 2
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Quillex Firmware Upgrade Utility Version "; then found=1; break; fi
  done
  sleep 3
  import -window root "$2"
  "$3" -k
  [ -n "${found:-}" ]' shot "$dir" "$shot" "$wineserver" || fail "the main window did not appear"
[ -s "$shot" ] || fail "no screenshot"
echo "screenshot: $shot"

step "a Download by the installed program on the installed Demo folder"
# quillex-cli.exe runs the same command as the window's Download button, through the
# Demo folder's batch tools; it needs an adapter Wine shows as ready (an IPv4 address).
ready=$(cd "$dir/Demo" && wine ../quillex-cli.exe --json interfaces 2>/dev/null \
        | grep '"ready":true' | head -n1 | sed -n 's/.*"number":\([0-9]*\).*/\1/p')
if [ -z "$ready" ]; then
  echo "skipped: Wine shows no ready adapter on this machine"
else
  (cd "$dir/Demo" && QUILLEX_SIM_SPEED=10000 wine ../quillex-cli.exe download --interface "$ready" \
     --mac 02-A7-3C-00-00-00 --yes >"$work/download.out" 2>"$work/download.err") \
    || fail "the Download failed: $(tail -n 5 "$work/download.err")"
  grep -q '^Success: Upgrade complete. Current Version is TQ5481 1.7.5' "$work/download.err" \
    || fail "no upgrade complete: $(tail -n 5 "$work/download.err")"
  grep -q '^Start to upgrade 02-A7-3C-00-00-00' "$work/download.out" || fail "no upgrade log"
  echo "Download ok on adapter $ready"
fi
"$wineserver" -w

step "silent uninstall keeps the technician's files"
printf '@echo off\r\n' > "$dir/Kernel/version.bat"
printf 'model=Quillex5\n' > "$dir/Tool/prm_Quillex5.dat"
printf 'x' > "$dir/Demo/Tool/prm_Quillex5.dat"
wine "C:\\Quillex Upgrade\\Uninstall.exe" /S
"$wineserver" -w
for f in quillex-upgrade.exe Qt6Core.dll platforms/qwindows.dll Demo/Kernel/read.exe Uninstall.exe; do
  [ ! -e "$dir/$f" ] || fail "the uninstaller left $f"
done
for f in Kernel/version.bat Tool/prm_Quillex5.dat Demo/Tool/prm_Quillex5.dat; do
  [ -f "$dir/$f" ] || fail "the uninstaller removed the technician's $f"
done
[ ! -e "$link" ] || fail "the uninstaller left the Start menu entry"
echo "installer test passed"
