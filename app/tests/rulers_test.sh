#!/usr/bin/env bash
# The canvas frame of a 200 x 100 mm project with one vertical guideline at
# x = 30 mm, on a private virtual display (Xvfb, 1920 x 1080), found through
# the test state file:
#  1. both ruler strips show ticks and labels, and the guideline crosses the
#     canvas (rulers_before.png);
#  2. wheel steps over the canvas zoom until the rulers take another step;
#     the strips change (rulers_after.png);
#  3. an SVG drawing dropped on the canvas (XDND, as file managers drop,
#     with the pointer over "project_canvas") becomes one more shape.
# Screenshots are left in OUT_DIR.
#
# usage: rulers_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Ruler Plate.quarn-cnc" "$work/Plate.quarn-cnc"

# The ruler step, in mm, at the frame's scale (pixels a mm): the first of
# the steps at least 45 pixels long.
ruler_step() {
  python3 - "$(state_value canvas scale)" <<'PY'
import sys
scale = float(sys.argv[1])
steps = [10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000]
print(next((s for s in steps if s * scale >= 45), steps[-1]))
PY
}

# How many pixels of the rectangle X Y WIDTH HEIGHT of IMAGE have the
# colour R G B, or with "bright" instead of a colour, all three channels at
# 150 or more: brighter than the ticks, as the anti-aliased white of small
# text is.
count_colour() {
  python3 - "$session_lib" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_rows
rows, bpp = read_rows(sys.argv[2])
x0, y0, w, h = (int(v) for v in sys.argv[3:7])
if sys.argv[7] == "bright":
    match = lambda p: min(p) >= 150
else:
    want = bytes(int(v) for v in sys.argv[7:10])
    match = lambda p: p == want
print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if match(rows[y][x * bpp:x * bpp + 3])))
PY
}

# How many pixels of the column X from Y over HEIGHT pixels differ from the
# pixel 6 to its right, in IMAGE.
column_marks() {
  python3 - "$session_lib" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from png_pixels import read_rows
rows, bpp = read_rows(sys.argv[2])
x, y0, h = (int(v) for v in sys.argv[3:6])
print(sum(1 for y in range(y0, y0 + h) if rows[y][x * bpp:x * bpp + 3] != rows[y][(x + 6) * bpp:(x + 6) * bpp + 3]))
PY
}

open_project rulers "$work/Plate.quarn-cnc"
wait_for_state '"project_canvas":\{' || fail "no canvas control: $(cat "$state")"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
read -r cx cy cw ch <<<"$(box_of project_canvas)" || fail "no canvas rectangle"
# Away from the canvas, so that no cursor cross is drawn over it.
hover 5 5
wait_frames 2

# 1. Ticks (#828282) and labels (white) in both strips; the strips lie
# 25 px above and left of the canvas. The guideline stays on the material.
shot rulers_before
top_ticks=$(count_colour "$out/rulers_before.png" "$cx" $((cy - 25)) "$cw" 25 130 130 130)
top_labels=$(count_colour "$out/rulers_before.png" "$cx" $((cy - 25)) "$cw" 25 bright)
left_ticks=$(count_colour "$out/rulers_before.png" $((cx - 25)) "$cy" 25 "$ch" 130 130 130)
left_labels=$(count_colour "$out/rulers_before.png" $((cx - 25)) "$cy" 25 "$ch" bright)
((top_ticks > 20 && left_ticks > 20)) || fail "ruler ticks: $top_ticks at the top, $left_ticks on the left"
((top_labels > 20 && left_labels > 20)) || fail "ruler labels: $top_labels at the top, $left_labels on the left"
# The guideline at x = 30 mm runs dashed down the material (100 mm high).
guide_x=$(python3 -c "import json; c=json.load(open('$state'))['canvas']; print(round(c['origin_x'] + 30 * c['scale']))")
top_y=$(python3 -c "import json; c=json.load(open('$state'))['canvas']; print(round(c['origin_y'] - 45 * c['scale']))")
height=$(python3 -c "import json; c=json.load(open('$state'))['canvas']; print(round(90 * c['scale']))")
marks=$(column_marks "$out/rulers_before.png" "$guide_x" "$top_y" "$height")
((marks > height / 3)) || fail "the guideline at x $guide_x: only $marks of $height pixels marked"
below=$(python3 -c "import json; c=json.load(open('$state'))['canvas']; print(round(c['origin_y'] + 55 * c['scale']))")
outside=$(column_marks "$out/rulers_before.png" "$guide_x" "$below" 20)
((outside == 0)) || fail "the guideline runs on below the material ($outside pixels)"

# 2. Wheel steps until the ruler takes another step.
first_step=$(ruler_step)
hover $((cx + cw / 2)) $((cy + ch / 2))
for _ in $(seq 1 12); do
  xdotool click --window "$window" 4
  wait_frames 1
  [[ $(ruler_step) != "$first_step" ]] && break
done
second_step=$(ruler_step)
[[ $second_step != "$first_step" ]] || fail "the ruler kept its step of $first_step mm while zooming"
hover 5 5
wait_frames 2
shot rulers_after
changed=$(pixels_changed "$out/rulers_before.png" "$out/rulers_after.png" "$cx" $((cy - 25)) "$cw" 25)
((changed > 50)) || fail "the top ruler did not change with the step ($changed pixels)"

# 3. A drawing dropped on the canvas is imported as one more shape.
before=$(state_value shape_count) || fail "no shape count in $(cat "$state")"
printf '%s' '<svg xmlns="http://www.w3.org/2000/svg" width="10mm" height="10mm" viewBox="0 0 10 10"><rect width="10" height="10"/></svg>' >"$work/Logo.svg"
xdotool mousemove --window "$window" $((cx + cw / 2)) $((cy + ch / 2))
wait_frames 1
"$tool" drop "$window" "file://$work/Logo.svg" || fail "the window did not take the dropped drawing"
wait_for_value $((before + 1)) shape_count ||
  fail "the dropped drawing did not become a shape: $(state_value shapes) ($(state_value shape_count) shapes)"

echo "rulers test passed: rulers with labels and a guideline, the step changed from $first_step to $second_step mm, a dropped drawing imported; screenshots in $out"
