#!/usr/bin/env bash
# Proves that tools/setup.sh installs everything the build needs: makes a minimal Debian
# root with debootstrap, clones the checked-out commit into it, and there runs setup and the
# configure and build of every configuration the tests use. Nothing is cached between runs,
# so a package that only this machine happens to have cannot hide. On failure it names the
# step, the log's last lines and, where it can tell, the package setup does not install.
# Needs root, debootstrap and git (both installed when missing) and the network to the Debian
# mirror.
# Usage: sudo bash tools/check_clean_build.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib/build.sh"
. "$here/lib/debian_root.sh"
fail() { echo "clean build: FAIL: $*" >&2; exit 1; }
say() { echo "clean build: $*"; }

[ "$(id -u)" -eq 0 ] || fail "cannot make a clean root: needs root for debootstrap and chroot"
# What the check itself needs, on a machine that may have neither (a minimal Debian has no git).
for tool in debootstrap git; do
  command -v "$tool" >/dev/null && continue
  { apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 "$tool"; } >/dev/null 2>&1 ||
    fail "cannot make a clean root: $tool is missing and apt-get could not install it"
done
git -C "$pelvanto_root" rev-parse HEAD >/dev/null 2>&1 || fail "$pelvanto_root is not a git checkout"
commit=$(git -C "$pelvanto_root" rev-parse HEAD)

trap remove_root EXIT
start=$SECONDS
make_root /var/tmp/pelvanto-clean >/dev/null || fail "cannot make a clean root (debootstrap)"
say "minimal root in $((SECONDS - start)) s"
git clone -q --no-hardlinks "$pelvanto_root" "$root/src"
git -C "$root/src" checkout -q --detach "$commit"

# owners FILE...: the packages that own FILEs on this machine and are not in the root.
owners() {
  dpkg -S "$@" 2>/dev/null | awk -F': ' '{ n = split($1, p, ", "); for (i = 1; i <= n; i++) { sub(/:.*/, "", p[i]); print p[i] } }' |
    sort -u | while IFS= read -r package; do
      in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

# cmake_inputs LOG DIR ARGS...: what a configure of the root reported missing (the entries
# after "missing:", the pkg-config modules not found), as this machine's own configure with
# the same ARGS finds them.
cmake_inputs() {
  local log=$1 dir=$2 host entry args=() arg
  shift 2
  host=$(mktemp -d "$root.host-XXXXXX")
  for arg in "$@"; do if [ "$arg" = "$dir" ]; then args+=("$host"); else args+=("$arg"); fi; done
  (cd "$pelvanto_root" && cmake "${args[@]}" >/dev/null 2>&1) || true
  sed -n 's/.*(missing: \([^)]*\)).*/\1/p' "$log" | tr ' ' '\n' | sed '/^$/d' | sort -u | while IFS= read -r entry; do
    sed -n "s|^$entry:[A-Z]*=\(/.*\)|\1|p" "$host/CMakeCache.txt" 2>/dev/null
  done
  rm -rf "$host"
  sed -n "s/.*Package '\([^']*\)', required by .*not found.*/\1/p; s/.*No package '\([^']*\)' found.*/\1/p" "$log" | sort -u | while IFS= read -r module; do
    pkg-config --path "$module" 2>/dev/null || true
  done
}

# compile_inputs LOG: the headers a compile could not open, as found on this machine.
compile_inputs() {
  sed -n 's/.*fatal error: \([^:]*\): No such file or directory.*/\1/p' "$1" | sort -u | while IFS= read -r header; do
    find /usr/include /usr/lib -path "*/$header" -print -quit 2>/dev/null
  done
}

# step NAME COMMAND...: runs COMMAND in the root's checkout, its output in a log; a failure
# names the step, shows the log's end and the packages it can tell are missing.
step() {
  local name=$1 log="$root/tmp/$1.log" t=$SECONDS files=()
  shift
  if in_root bash -c 'cd /src && "$@"' step "$@" >"$log" 2>&1; then
    say "$name in $((SECONDS - t)) s"
    return 0
  fi
  echo "clean build: FAIL: $name: '$*' failed; the last lines of its log:" >&2
  tail -n 25 "$log" | sed 's/^/    /' >&2
  if [ "$1" = cmake ] && [ "$2" = -S ]; then mapfile -t files < <(cmake_inputs "$log" "$5" "${@:2}"); fi
  mapfile -t -O ${#files[@]} files < <(compile_inputs "$log")
  local packages=
  [ ${#files[@]} -eq 0 ] || packages=$(owners "${files[@]}" | tr '\n' ' ')
  [ -z "$packages" ] || echo "clean build: FAIL: $name: needs ${packages% } (installed on this machine, not by tools/setup.sh)" >&2
  exit 1
}

jobs=$(nproc)
step setup bash tools/setup.sh
# The configurations tools/test.sh builds: Release with everything, the fuzzers with clang,
# and below the WebAssembly ones.
step configure cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
step configure-fuzz cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DPELVANTO_FUZZ=ON
step build cmake --build build -j"$jobs"
step build-fuzz cmake --build build-fuzz -j"$jobs"
step run build/tools/pelvanto-sim --ticks 3
# The WebAssembly runner under Debian's node, the web page and its tests' npm packages, as
# tools/test.sh builds and fetches them.
step configure-wasm emcmake cmake -S . -B build-wasm -DCMAKE_BUILD_TYPE=Release
step build-wasm cmake --build build-wasm --target pelvanto-sim -j"$jobs"
step run-wasm node build-wasm/tools/pelvanto-sim.js --ticks 3
step web bash tools/web.sh
# The registry is reached through this machine's network, so with the certificates it trusts.
ca=
for bundle in "${NODE_EXTRA_CA_CERTS:-}" /etc/ssl/certs/ca-certificates.crt; do
  if [ -n "$bundle" ] && [ -f "$bundle" ]; then
    cp "$bundle" "$root/etc/pelvanto-host-ca.crt"
    ca=NODE_EXTRA_CA_CERTS=/etc/pelvanto-host-ca.crt
    break
  fi
done
step web-packages env $ca bash -c "cd tests/web && npm ci --no-audit --no-fund --loglevel=error"
say "commit ${commit:0:12} sets up and builds on a clean $(debian_suite) root in $((SECONDS - start)) s"
