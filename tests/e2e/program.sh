# Shared by the end-to-end scripts: start the program under test and find its window.
# Expects `bin` (the program) and `dir` (a scratch folder) to be set by the caller.

# The sanitizer build keeps the GL driver loaded for the leak check (tests/sanitizer_env.cmake).
preload=(${PELVANTO_PRELOAD:+"LD_PRELOAD=$PELVANTO_PRELOAD"})

# Starts the program in the background with the given options, its standard error in
# $dir/stderr.txt; sets pid.
start_program() {
  env "${preload[@]}" "$bin" "$@" 2>"$dir/stderr.txt" &
  pid=$!
}

# Sets wid to the program's visible main window, or to nothing after 20 s. Searched again
# until found: a search fails when other tests' windows vanish under it.
wait_for_window() {
  wid=
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '"Pelvanto THE GAME"' 2>/dev/null | head -1) || true
    [ -n "$wid" ] && return 0
    sleep 0.2
  done
  return 0
}
