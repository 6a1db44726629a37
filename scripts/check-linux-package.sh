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

step "desktop entries and AppStream data"
desktop-file-validate packaging/linux/com.quillex.upgrade.desktop packaging/linux/com.quillex.upgrade.demo.desktop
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
# The program takes its demo template only from the prefix it was built for (/usr), never
# from beside wherever it lies; so it runs as installed: in a mount namespace of its own
# where the package's files lie over /usr (nothing of this machine's /usr is changed).
# That needs the administrator's rights and overlayfs.
in_package="$scratch/in-package"
cat >"$in_package" <<'EOF'
#!/bin/sh
exec unshare --mount --fork sh -c 'mount -t overlay overlay -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$@"
EOF
chmod +x "$in_package"
"$in_package" "$scratch/root" test -x /usr/bin/quillex-upgrade \
  || fail "cannot lay the package over /usr in a mount namespace (needs root and overlayfs)"
installed() { "$in_package" "$scratch/root" "$@"; }
bin="/usr/bin"
apps="$scratch/root/usr/share/applications"
work="$scratch/home/Quillex Upgrade"
demo="$scratch/home/.local/share/quillex-upgrade/demo"

# A menu entry's command, with the program taken from the unpacked package.
entry_command() {
  local exec
  exec=$(sed -n 's/^Exec=//p' "$apps/$1") || fail "no $1"
  [ -n "$exec" ] || fail "$1 has no Exec line"
  echo "$bin/$exec"
}
main_entry=$(entry_command com.quillex.upgrade.desktop)
demo_entry=$(entry_command com.quillex.upgrade.demo.desktop)

# Started as the menu starts it: from a folder without Kernel, in the fresh home, with
# --self-check; what it said goes to $said. It must end by itself, with status $2: 0 for a
# folder whose tool set is whole, 1 for one that lacks tools (a fresh work folder).
self_check() {
  local code=0
  # shellcheck disable=SC2086 # the entry's command splits into program and options
  said=$(cd "$scratch/elsewhere" &&
           env -u XDG_DATA_HOME HOME="$scratch/home" QT_QPA_PLATFORM=offscreen \
             "$in_package" "$scratch/root" timeout 60 $1 --self-check) || code=$?
  [ "$code" -ne 124 ] || fail "the program did not end by itself (a box waiting offscreen?)"
  [ "$code" -eq "$2" ] || fail "the self-check ended with status $code, not $2: $said"
}

step "the main entry, first start in a fresh home: the work folder, not the demo"
self_check "$main_entry" 1
first=$said
echo "$first" | sed 's/^/  /'
grep -qxF "result: not ready" <<<"$first" || fail "a work folder without tools was not found wanting"
grep -q "^tools missing:" <<<"$first" || fail "the self-check did not name the missing tools"
grep -qxF "folder: $work" <<<"$first" || fail "it did not work in $work"
grep -qxF "made: work folder" <<<"$first" || fail "it did not say it made the work folder"
! grep -q "Demo" <<<"$first" || fail "the work folder is marked as a demo"
for part in Kernel Tool Reports; do
  [ -d "$work/$part" ] && [ -z "$(ls -A "$work/$part")" ] || fail "$work/$part is not an empty folder"
done
[ ! -e "$demo" ] || fail "the main entry made the demo folder"
count=$(sed -n 's/^interfaces: //p' <<<"$first")
[ "${count:-0}" -ge 1 ] || fail "it listed no interface"

step "second start keeps the work folder and says nothing"
touch "$work/Kernel/version.bat"
self_check "$main_entry" 1
second=$said
grep -qxF "folder: $work" <<<"$second" || fail "the second start did not work in $work"
! grep -q "^made" <<<"$second" || fail "the second start made something again"
[ -f "$work/Kernel/version.bat" ] || fail "the second start changed the work folder"

step "the demo entry: the demo folder, marked"
self_check "$demo_entry" 0
shown=$said
echo "$shown" | sed 's/^/  /'
grep -qxF "folder: $demo" <<<"$shown" || fail "the demo did not work in $demo"
grep -qxF "made from: /usr/share/quillex-upgrade/demo" <<<"$shown" \
  || fail "it did not say it made the demo from the installed template"
grep -q '^caption: .* (Demo: simulated targets)$' <<<"$shown" || fail "the demo's caption is not marked"
[ -f "$demo/Tool/prm_Quillex5.inf" ] || fail "the demo's sample parameter file was not copied"
[ -f "$demo/Kernel/network.json" ] || fail "the demo network was not copied"

