#!/usr/bin/env bash
# The Windows installer on a fresh PC, under Wine: a silent install (/S) into a private
# prefix; the program under Program Files with qt.conf beside it and no folder a user
# could write to; the Start menu entries read from their .lnk files and started as they
# would be, on a virtual screen (screenshots are kept): the main one in the user's work
# folder with its first-start box, the Demo one in the user's demo folder with the marked
# caption; a Download on the demo; then a silent uninstall that must remove the program
# and leave both user folders.
#
#   InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]
#
# WORKDIR gets the prefix (made afresh), a home of its own and the screenshots.
set -euo pipefail
installer=$(realpath "${1:?usage: InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]}")
work=${2:?usage: InstallerTest.sh INSTALLER WORKDIR [OBJDUMP]}
objdump=${3:-x86_64-w64-mingw32-objdump}
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
work=$(realpath "$work")
# Wine links the user's Documents to the Unix home's: the test gets a home of its own.
rm -rf "$work/home"
mkdir -p "$work/home"
export HOME="$work/home"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY XDG_DOCUMENTS_DIR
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
dir="$WINEPREFIX/drive_c/Program Files/Quillex Upgrade"
[ -d "$dir" ] || fail "nothing installed in C:\\Program Files\\Quillex Upgrade (the default folder)"
[ ! -e "$WINEPREFIX/drive_c/Quillex Upgrade" ] || fail "the installer still made C:\\Quillex Upgrade"
for f in quillex-upgrade.exe qt.conf Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
         libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll \
         Demo/Kernel/read.exe Demo/Kernel/version.bat Demo/Kernel/program_flash.bat \
         Demo/Kernel/quillex-sim.exe Demo/Kernel/network.json Demo/Kernel/simulated-targets.txt \
         Demo/Tool/prm_Quillex5.inf; do
  [ -f "$dir/$f" ] || fail "the install lacks $f"
done
tr -d '\r' <"$dir/qt.conf" | grep -qx 'Prefix=\.' || fail "qt.conf does not set Prefix=.: $(cat "$dir/qt.conf")"
for d in Kernel Tool; do [ ! -e "$dir/$d" ] || fail "the program folder holds $d, a folder for users to write"; done
bash "$here/CheckImports.sh" "$dir" "$objdump" || fail "the installed folder lacks a DLL"

# The Start menu entries: a shortcut stores its target (as ANSI text, and as UTF-16 text
# beside it), its arguments and its working folder (as UTF-16 texts).
link=$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -name 'Quillex Firmware Upgrade.lnk' | head -n1)
[ -n "$link" ] || fail "no Start menu entry"
menu=$(dirname "$link")
demo_link="$menu/Quillex Firmware Upgrade (Demo).lnk"
[ -f "$demo_link" ] || fail "no Demo entry in the Start menu"
main_texts=$(strings -a "$link"; strings -el "$link")
demo_texts=$(strings -a "$demo_link"; strings -el "$demo_link")
target='C:\Program Files\Quillex Upgrade\quillex-upgrade.exe'
grep -qF "$target" <<<"$main_texts" || fail "the entry does not start $target: $(tr '\n' '|' <<<"$main_texts")"
! grep -q -- '--demo' <<<"$main_texts" || fail "the main entry starts the demo: $(tr '\n' '|' <<<"$main_texts")"
grep -qF "$target" <<<"$demo_texts" || fail "the Demo entry does not start $target: $(tr '\n' '|' <<<"$demo_texts")"
grep -qx -- '--demo' <<<"$demo_texts" || fail "the Demo entry does not pass --demo: $(tr '\n' '|' <<<"$demo_texts")"
# Where a shortcut starts: its working folder, or the user's profile when it has none.
start_in() {
  local folder
  folder=$(strings -el "$1" | grep -o 'C:\\.*' | grep -vxF "$target" | grep -v '\.exe$' | sed -n 1p || true)
  echo "${folder:-C:\\users}"
}

