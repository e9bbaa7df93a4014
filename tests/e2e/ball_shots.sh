# shellcheck shell=bash
# Sourced by the end-to-end scripts that follow the one ball of a quiet world in screenshots of
# window $wid (after tools/lib/window.sh); they call the caller's fail.

# Centre of the green ball in the window's client area, as "x y", from a screenshot.
ball() {
  import -window "$wid" -depth 8 "$dir/shot.png"
  local box
  box=$(convert "$dir/shot.png" -fill white -opaque '#00ff00' -fill black +opaque white -format '%@' info:)
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no ball found in the screenshot ($box)"
  local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  [ "$w" -le 40 ] && [ "$h" -le 40 ] || fail "the green area is not one ball ($box)"
  echo "$((x + w / 2)) $((y + h / 2))"
}
near() {  # near X Y WANT_X WANT_Y TOLERANCE
  local dx=$(($1 - $3)) dy=$(($2 - $4))
  [ $((dx * dx + dy * dy)) -le $(($5 * $5)) ]
}

# Waits up to 10 s for the ball to rest on the floor: its centre within 40 pixels of the
# floor and still in three shots a third of a second apart (two alike can be one frame of a
# program that a loaded machine has not let draw).
on_floor() {
  local bx by px=-100 py=-100 still=0
  for _ in $(seq 30); do
    read -r bx by < <(ball)
    if [ "$by" -gt 552 ] && near "$bx" "$by" "$px" "$py" 1; then still=$((still + 1)); else still=0; fi
    if [ "$still" -ge 2 ]; then echo "$bx $by"; return 0; fi
    px=$bx py=$by
    sleep 0.33
  done
  echo "$bx $by"
  return 1
}
