# shellcheck shell=bash disable=SC2034  # sourced: sets variables for its callers
# Sourced by the scripts that need a built program: the one way they configure and build
# the project's Release tree in build/. Sets pelvanto_root to the project's folder.
pelvanto_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# build_targets TARGET...: configures build/ as Release (once) and builds the targets.
build_targets() {
  cmake -S "$pelvanto_root" -B "$pelvanto_root/build" -DCMAKE_BUILD_TYPE=Release --log-level=WARNING
  cmake --build "$pelvanto_root/build" -j"$(nproc)" --target "$@"
}

# The desktop program in the build tree.
pelvanto_program="$pelvanto_root/build/app/pelvanto"
