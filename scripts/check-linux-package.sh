#!/usr/bin/env bash
# Checks a built Linux package (scripts/test.sh runs it after scripts/linux-package.sh):
#
#   bash scripts/check-linux-package.sh dist/quillex-upgrade_<version>_<arch>.deb
#
# Needs desktop-file-utils, appstream and lintian (scripts/install-deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")

fail() { echo "check-linux-package: $*" >&2; exit 1; }
step() { echo "check-linux-package: $*"; }

step "desktop entry and AppStream data"
desktop-file-validate packaging/linux/com.quillex.upgrade.desktop
appstreamcli validate --no-net packaging/linux/com.quillex.upgrade.metainfo.xml

step "lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

step "declared dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libpcap0.8 qt6-qpa-plugins; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillex-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
mkdir "$scratch/home" "$scratch/elsewhere"
program="$scratch/root/usr/bin/quillex-upgrade"
user="$scratch/home/.local/share/quillex-upgrade"

# Started from a folder without Kernel, as the menu starts it, in a fresh home.
start() {
  (cd "$scratch/elsewhere" &&
     env -u XDG_DATA_HOME HOME="$scratch/home" QT_QPA_PLATFORM=offscreen \
       timeout 60 "$program" --self-check)
}

step "first start in a fresh home"
first=$(start) || fail "the program did not end by itself (a box waiting offscreen?)"
echo "$first" | sed 's/^/  /'
grep -qxF "folder: $user" <<<"$first" || fail "it did not work in $user"
grep -qxF "made from: $scratch/root/usr/share/quillex-upgrade/demo" <<<"$first" \
  || fail "it did not say it made the folder from the installed demo"
count=$(sed -n 's/^interfaces: //p' <<<"$first")
[ "${count:-0}" -ge 1 ] || fail "it listed no interface"
[ -f "$user/Tool/prm_Quillex5.inf" ] || fail "the demo's sample parameter file was not copied"
[ -f "$user/Kernel/network.json" ] || fail "the demo network was not copied"

step "a tool of the user's folder answers from that folder's network"
(cd "$user/Kernel" && ./version.bat 192.0.2.1 02-A7-3C-00-00-00 >/dev/null) \
  || fail "version.bat in $user/Kernel failed"
grep -q "1.7.1" "$user/Kernel/verinfo.txt" || fail "verinfo.txt: $(cat "$user/Kernel/verinfo.txt")"

step "second start keeps the folder and makes nothing"
second=$(start) || fail "the second start did not end by itself"
grep -qxF "folder: $user" <<<"$second" || fail "the second start did not work in $user"
! grep -q "^made from:" <<<"$second" || fail "the second start made the folder again"
[ -f "$user/Kernel/verinfo.txt" ] || fail "the second start changed the user's folder"

step "started in a Kernel folder it works there; --folder names another"
in_demo=$(cd "$user" && env -u XDG_DATA_HOME HOME="$scratch/home" QT_QPA_PLATFORM=offscreen \
            timeout 60 "$program" --self-check)
grep -qxF "folder: $user" <<<"$in_demo" || fail "started in $user it worked elsewhere"
mkdir -p "$scratch/class/Kernel"
given=$(cd "$scratch/elsewhere" && QT_QPA_PLATFORM=offscreen timeout 60 "$program" --folder ../class --self-check)
grep -qxF "folder: $scratch/class" <<<"$given" || fail "--folder ../class was not followed"

step "ok: $(basename "$deb")"
