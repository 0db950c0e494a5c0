#!/usr/bin/env bash
# Picking shapes on the canvas of the real program on a private virtual
# display (Xvfb, 1920 x 1080), driven like a person would, read through the
# test state file (QUARN_TEST_STATE_FILE: "canvas_selected_indices",
# "shape_count", "shapes" and the canvas mapping). The project holds four
# 40 x 30 mm rectangles: A at (-100, 0), B at (0, 0), C at (100, 0) and
# D at (100, -60).
#  1. a click on A's left edge selects A; Shift-click on B's edge adds B,
#     Shift-click on A again takes A away; Ctrl-click on C's edge selects
#     C alone;
#  2. a box dragged around C and D selects both, and only them;
#  3. Ctrl+C puts "Quarn shapes: 2" on the CLIPBOARD; Ctrl+V adds two
#     copies, which become the selection; Delete takes them away again;
#  4. with C and D boxed again, a right click opens the canvas menu with
#     "Align" (align_menu.png);
#  5. with A picked, the canvas menu's Cut takes A away and leaves nothing
#     picked; Ctrl+V brings "A copy", not a copy of the shape that moved
#     into A's place;
#  6. with B picked, Delete takes B away and leaves nothing picked: Ctrl+C
#     then copies nothing (the clipboard still names A) and Ctrl+V pastes
#     A's copy again.
# Screenshots are left in OUT_DIR.
#
# usage: canvas_selection_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Four Rectangles.quarn-cnc" "$work/Four Rectangles.quarn-cnc"


# Clicks the world point X Y (mm), with the modifier key MOD held if given.
# The modifier goes through the X test extension: keys sent to one window
# cannot be held.
click_world() {
  hover_world "$1" "$2"
  [[ -n ${3:-} ]] && { xdotool keydown "$3"; wait_frames 1; }
  press_button
  [[ -n ${3:-} ]] && { xdotool keyup "$3"; wait_frames 1; }
}

# Drags a box from world point X1 Y1 to X2 Y2 (mm) in a few steps, each seen
# by a frame.
drag_box() {
  local from to
  from=$(world_to_window "$1" "$2")
  to=$(world_to_window "$3" "$4")
  read -r fx fy <<<"$from"
  read -r tx ty <<<"$to"
  hover "$fx" "$fy"
  xdotool mousedown --window "$window" 1
  wait_frames 1
  local step
  for step in 1 2 3 4; do
    hover $((fx + (tx - fx) * step / 4)) $((fy + (ty - fy) * step / 4))
  done
  xdotool mouseup --window "$window" 1
  wait_frames 2
}

# A Control combination with the pointer over the canvas.
ctrl_key() {
  xdotool keydown ctrl
  wait_frames 1
  xdotool key "$1"
  wait_frames 1
  xdotool keyup ctrl
  wait_frames 2
}

open_project canvas_selection "$work/Four Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
expect_shape_count 4 "opened"

# 1. Clicks on the outlines.
click_world -120 0
expect_selected 0 "a click on A's left edge"
click_world -20 0 shift
expect_selected 0,1 "Shift-click on B's left edge"
click_world -120 5 shift
expect_selected 1 "Shift-click on A again"
click_world 80 0 ctrl
expect_selected 2 "Ctrl-click on C's left edge"
shot clicked

# 2. A box around C and D; B's right edge at x 20 stays outside.
drag_box 60 30 140 -90
expect_selected 2,3 "a box around C and D"
shot boxed

# 3. Copy, paste and delete.
ctrl_key c
text=$("$tool" clipboard "$window") || fail "the clipboard could not be read after Ctrl+C"
[[ $text == "Quarn shapes: 2" ]] || fail "after Ctrl+C the clipboard reads '$text'"
ctrl_key v
expect_shape_count 6 "after Ctrl+V"
expect_selected 4,5 "after Ctrl+V"
[[ $(state_value shapes) == "A,B,C,D,C copy,D copy" ]] || fail "after Ctrl+V the shapes are '$(state_value shapes)'"
shot pasted
press_key Delete
expect_shape_count 4 "after Delete"
[[ $(state_value shapes) == "A,B,C,D" ]] || fail "after Delete the shapes are '$(state_value shapes)'"

# 4. The context menu of two selected shapes.
drag_box 60 30 140 -90
expect_selected 2,3 "the second box around C and D"
at=$(world_to_window 140 -30)
click_at ${at} 3
wait_for_state '"canvas_menu_item_Align":\{' || { snapshot failure; fail "the canvas menu has no Align: $(cat "$state")"; }
shot align_menu
press_key Escape

# Whether no shape is picked now.
nothing_picked() { ! state_value picked >/dev/null 2>&1 && [[ -z $(selected) ]]; }

# 5. Cut from the canvas menu, then paste.
click_world -120 0
expect_selected 0 "a click on A's left edge before Cut"
at=$(world_to_window 140 -30)
click_at ${at} 3
wait_for_state '"canvas_menu_item_Cut":\{' || { snapshot failure; fail "the canvas menu has no Cut: $(cat "$state")"; }
click canvas_menu_item_Cut
expect_shape_count 3 "after Cut"
[[ $(state_value shapes) == "B,C,D" ]] || fail "after Cut the shapes are '$(state_value shapes)'"
retry_for 10 nothing_picked || fail "after Cut a shape is still picked: $(state_value picked) / '$(selected)'"
text=$("$tool" clipboard "$window") || fail "the clipboard could not be read after Cut"
[[ $text == "Quarn shape: A" ]] || fail "after Cut the clipboard reads '$text'"
ctrl_key v
expect_shape_count 4 "Ctrl+V after Cut"
[[ $(state_value shapes) == "B,C,D,A copy" ]] || fail "Ctrl+V after Cut pasted '$(state_value shapes)'"
shot cut_pasted

# 6. Delete, then copy and paste with nothing picked.
click_world -20 0
expect_selected 0 "a click on B's left edge before Delete"
press_key Delete
expect_shape_count 3 "after Delete of B"
retry_for 10 nothing_picked || fail "after Delete a shape is still picked: $(state_value picked) / '$(selected)'"
ctrl_key c
text=$("$tool" clipboard "$window") || fail "the clipboard could not be read after Delete and Ctrl+C"
[[ $text == "Quarn shape: A" ]] || fail "Ctrl+C with nothing picked put '$text' on the clipboard"
ctrl_key v
expect_shape_count 4 "Ctrl+V after Delete"
[[ $(state_value shapes) == "C,D,A copy,A copy (2)" ]] || fail "Ctrl+V after Delete pasted '$(state_value shapes)'"

echo "canvas selection test passed: clicks, Shift and Ctrl clicks, a box, copy, paste, delete and the canvas menu's Cut acted on the selection; screenshots in $out"
