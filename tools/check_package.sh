#!/usr/bin/env bash
# Checks the Debian package as a new user gets it: makes a clean Debian root with
# debootstrap from this machine's Debian mirror, installs the package there with apt-get
# (which must pull every library it needs), and runs both programs inside it with chroot.
# Needs root, debootstrap and the network to the mirror; not part of the test suite.
# Usage: sudo bash tools/check_package.sh [PACKAGE.deb]   (default: the one in build/, made
# with cpack when there is none)
set -euo pipefail
. "$(dirname "$0")/lib/build.sh"
. "$(dirname "$0")/lib/debian_root.sh"
fail() { echo "check_package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root for debootstrap and chroot"
command -v debootstrap >/dev/null || fail "needs debootstrap (apt-get install debootstrap)"

deb=${1:-}
if [ -z "$deb" ]; then
  shopt -s nullglob
  debs=("$pelvanto_root"/build/pelvanto_*.deb)
  if [ ${#debs[@]} -eq 0 ]; then
    build_targets all
    (cd "$pelvanto_root/build" && cpack -G DEB >/dev/null)
    debs=("$pelvanto_root"/build/pelvanto_*.deb)
  fi
  [ ${#debs[@]} -eq 1 ] || fail "want one package in build/, found ${#debs[@]}: ${debs[*]}"
  deb=${debs[0]}
fi
deb=$(realpath "$deb")
[ -f "$deb" ] || fail "no package at $deb"

trap remove_root EXIT
make_root /var/tmp/pelvanto-root || fail "cannot make a clean root"
suite=$(debian_suite)

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
echo "check_package: apt-get install ./$name"
in_root apt-get update -q >/dev/null
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./$name" \
  >"$root/tmp/install.log" 2>&1 || { tail -n 20 "$root/tmp/install.log" >&2; fail "apt-get install failed"; }
awk '/^The following NEW packages/ { on = 1; print; next } on && /^  / { print; next } { on = 0 }' "$root/tmp/install.log"
echo "check_package: Depends: $(in_root dpkg-query -W -f='${Depends}' pelvanto)"

failed=0
# The programs are in /usr/games, which a Debian user's PATH holds and in_root's does not.
as_user() { in_root env PATH=/usr/local/bin:/usr/bin:/bin:/usr/games "$@"; }
check() {  # check WHAT CONDITION-RESULT
  if [ "$2" -eq 0 ]; then echo "check_package: ok: $1"; else echo "check_package: FAIL: $1" >&2; failed=1; fi
}

echo "check_package: $(as_user pelvanto --version) / $(as_user pelvanto-sim --version)"
bodies=$(as_user sh -c 'cd /tmp && pelvanto-sim --ticks 3' | wc -l)
[ "$bodies" -eq 42 ]
check "pelvanto-sim --ticks 3 printed $bodies bodies (want 42)" $?

status=0
as_user sh -c 'cd /tmp && pelvanto' >"$root/tmp/out.txt" 2>"$root/tmp/err.txt" || status=$?
lines=$(wc -l <"$root/tmp/err.txt")
echo "check_package: pelvanto without a display: status $status, stderr: $(cat "$root/tmp/err.txt")"
[ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ ! -s "$root/tmp/out.txt" ]
check "pelvanto without a display printed one line and exited 1" $?

[ "$failed" -eq 0 ] && echo "check_package: $name installs and runs on a clean $suite root"
exit "$failed"
