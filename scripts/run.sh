#!/usr/bin/env bash
# Installs what is needed, builds the utility and starts it in the demo folder, where a
# simulated target network answers its tools.
#
# Without a display (no DISPLAY or WAYLAND_DISPLAY), it starts the utility on a virtual
# screen for a few seconds instead, saves a screenshot to shots/quillex-upgrade.png and
# says how to get a real window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

demo="$PWD/build/release/demo"
program="$PWD/build/release/src/app/quillex-upgrade"
[ -d "$demo" ] || { echo "run.sh: the build did not assemble $demo" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cd "$demo"  # the utility finds Kernel/ and Tool/ in its current directory
  exec "$program"
fi

mkdir -p shots
bash /dev/stdin "$PWD/shots/quillex-upgrade.png" "$demo" "$program" <<'SHOT'
out=$1 demo=$2 program=$3
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  cd "$2"; "$3" & pid=$!
  sleep 4; import -window root "$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
' shot "$out" "$demo" "$program"
SHOT
cat <<MSG
No display was found, so the utility ran on a virtual screen for a few seconds.
Screenshot: shots/quillex-upgrade.png
To use it, run this command from a desktop session, or over SSH with X forwarding
(ssh -X), or start it yourself on a virtual screen:
  cd $demo && xvfb-run -a $program
MSG
