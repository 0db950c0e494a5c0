#!/usr/bin/env bash
# A change of the reference point keeps the drawing on the material, driven
# like a person would on a private virtual display (Xvfb, 1920 x 1080), with
# the control positions taken from the test state file
# (QUARN_TEST_STATE_FILE):
#  1. a 600 x 400 project whose origin is the top left corner, holding one
#     80 x 50 rectangle centred at (150, -100), opened from the command line;
#     Ctrl+A selects it and the state gives its world box
#     (before.png);
#  2. Material › "Edit Reference Point", the centre point clicked
#     ("reference_point_Center", reference_centre.png) and Save: the
#     selection is dropped;
#  3. Ctrl+A again: the box has moved by (-300, +200), so that it sits
#     where it sat on the material, whose corners are now (-300, -200) and
#     (300, 200); through the frame's world-to-window mapping it is drawn
#     at the same window pixels as before (after.png);
#  4. Ctrl+Z takes the change back as one step: the box has the
#     coordinates it had before again (undone.png).
# Screenshots are left in OUT_DIR.
#
# usage: reference_point_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Reference Plate.quarn-cnc" "$work/Plate.quarn-cnc"

shot() {
  # The pointer off the canvas, so that no hover line crosses the drawing.
  xdotool mousemove --window "$window" 5 5
  wait_frames 2
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# The selected shape's world box and the same box in window pixels through
# the frame's mapping, as "min_x min_y max_x max_y left top right bottom".
selection_box() {
  python3 - "$state" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
box, canvas = s["selection"], s["canvas"]
left = canvas["origin_x"] + box["min_x"] * canvas["scale"]
right = canvas["origin_x"] + box["max_x"] * canvas["scale"]
top = canvas["origin_y"] - box["max_y"] * canvas["scale"]
bottom = canvas["origin_y"] - box["min_y"] * canvas["scale"]
print(box["min_x"], box["min_y"], box["max_x"], box["max_y"], left, top, right, bottom)
PY
}

# Fails unless each number of $1 is within $3 of the same number of $2.
expect_near() {
  python3 -c '
import sys
got, want, reach = sys.argv[1].split(), sys.argv[2].split(), float(sys.argv[3])
sys.exit(0 if len(got) == len(want) and all(abs(float(a) - float(b)) <= reach for a, b in zip(got, want)) else 1)
' "$1" "$2" "$3" || fail "$4: got $1, expected $2"
}

select_all() {
  xdotool mousemove --window "$window" 5 5
  wait_frames 1
  xdotool key --window "$window" ctrl+a
  wait_for_state '"selection":\{"shape":0,' || fail "Ctrl+A selected nothing: $(cat "$state")"
  wait_frames 2
}

open_project reference_point "$work/Plate.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
wait_for_state '"project_menu_Material":\{' || fail "no Material menu in the bar: $(cat "$state")"

# 1. The rectangle selected with the origin at the top left corner: the
#    material spans x 0..600, y -400..0.
select_all
before=$(selection_box) || fail "no selection box in the state: $(cat "$state")"
read -r -a b <<<"$before"
expect_near "${b[*]:0:4}" "110 -125 190 -75" 0.001 "the box with the origin at the top left"
shot before

# 2. The centre as the reference point, saved.
save_reference_centre
wait_for_state_without '"selection"' || fail "the selection outlived the change: $(cat "$state")"

# 3. The same rectangle in the new coordinates: the material spans
#    x -300..300, y -200..200, and the box lies 110..190 from its left edge
#    and 275..325 above its bottom edge, as before.
select_all
after=$(selection_box) || fail "no selection box in the state: $(cat "$state")"
read -r -a a <<<"$after"
expect_near "${a[*]:0:4}" "-190 75 -110 125" 0.001 "the box with the origin at the centre"
expect_near "$(python3 -c "import sys; v=[float(x) for x in sys.argv[1:]]; print(v[0]+300, v[1]+200, v[2]+300, v[3]+200)" "${a[@]:0:4}")" \
  "$(python3 -c "import sys; v=[float(x) for x in sys.argv[1:]]; print(v[0], v[1]+400, v[2], v[3]+400)" "${b[@]:0:4}")" \
  0.001 "the box measured from the material's bottom left corner"
expect_near "${a[*]:4:4}" "${b[*]:4:4}" 0.5 "the box in window pixels"
shot after

# 4. One undo: the history kept its steps and the change is the newest.
xdotool mousemove --window "$window" 5 5
wait_frames 1
xdotool key --window "$window" ctrl+z
for attempt in $(seq 1 20); do
  select_all
  undone=$(selection_box) || fail "no selection box in the state: $(cat "$state")"
  read -r -a u <<<"$undone"
  python3 -c 'import sys; sys.exit(0 if abs(float(sys.argv[1]) - 110) <= 0.001 else 1)' "${u[0]}" && break
done
expect_near "${u[*]:0:4}" "${b[*]:0:4}" 0.001 "the box after undoing the change"
shot undone

echo "reference point: the rectangle moved from ${b[*]:0:4} to ${a[*]:0:4} and stayed at window pixels ${a[*]:4:4};" \
  "undo took it back to ${u[*]:0:4}"