# Starts the installed program as a shortcut would (from its working folder, with its
# arguments) on a virtual screen, waits for a window named $2 (and a box named $3 if
# given), keeps a screenshot $4.
run_window() {
  local args=$1 title=$2 box=$3 shot=$4 folder
  folder=$(wine winepath -u "$(start_in "$5")" 2>/dev/null)
  # A server still up from that call has its desktop without a screen: the window would
  # open there, never on the virtual screen.
  "$wineserver" -w
  rm -f "$shot"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$1" && wine "$2" $3 >/dev/null 2>&1 &
    for i in $(seq 1 60); do
      sleep 2
      tree=$(xwininfo -root -tree 2>/dev/null || true)
      if grep -qF "\"$4\"" <<<"$tree" && { [ -z "$5" ] || grep -qF "\"$5\"" <<<"$tree"; }; then found=1; break; fi
    done
    sleep 2
    import -window root "$6"
    xwininfo -root -tree >"$6.windows" 2>/dev/null || true
    "$7" -k
    [ -n "${found:-}" ]' run "$folder" "$dir/quillex-upgrade.exe" "$args" "$title" "$box" "$shot" "$wineserver" \
    || fail "no window \"$title\"${box:+ with a box \"$box\"}: $(grep -o '"[^"]*"' "$shot.windows" 2>/dev/null | sort -u | tr '\n' ' ')"
  [ -s "$shot" ] || fail "no screenshot"
  echo "screenshot: $shot"
}

caption='Quillex Firmware Upgrade Utility Version 1.7.5 (Phone_4-20_1.0)'
step "the main entry: the user's work folder, made and announced once"
run_window "" "$caption" "Information" "$work/installed-window.png" "$link"
workdir=$(find -L "$WINEPREFIX/drive_c/users" "$HOME" -maxdepth 4 -type d -name 'Quillex Upgrade' 2>/dev/null | head -n1)
[ -n "$workdir" ] || fail "no work folder Quillex Upgrade in the user's Documents"
for d in Kernel Tool Reports; do [ -d "$workdir/$d" ] || fail "the work folder lacks $d"; done
[ ! -e "$workdir/Kernel/simulated-targets.txt" ] || fail "the work folder is a demo"
echo "work folder: $workdir"

step "the Demo entry: the user's demo folder, with the marked caption"
run_window "--demo" "$caption (Demo: simulated targets)" "" "$work/installed-demo.png" "$demo_link"
demodir=$(find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -path '*/Quillex Upgrade/Demo' | head -n1)
[ -n "$demodir" ] || fail "no demo folder under the user's local application data"
[ -f "$demodir/Kernel/simulated-targets.txt" ] || fail "the demo folder is not marked"

step "a Download by the installed program in the demo folder"
# quillex-cli.exe runs the same command as the window's Download button, through the demo
# folder's batch tools; it needs an adapter Wine shows as ready (an IPv4 address).
cli="C:\\Program Files\\Quillex Upgrade\\quillex-cli.exe"
ready=$(wine "$cli" --demo --json interfaces 2>/dev/null \
        | grep '"ready":true' | head -n1 | sed -n 's/.*"number":\([0-9]*\).*/\1/p')
if [ -z "$ready" ]; then
  echo "skipped: Wine shows no ready adapter on this machine"
else
  QUILLEX_SIM_SPEED=10000 wine "$cli" --demo download --interface "$ready" --mac 02-A7-3C-00-00-00 --yes \
    >"$work/download.out" 2>"$work/download.err" || fail "the Download failed: $(tail -n 5 "$work/download.err")"
  grep -q '^Success: Upgrade complete. Current Version is TQ5481 1.7.5' "$work/download.err" \
    || fail "no upgrade complete: $(tail -n 5 "$work/download.err")"
  grep -q '^quillex-cli: Demo: ' "$work/download.err" || fail "the Download did not say it was a demo"
  grep -q '^Start to upgrade 02-A7-3C-00-00-00' "$work/download.out" || fail "no upgrade log"
  grep -q ',yes,' "$demodir/Reports/jobs.csv" || fail "the job record does not carry the demo mark"
  echo "Download ok on adapter $ready"
fi
"$wineserver" -w

step "silent uninstall keeps both user folders"
printf '@echo off\r\n' > "$workdir/Kernel/version.bat"
printf 'model=Quillex5\n' > "$workdir/Tool/prm_Quillex5.dat"
wine "C:\\Program Files\\Quillex Upgrade\\Uninstall.exe" /S
"$wineserver" -w
for f in quillex-upgrade.exe qt.conf Qt6Core.dll platforms/qwindows.dll Demo/Kernel/read.exe Uninstall.exe; do
  [ ! -e "$dir/$f" ] || fail "the uninstaller left $f"
done
for f in "$workdir/Kernel/version.bat" "$workdir/Tool/prm_Quillex5.dat" "$demodir/Kernel/network.json"; do
  [ -f "$f" ] || fail "the uninstaller removed the user's $f"
done
[ ! -e "$link" ] || fail "the uninstaller left the Start menu entry"
[ ! -e "$demo_link" ] || fail "the uninstaller left the Demo entry"
echo "installer test passed"
