#!/usr/bin/env bash
# The soak itself, on a display of its own, through an xdotool that logs every call: a short
# soak must pass with drags out of the window on the left and top really made, and a soak
# in which one xdotool command fails must fail, naming that command.
# Usage: soak_test.sh PELVANTO_BINARY SOAK_SCRIPT   (needs Xvfb, openbox and xdotool)
set -uo pipefail
bin=$(realpath "$1")
soak=$(realpath "$2")
dir=$(mktemp -d /tmp/pelvanto-soaktest-XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "soak_test: $*" >&2; exit 1; }
real=$(command -v xdotool) || fail "no xdotool"

mkdir "$dir/bin"
cat >"$dir/bin/xdotool" <<WRAPPER
#!/usr/bin/env bash
# Every call goes to the log with its status; a call whose command is \$SOAK_FAIL_ON fails.
[ "\$1" = "\${SOAK_FAIL_ON:-}" ] && { echo "failing on purpose" >&2; exit 1; }
"$real" "\$@"
status=\$?
echo "\$status \$*" >>"$dir/calls.log"
exit \$status
WRAPPER
chmod +x "$dir/bin/xdotool"
# Without DISPLAY the soak starts its own server: no other test's window has its title.
soak() { env -u DISPLAY PATH="$dir/bin:$PATH" bash "$soak" "$@" "$bin" >"$dir/out.txt" 2>&1; }

soak 12s || fail "a clean soak failed: $(cat "$dir/out.txt")"
failed_moves=$(grep -E '^[1-9][0-9]* mousemove' "$dir/calls.log")
[ -z "$failed_moves" ] || fail "moves failed: $(head -3 <<<"$failed_moves")"
# A coordinate after "--" below 0: to the left of the window or above it.
out_left_or_top=$(grep -cE '^0 mousemove .* -- (-[0-9]+ |[0-9]+ -)' "$dir/calls.log")
[ "$out_left_or_top" -gt 0 ] || fail "no move went out of the window to the left or top"
echo "soak_test: a 12 s soak passed, with $out_left_or_top moves out to the left or top"

rm -f "$dir/calls.log"
SOAK_FAIL_ON=windowsize soak 30s && fail "a soak whose windowsize failed passed: $(cat "$dir/out.txt")"
grep -q '^soak: xdotool windowsize .* failed: failing on purpose$' "$dir/out.txt" ||
  fail "the failed xdotool command is not named: $(cat "$dir/out.txt")"
echo "soak_test: a soak whose xdotool command failed failed, naming it"
