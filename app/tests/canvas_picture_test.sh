#!/usr/bin/env bash
# The canvas keeps a picture of its scene and draws it again only when what
# it shows changed. Driven like a person would on a private virtual display
# (Xvfb), the canvas of four rectangles is photographed at rest and after
# each change; each change must show on the canvas, and undoing it must
# give the resting canvas back pixel for pixel (a picture left over from
# before a change would show the old scene instead):
#  1. frames with nothing changed show the same canvas;
#  2. a click on A selects it (its highlight shows); a click on empty
#     material clears it;
#  3. a middle drag pans the view; a drag back returns it;
#  4. a wheel step zooms in; F fits the view again;
#  5. Delete removes the selected A; Ctrl+Z brings it back;
#  6. File › Import… of 120,000 short crossing lines, whose meshes are made
#     over several frames, each drawn over the kept picture: once they are
#     all in, a middle drag away and back draws the picture whole, and it
#     must be the one drawn up over those frames pixel for pixel.
# Screenshots are left in OUT_DIR.
#
# usage: canvas_picture_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Four Rectangles.quarn-cnc" "$work/Four Rectangles.quarn-cnc"

zoom_is() {
  local got
  got=$(state_value canvas zoom 2>/dev/null) && python3 -c "import sys; sys.exit(0 if abs($got - $1) < 1e-3 else 1)"
}

# A screenshot NAME of the canvas with the pointer off it, a few frames on.
canvas_shot() {
  hover 5 5
  wait_frames 3
  snapshot "$1"
}

# How many canvas pixels differ between screenshots A and B.
canvas_changed() {
  pixels_changed "$out/$1.png" "$out/$2.png" $canvas_box
}
expect_same() {
  local n
  n=$(canvas_changed "$1" "$2") || fail "the screenshots $1 and $2 could not be read"
  ((n == 0)) || fail "$3: $n canvas pixels differ between $1.png and $2.png"
}
expect_changed() {
  local n
  n=$(canvas_changed "$1" "$2") || fail "the screenshots $1 and $2 could not be read"
  ((n > 0)) || fail "$3: the canvas of $2.png is that of $1.png"
}

python3 - "$work/lines.dxf" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("0\nSECTION\n2\nENTITIES\n")
    for i in range(120000):
        x, y = -60 + (i % 400) * 0.3, -40 + (i // 400) * 0.27
        f.write(f"0\nLINE\n8\n0\n10\n{x:.2f}\n20\n{y:.2f}\n11\n{x + 0.9:.2f}\n21\n{y + 0.6 - (i % 3) * 0.5:.2f}\n")
    f.write("0\nENDSEC\n0\nEOF\n")
PY
zenity_stand_in "$work/lines.dxf"

PATH="$work/bin:$PATH" GCODE_CANVAS_PROFILE=1 open_project canvas_picture "$work/Four Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
expect_shape_count 4 "opened"
canvas_box=$(box_of project_canvas) || fail "no canvas rectangle"

# 1. At rest.
canvas_shot rest
canvas_shot rest_again
expect_same rest rest_again "frames with nothing changed"

# 2. Selection on and off.
hover_world -120 0
press_button
expect_selected 0 "a click on A's left edge"
canvas_shot selected
expect_changed rest selected "A selected"
hover_world -70 60
press_button
retry_for 10 nothing_selected || fail "a click on empty material left '$(selected)' selected"
canvas_shot deselected
expect_same rest deselected "the selection cleared"

# 3. A middle drag of 100 px to the left and back.
at=$(world_to_window -70 60) || fail "no canvas mapping"
read -r px py <<<"$at"
hover "$px" "$py"
xdotool mousedown --window "$window" 2
wait_frames 1
hover $((px - 100)) "$py"
xdotool mouseup --window "$window" 2
wait_frames 2
canvas_shot panned
expect_changed rest panned "the middle drag"
hover $((px - 100)) "$py"
xdotool mousedown --window "$window" 2
wait_frames 1
hover "$px" "$py"
xdotool mouseup --window "$window" 2
wait_frames 2
canvas_shot panned_back
expect_same rest panned_back "the middle drag back"

# 4. A wheel step in, then F.
hover "$px" "$py"
xdotool click --window "$window" 4
retry_for 10 zoom_is 1.1 || fail "the wheel step: zoom $(state_value canvas zoom)"
canvas_shot zoomed
expect_changed rest zoomed "the wheel step"
hover "$px" "$py"
press_key f
retry_for 10 zoom_is 1 || fail "F: zoom $(state_value canvas zoom)"
canvas_shot fitted
expect_same rest fitted "F after the wheel step"

# 5. Delete and undo.
hover_world -120 0
press_button
expect_selected 0 "a click on A's left edge before Delete"
press_key Delete
expect_shape_count 3 "Delete"
canvas_shot deleted
expect_changed selected deleted "A deleted"
expect_changed rest deleted "A deleted"
control_key z
expect_shape_count 4 "Ctrl+Z"
hover_world -70 60
press_button
retry_for 10 nothing_selected || fail "a click on empty material after Ctrl+Z left '$(selected)' selected"
canvas_shot restored
expect_same rest restored "Ctrl+Z after Delete"

# 6. An import whose shapes arrive over several frames.
drawn_on_before=$(grep -c "gfx paint: picture drawn on=" "$out/canvas_picture.err")
click project_menu_File
click "project_menu_item_Import…"
retry_for 120 shape_count_is 120004 || fail "the import: $(state_shape_count) shapes"
# The meshes are made after the shapes are in: until two shots a second
# apart show the same canvas.
canvas_shot imported
for _ in $(seq 1 60); do
  nap 1
  canvas_shot imported_next
  (($(canvas_changed imported imported_next) == 0)) && break
  mv "$out/imported_next.png" "$out/imported.png"
done
expect_changed rest imported "the import"
drawn_on=$(($(grep -c "gfx paint: picture drawn on=" "$out/canvas_picture.err") - drawn_on_before))
((drawn_on >= 2)) || fail "the arriving shapes were drawn over the picture in $drawn_on frames"
hover "$px" "$py"
xdotool mousedown --window "$window" 2
wait_frames 1
hover $((px - 100)) "$py"
wait_frames 1
hover "$px" "$py"
xdotool mouseup --window "$window" 2
wait_frames 2
canvas_shot imported_redrawn
expect_same imported imported_redrawn "the picture drawn whole after the import"

echo "canvas picture test passed: selection, pan, zoom and an edit each showed on the canvas, undoing each gave the resting canvas back pixel for pixel, and shapes arriving over $drawn_on frames drawn over the picture gave the picture drawn whole; screenshots in $out"
