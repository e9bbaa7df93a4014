# shellcheck shell=bash disable=SC2034  # sourced: sets variables for its callers
# Sourced by the scripts that try the project on a clean Debian root: the one way they find
# this machine's suite and Debian mirror, make a minimal root with debootstrap, run commands
# inside it and take it down again. Needs root and debootstrap; the callers check both.

# The suite of this machine and the first Debian mirror its apt sources name (PELVANTO_MIRROR
# overrides it); empty when none is found.
debian_suite() { (. /etc/os-release && echo "$VERSION_CODENAME"); }
debian_mirror() {
  local mirror=${PELVANTO_MIRROR:-}
  [ -n "$mirror" ] || mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '$1 == "URIs:" && $2 ~ /\/debian\/?$/ { print $2; exit }')
  [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  echo "$mirror"
}

# make_root PREFIX: debootstraps a minimal root of this machine's suite into a new folder
# named PREFIX-XXXXXX and sets root to it; on failure prints the log's last lines and returns 1.
# remove_root takes it down; callers trap it on EXIT.
make_root() {
  local suite mirror
  suite=$(debian_suite)
  mirror=$(debian_mirror)
  if [ -z "$mirror" ]; then
    echo "no Debian mirror found in /etc/apt/sources.list*; set PELVANTO_MIRROR" >&2
    return 1
  fi
  root=$(mktemp -d "$1-XXXXXX")
  chmod 755 "$root"  # apt downloads as _apt, which must reach the lists folder
  echo "debootstrap --variant=minbase $suite from $mirror into $root"
  if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.log" 2>&1; then
    tail -n 20 "$root.log" >&2
    echo "debootstrap failed (log: $root.log)" >&2
    return 1
  fi
  rm -f "$root.log"
  mount -t proc proc "$root/proc"
  mount -t tmpfs -o size=1g,mode=1777 tmpfs "$root/dev/shm"
}
remove_root() {
  [ -n "${root:-}" ] && [ -d "$root" ] || return 0
  umount "$root/dev/shm" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}

# in_root COMMAND...: runs COMMAND inside the root with a clean environment.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