step "a tool of the demo folder answers from that folder's network"
(cd "$demo/Kernel" && installed ./version.bat 192.0.2.1 02-A7-3C-00-00-00 >/dev/null) \
  || fail "version.bat in $demo/Kernel failed"
grep -q "1.7.1" "$demo/Kernel/verinfo.txt" || fail "verinfo.txt: $(cat "$demo/Kernel/verinfo.txt")"

if [ -x "$scratch/root/usr/bin/quillex-cli" ]; then
  step "quillex-cli: the same folders, and the demo said on standard error and in JSON"
  out=$(cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home" \
          "$in_package" "$scratch/root" "$bin/quillex-cli" --demo --json interfaces 2>"$scratch/cli.err") \
    || fail "quillex-cli --demo failed"
  grep -q '"demo":true' <<<"$out" || fail "no \"demo\": true in: $out"
  grep -q '^quillex-cli: Demo: ' "$scratch/cli.err" || fail "no demo line on standard error: $(cat "$scratch/cli.err")"
  out=$(cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home" \
          "$in_package" "$scratch/root" "$bin/quillex-cli" --json interfaces 2>"$scratch/cli.err") \
    || fail "quillex-cli failed"
  ! grep -q '"demo"' <<<"$out" || fail "the work folder is reported as a demo: $out"
  ! grep -q 'Demo' "$scratch/cli.err" || fail "the work folder is said to be a demo: $(cat "$scratch/cli.err")"

  step "two first starts at once (the window and quillex-cli) both end with a whole folder"
  for i in 1 2 3; do
    rm -rf "$scratch/home2"
    mkdir "$scratch/home2"
    (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home2" QT_QPA_PLATFORM=offscreen \
       "$in_package" "$scratch/root" timeout 60 "$bin/quillex-upgrade" --demo --self-check >"$scratch/window.out" 2>&1) &
    window=$!
    (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home2" \
       "$in_package" "$scratch/root" timeout 60 "$bin/quillex-cli" --demo interfaces >"$scratch/cli.out" 2>&1) &
    cli=$!
    wait "$window" || fail "the window's start failed: $(cat "$scratch/window.out")"
    wait "$cli" || fail "quillex-cli's start failed: $(cat "$scratch/cli.out")"
    copy="$scratch/home2/.local/share/quillex-upgrade/demo"
    installed diff -r /usr/share/quillex-upgrade/demo "$copy" >/dev/null \
      || fail "the demo folder made by two starts at once differs from the template"
    ! ls -d "$copy".partial-* 2>/dev/null || fail "a half-made copy was left"
  done
fi

step "started in a Kernel folder it works there; --folder names another"
in_demo=$(cd "$demo" && env -u XDG_DATA_HOME HOME="$scratch/home" QT_QPA_PLATFORM=offscreen \
            "$in_package" "$scratch/root" timeout 60 "$bin/quillex-upgrade" --self-check)
grep -qxF "folder: $demo" <<<"$in_demo" || fail "started in $demo it worked elsewhere"
mkdir -p "$scratch/class/Kernel"
# A Kernel without tools: the self-check finds it not ready (status 1).
given=$(cd "$scratch/elsewhere" && HOME="$scratch/home" QT_QPA_PLATFORM=offscreen \
          "$in_package" "$scratch/root" timeout 60 "$bin/quillex-upgrade" --folder ../class --self-check) \
  || [ $? -eq 1 ] \
  || fail "--folder ../class: the self-check did not end as for a folder without tools: $given"
grep -qxF "folder: $scratch/class" <<<"$given" || fail "--folder ../class was not followed"

step "a copy of the program outside its prefix takes no demo from beside it"
if (cd "$scratch/elsewhere" && env -u XDG_DATA_HOME HOME="$scratch/home3" \
      "$scratch/root/usr/bin/quillex-cli" --demo interfaces >"$scratch/copy.out" 2>&1); then
  fail "a copy at $scratch/root/usr/bin took the demo beside it: $(cat "$scratch/copy.out")"
fi
grep -q "Can't find the demo" "$scratch/copy.out" || fail "the copy did not say why: $(cat "$scratch/copy.out")"

step "an unknown option is ignored"
self_check "$main_entry -x" 1
stray=$said
grep -qxF "folder: $work" <<<"$stray" || fail "with -x it did not work in $work"

step "ok: $(basename "$deb")"
