# shellcheck shell=bash disable=SC2034  # sourced: sets variables for its callers
# Sourced by the scripts that drive the real program under X: starting it and finding its
# window. Expects `bin` (the program) and `dir` (a scratch folder) to be set by the caller.

# The title every search looks for: the caption begins with it, quotes included.
window_title='"Pelvanto THE GAME"'

# The sanitizer build keeps the GL driver loaded for the leak check (tests/sanitizer_env.cmake).
preload=(${PELVANTO_PRELOAD:+"LD_PRELOAD=$PELVANTO_PRELOAD"})

# start_program [ARGS...]: starts the program in the background with ARGS, its standard
# error in $dir/stderr.txt; sets pid.
start_program() {
  env "${preload[@]}" "$bin" "$@" 2>"$dir/stderr.txt" &
  pid=$!
}

# Sets wid to the program's visible main window, or to nothing after 20 s. Searched by name
# and visibility, not by pid (a pid search can return a window already destroyed), and again
# until found: a search fails when other tests' windows vanish under it.
wait_for_window() {
  wid=
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name "$window_title" 2>/dev/null | head -1) || true
    [ -n "$wid" ] && return 0
    sleep 0.2
  done
  return 0
}

# cleanup_on_exit NAME: when the script ends, the program it started last is killed and $dir
# removed; fail then says "NAME: MESSAGE", with the program's standard error, and exits 1.
cleanup_on_exit() {
  script_name=$1
  pid=
  trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; fi; rm -rf "$dir"' EXIT
}
fail() {
  echo "$script_name: $*" >&2
  if [ -s "$dir/stderr.txt" ]; then cat "$dir/stderr.txt" >&2; fi
  exit 1
}
