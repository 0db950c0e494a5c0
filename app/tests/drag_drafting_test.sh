#!/usr/bin/env bash
# Dragging and drafting on the canvas of the real program on a private
# virtual display (Xvfb), read through the test state file. The project
# holds four 40 x 30 mm rectangles: A at (-100, 0), B at (0, 0), C at
# (100, 0) and D at (100, -60), on a 300 x 200 mm sheet.
#  1. A is selected and dragged with Shift held up and right until its left
#     edge comes within a few pixels of B's: it ends with B's left edge
#     (x -20); Ctrl+Z puts it back (x -120) with one step;
#  2. the rectangle tool's draft is sized by a drag on the empty canvas
#     from (-140, -60) to (-100, -90) (rectangle_draft.png); its form's
#     save adds "Square 5", whose box is that drag's;
#  3. the arc tool takes a start and an end click and shows its preview
#     bulging towards the pointer (arc_ghost.png);
#  4. the polyline tool takes two clicks and shows the dashed segment to
#     the pointer (polyline_ghost.png); Escape adds "Polyline 1";
#  5. with A picked, the circle tool leaves nothing picked, so a drag from
#     (60, 60) to (75, 60) sizes its draft (circle_draft.png) and the
#     form's save adds "Circle 1" of radius 15 there, A unchanged.
# Screenshots are left in OUT_DIR.
#
# usage: drag_drafting_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Four Rectangles.quarn-cnc" "$work/Four Rectangles.quarn-cnc"

click_world() {
  hover_world "$1" "$2"
  press_button
}
selected_left() { state_value -r picked min_x 2>/dev/null; }

open_project drag_drafting "$work/Four Rectangles.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
wait_for_value 4 shape_count || fail "the project did not open with four shapes: $(cat "$state")"

# 1. Select A (retried until the click is seen), then Shift-drag it.
for attempt in 1 2 3; do
  click_world -120 0
  wait_for_value 0 canvas_selected_indices && break
done
state_value_is 0 canvas_selected_indices || fail "a click on A's left edge did not select it: $(cat "$state")"
[[ $(selected_left) == -120 ]] || fail "A's left edge is at '$(selected_left)', not -120"
steps_before=$(state_value undo_steps)
for attempt in 1 2 3; do
  drag_world -120 0 -22 45 shift
  [[ $(selected_left) != -120 ]] && break
done
wait_for_value -20 -r picked min_x || { snapshot failure; fail "after the Shift drag A's left edge is at '$(selected_left)', not B's -20"; }
steps_after=$(state_value undo_steps)
(( steps_after == steps_before + 1 )) || fail "the drag left $((steps_after - steps_before)) undo steps, not one"
shot aligned

xdotool keydown ctrl
wait_frames 1
xdotool key z
wait_frames 1
xdotool keyup ctrl
wait_for_value -120 -r picked min_x || { snapshot failure; fail "Ctrl+Z left A's left edge at '$(selected_left)'"; }
shot undone

# 2. The rectangle draft sized by a drag on the empty canvas.
click project_tool_Square
wait_frames 2
drag_world -140 -60 -100 -90
[[ $(state_value shape_count) == 4 ]] || fail "sizing the draft changed the shapes: $(state_value shapes)"
shot rectangle_draft
click shape_form_save
wait_for_value 5 shape_count || fail "saving the sized draft left the shapes '$(state_value shapes)'"
[[ $(state_value shapes) == "A,B,C,D,Square 5" ]] || fail "after saving the draft the shapes are '$(state_value shapes)'"
# Its size, read from its box once a click on its left edge picks it.
for attempt in 1 2 3; do
  click_world -140 -75
  wait_for_value 4 picked shape && break
done
box=$(state_value -r picked min_x),$(state_value -r picked min_y),$(state_value -r picked max_x),$(state_value -r picked max_y)
[[ $box == "-140,-90,-100,-60" ]] || fail "the new rectangle's box is '$box', not -140,-90,-100,-60"

# 3. An arc: start, end, and the preview under the pointer.
click project_tool_Arc
wait_frames 2
click_world -140 60
click_world -60 60
hover_world -100 85
hover_world -100 80
shot arc_ghost
[[ $(state_value shape_count) == 5 ]] || fail "two arc clicks added a shape: $(state_value shapes)"
press_key Escape

# 4. A polyline: two clicks, then the dashed segment to the pointer.
click project_tool_Polyline
wait_frames 2
click_world -140 -40
click_world -100 -40
hover_world -90 -70
hover_world -90 -75
shot polyline_ghost
# Escape ends the draft and adds its two vertices as a polyline.
press_key Escape
wait_for_value 6 shape_count || fail "Escape after two polyline clicks left the shapes '$(state_value shapes)'"
[[ $(state_value shapes) == "A,B,C,D,Square 5,Polyline 1" ]] || fail "the shapes are '$(state_value shapes)'"

# 5. The circle tool while A is picked.
for attempt in 1 2 3; do
  click_world -120 0
  wait_for_value 0 canvas_selected_indices && break
done
state_value_is 0 canvas_selected_indices || fail "a click on A's left edge did not select it again: $(cat "$state")"
click project_tool_Circle
wait_frames 2
! state_value picked >/dev/null 2>&1 || fail "the Circle button left shape $(state_value picked shape) picked"
drag_world 60 60 75 60
shot circle_draft
[[ $(state_value shape_count) == 6 ]] || fail "sizing the circle draft changed the shapes: $(state_value shapes)"
click shape_form_save
wait_for_value 7 shape_count || { snapshot failure; fail "saving the circle draft left the shapes '$(state_value shapes)'"; }
[[ $(state_value shapes) == "A,B,C,D,Square 5,Polyline 1,Circle 1" ]] || fail "after saving the circle the shapes are '$(state_value shapes)'"
for attempt in 1 2 3; do
  click_world 45 60
  wait_for_value 6 picked shape && break
done
box=$(state_value -r picked min_x),$(state_value -r picked min_y),$(state_value -r picked max_x),$(state_value -r picked max_y)
[[ $box == "45,45,75,75" ]] || fail "the new circle's box is '$box', not 45,45,75,75"
for attempt in 1 2 3; do
  click_world -120 0
  wait_for_value 0 picked shape && break
done
box=$(state_value -r picked min_x),$(state_value -r picked min_y),$(state_value -r picked max_x),$(state_value -r picked max_y)
[[ $box == "-120,-15,-80,15" ]] || fail "A's box is '$box' after the circle, not -120,-15,-80,15"

echo "drag and drafting test passed: a Shift drag aligned A with B and Ctrl+Z undid it in one step; a dragged rectangle draft became Square 5; two polyline clicks made Polyline 1; a circle dragged while A was picked became Circle 1; the draft screenshots are in $out"
