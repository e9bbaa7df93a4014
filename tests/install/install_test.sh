#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR with a prefix of its own and walks what
# was laid out: every file in its place and nothing outside the prefix, the menu entry and
# the AppStream metadata accepted by their validators with no remark, the manual pages
# without a warning, each icon of its size, the example consts.ini giving exactly the
# built-in defaults, the example worlds found beside the programs, the user's guide as the
# README with every link it has reaching an installed file, and --version on the installed
# programs.
# Usage: install_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d /tmp/pelvanto-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=/opt/pelvanto
tree=$work/root$prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR=$work/root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAIL: cmake --install"; exit 1; }
[ "$(ls "$work/root")" = opt ] && [ "$(ls "$work/root/opt")" = pelvanto ] ||
  fail "files installed outside the prefix: $(cd "$work/root" && find . -maxdepth 2)"

id=org.pelvanto.pelvanto
sizes="16 32 48 128 256"
expected="bin/pelvanto bin/pelvanto-sim share/applications/$id.desktop share/metainfo/$id.metainfo.xml
  share/man/man6/pelvanto.6 share/man/man6/pelvanto-sim.6 share/doc/pelvanto/README.md
  share/doc/pelvanto/LICENSE share/doc/pelvanto/consts.ini share/doc/pelvanto/consts.md"
worlds="default rings chains ball-pit rope soft-pile"
for w in $worlds; do expected+=" share/pelvanto/worlds/$w.ini share/doc/pelvanto/worlds/$w.png"; done
for f in screenshot.png sandbox.png physics.png energies.png replay.png web.png web-phone.png example.replay; do
  expected+=" share/doc/pelvanto/$f"
done
for s in $sizes; do expected+=" share/icons/hicolor/${s}x$s/apps/pelvanto.png"; done
for f in $expected; do [ -f "$tree/$f" ] || fail "not installed: $f"; done
extra=$(cd "$tree" && find . -type f | sed 's|^\./||' | grep -vxF -f <(tr -s ' \n' '\n' <<<"$expected") || true)
[ -z "$extra" ] || fail "installed but not expected: $extra"

# Validators: accepted means no line of remark at all, not only a zero exit status.
out=$(desktop-file-validate "$tree/share/applications/$id.desktop" 2>&1) && [ -z "$out" ] ||
  fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net --pedantic "$tree/share/metainfo/$id.metainfo.xml" 2>&1)
status=$?
[ "$status" -eq 0 ] && ! grep -q '^[EWIP]:' <<<"$out" || fail "appstreamcli validate: $out"
for page in pelvanto pelvanto-sim; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$tree/share/man/man6/$page.6" 2>&1 >"$work/$page.txt")
  [ -z "$out" ] || fail "man --warnings $page.6: $out"
  grep -q '_kVx2' "$work/$page.txt" || fail "$page.6: no key table"
done

# The entry starts the installed program with the installed icon; the metadata names the entry.
grep -qx 'Exec=pelvanto' "$tree/share/applications/$id.desktop" || fail "the entry does not run pelvanto"
grep -qx 'Icon=pelvanto' "$tree/share/applications/$id.desktop" || fail "the entry's icon is not pelvanto"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$tree/share/metainfo/$id.metainfo.xml" ||
  fail "the metadata does not launch $id.desktop"

for s in $sizes; do
  icon=$tree/share/icons/hicolor/${s}x$s/apps/pelvanto.png
  file "$icon" | grep -q "PNG image data, $s x $s, 8-bit/color RGBA" || fail "icon ${s}x$s: $(file -b "$icon")"
done

# The example names every key with its default: read as it stands, it changes nothing and
# draws no remark from the reader.
sim=$tree/bin/pelvanto-sim
(cd "$work" && "$sim" --constants) >"$work/defaults.txt" 2>&1 || fail "pelvanto-sim --constants"
(cd "$work" && "$sim" --config "$tree/share/doc/pelvanto/consts.ini" --constants) >"$work/example.txt" 2>&1 ||
  fail "pelvanto-sim --config consts.ini --constants"
cmp -s "$work/defaults.txt" "$work/example.txt" ||
  fail "the example consts.ini does not give the defaults: $(diff "$work/defaults.txt" "$work/example.txt")"
for key in $(awk '$1 != "nodeMass" { print $1 }' "$work/defaults.txt"); do
  grep -q "^$key " "$tree/share/doc/pelvanto/consts.ini" || fail "the example consts.ini does not name $key"
done

# The installed README is the user's guide, and every link in it reaches a file installed.
readme=$tree/share/doc/pelvanto/README.md
head -n 1 "$readme" | grep -q "user's guide" || fail "the installed README is not the user's guide: $(head -n 1 "$readme")"
for link in $(grep -o '](\([^)]*\))' "$readme" | sed 's/^](//; s/)$//' | grep -v '://' | sort -u); do
  [ -e "$tree/share/doc/pelvanto/$link" ] || fail "the installed README links to $link, which is not installed"
done

# The installed runner finds the worlds installed beside it, and each reads without a remark.
list=$("$sim" --world list 2>&1)
[ "$(head -n 1 <<<"$list")" = "example worlds in $tree/share/pelvanto/worlds:" ] ||
  fail "--world list does not look beside the program: $(head -n 1 <<<"$list")"
for w in $worlds; do
  grep -q "^  $w " <<<"$list" || fail "--world list does not list $w"
  out=$( (cd "$work" && "$sim" --world "$w" --constants) 2>&1 >/dev/null)
  [ -z "$out" ] || fail "--world $w: $out"
done

for program in pelvanto pelvanto-sim; do
  out=$("$tree/bin/$program" --version 2>&1)
  [ "$out" = "$program $version" ] || fail "$program --version printed '$out', want '$program $version'"
done

[ "$failures" -eq 0 ] && echo "install: the tree under $prefix is complete and valid"
exit $((failures > 0))
