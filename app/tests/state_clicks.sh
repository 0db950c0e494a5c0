# Sourced by the tests that drive the real program under a virtual display
# through its test state file. The caller sets $state (the file named by
# QUARN_TEST_STATE_FILE), $window (the program's window) and defines fail.
#
# The program draws a frame only when something happens, and the interface
# sees the pointer and its buttons once a frame: a move, a press and a
# release that all land between two frames look like no click at all. So a
# click waits for the control to be listed, moves there and lets a frame see
# the pointer, then holds the button down across a drawn frame.

# Waits up to 30 s for the state file to match the extended regular expression.
wait_for_state() {
  timeout 30 bash -c 'until [[ -s $1 ]] && grep -qE "$2" "$1"; do sleep 0.05; done' _ "$state" "$1"
}

# Waits up to 30 s for the state file to hold no match of the fixed text.
wait_for_state_without() {
  timeout 30 bash -c 'until [[ -s $1 ]] && ! grep -qF "$2" "$1"; do sleep 0.05; done' _ "$state" "$1"
}

frame_now() {
  grep -o '"frame":[0-9]*' "$state" | cut -d: -f2
}

# Waits until the program has drawn N more frames (input wakes it; an idle
# window draws none, so the wait is bounded and never fails by itself).
wait_frames() {
  local from
  from=$(frame_now)
  timeout 5 bash -c 'until f=$(grep -o "\"frame\":[0-9]*" "$1" | cut -d: -f2) && [[ -n $f && $f -ge $(($2 + $3)) ]]; do sleep 0.05; done' \
    _ "$state" "${from:-0}" "$1" || true
}

# The centre of a named control in window coordinates, as "X Y".
centre_of() {
  python3 - "$state" "$1" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    controls = json.load(f)["controls"]
r = controls.get(sys.argv[2])
if r is None:
    sys.exit(1)
print(int(r["x"] + r["width"] / 2), int(r["y"] + r["height"] / 2))
PY
}

# Clicks the named control with the left button.
click() {
  wait_for_state "\"$1\":\\{" || fail "no control named $1 in $(cat "$state" 2>/dev/null)"
  local at
  at=$(centre_of "$1") || fail "no control named $1 in $(cat "$state")"
  xdotool mousemove --window "$window" ${at% *} ${at#* }
  wait_frames 1
  xdotool mousedown --window "$window" 1
  wait_frames 1
  xdotool mouseup --window "$window" 1
  wait_frames 1
}
