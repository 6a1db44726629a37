#!/usr/bin/env bash
# Runs the screen-reader test on a virtual X display with a private D-Bus session bus,
# on which the AT-SPI bus and registry start on demand, as on a desktop.
#
#   run-screen-reader-test.sh PYTHON TEST.py WINDOW_PROGRAM SIMULATOR
#
# Without what it needs it exits 77 (skipped, with the reason) outside CI, 1 in CI.
set -euo pipefail
python=$1 test=$2 window=$3 sim=$4

missing=()
for program in xvfb-run xauth dbus-run-session dbus-daemon; do
  command -v "$program" >/dev/null || missing+=("$program")
done
[ -x /usr/libexec/at-spi-bus-launcher ] || missing+=("at-spi2-core (/usr/libexec/at-spi-bus-launcher)")
"$python" -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi (for $python)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "screen-reader test: missing ${missing[*]}; bash scripts/install-deps.sh test installs them" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi

# The window exposes itself to AT-SPI clients without a desktop's accessibility switch.
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$python" "$test" "$window" "$sim"
