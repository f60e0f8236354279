#!/usr/bin/env bash
# Installs the build into a scratch folder, as a package would, and runs the installed program
# from another working folder: it must find its own assets (not the source tree's), print its
# version and an autopilot summary, and say which folders it tried once its data is gone. The
# desktop entry, the metainfo file and the manual page go through their validators when those
# are installed.
#   installed_game.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
for f in bin/contrail share/contrail/sounds share/applications/com.contrail.game.desktop \
  share/metainfo/com.contrail.game.metainfo.xml share/man/man6/contrail.6.gz; do
  [ -e "$root/usr/$f" ] || fail "not installed: usr/$f"
done
for size in 16 24 32 48 64 128 256 512; do
  [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/com.contrail.game.png" ] ||
    fail "no ${size}x${size} icon"
done

mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
unset CONTRAIL_ASSETS_DIR CONTRAIL_DATA_DIR
game=$root/usr/bin/contrail

[ "$("$game" --version)" = "contrail $version" ] || fail "--version: $("$game" --version)"

# A short run; its log warns of every sound it cannot find.
run() {
  rm -rf "$scratch/data"
  "$game" --headless --autopilot --seconds 5 --seed 1 --data-dir "$scratch/data" \
    >"$scratch/out" 2>"$scratch/err" || fail "the run exited with $? ($(cat "$scratch/err"))"
  grep -q '"runs":1,' "$scratch/out" || fail "no summary in: $(cat "$scratch/out")"
}
run
if grep -E "No folder holds|was not found|not found" "$scratch/err"; then
  fail "the installed program did not find its assets"
fi
echo "installed program: $(cat "$scratch/out")"

# Without its data the program still runs, and names the folders it looked in.
mv "$root/usr/share/contrail" "$scratch/moved"
run
grep -q "No folder holds the game's assets.*$root/usr/share/contrail (installed)" "$scratch/err" ||
  fail "no message naming the folders tried: $(cat "$scratch/err")"
mv "$scratch/moved" "$root/usr/share/contrail"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/com.contrail.game.desktop"
  echo "desktop-file-validate: passed"
else
  echo "desktop-file-validate: not installed, skipped"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.contrail.game.metainfo.xml"
else
  echo "appstreamcli: not installed, skipped"
fi
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/contrail.6.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "manual page: $warnings"
  echo "man -l: no warnings"
else
  echo "man: not installed, skipped"
fi
