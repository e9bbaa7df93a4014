# Sourced by the runner's test scripts: the runner under test, a scratch folder to work in and
# the helpers that run it and count failures. Arguments: the runner, then "pictures" when it
# was built with the offscreen renderer ("no-pictures" otherwise).
sim=$(realpath "$1")
pictures=${2:-no-pictures}
# The sanitizer build keeps the GL driver loaded for the leak check (tests/sanitizer_env.cmake).
preload=(${PELVANTO_PRELOAD:+"LD_PRELOAD=$PELVANTO_PRELOAD"})
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect_status NAME STATUS ARGS...: runs the runner, keeps stdout in out, stderr in err.
expect_status() {
  local name=$1 want=$2
  shift 2
  env "${preload[@]}" "$sim" "$@" >out 2>err </dev/null
  local got=$?
  [ "$got" -eq "$want" ] || fail "$name: exit status $got, expected $want ($(head -c 300 err))"
}
