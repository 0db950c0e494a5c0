#!/usr/bin/env bash
# Toolpaths kept in step with shape edits, and one Escape per consumer, in
# the real program on a private virtual display (Xvfb, 1920 x 1080), driven
# like a person would, read through the test state file
# (QUARN_TEST_STATE_FILE), whose "toolpaths" lists the toolpath store in cut
# order with each toolpath's shapes:
#  1. "Six Squares" opens with "Profile 1" cutting shapes 1, 2 and 5;
#  2. Ctrl+A and Delete remove every shape one by one, last first: the
#     profile loses its shapes (shape 5, then 2, then 1);
#  3. Ctrl+Z brings the shapes back one at a time, first shape 0 (the
#     profile still has none), then 1 ({1}), 2 ({1, 2}), and after the last
#     one the profile cuts {1, 2, 5} again (restored.png);
#  4. with the toolpath panel open (Toolpaths, New Profile Toolpath) a
#     right click on the canvas opens its menu (menu_over_panel.png); Escape
#     closes the menu and leaves the panel open; a second Escape closes the
#     panel.
# Screenshots are left in OUT_DIR.
#
# usage: toolpath_sync_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"

# The store as "NAME:SHAPE,SHAPE;NAME:..." in cut order.
toolpaths() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    toolpaths = json.load(f).get("toolpaths")
if toolpaths is None:
    sys.exit(1)
print(";".join(t["name"] + ":" + ",".join(str(i) for i in t["shapes"]) for t in toolpaths))
PY
}
toolpaths_are() { [[ $(toolpaths 2>/dev/null) == "$1" ]]; }
expect_toolpaths() {
  retry_for 20 toolpaths_are "$1" || { snapshot failure; fail "$2: expected $1, the store holds $(toolpaths)"; }
}
# How many shapes the active sheet holds.
shape_count() {
  python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["shapes"]))' "$state" 2>/dev/null
}
shape_count_is() { [[ $(shape_count) == "$1" ]]; }
expect_shapes() {
  retry_for 20 shape_count_is "$1" || fail "$2: expected $1 shapes, the state has $(shape_count)"
}
right_column() { state_value project right_column; }

open_project toolpath_sync "$work/Six Squares.quarn-cnc"

# 1. The profile as the file has it.
expect_toolpaths "Profile 1:1,2,5" "opened"
expect_shapes 6 "opened"

# 2. Everything selected and deleted.
hover_over project_canvas
press_key ctrl+a
wait_for_state '"selection":\{"shape":5,' || fail "Ctrl+A selected nothing: $(cat "$state")"
press_key Delete
expect_shapes 0 "after Delete"
expect_toolpaths "Profile 1:" "after Delete"

# 3. One Ctrl+Z brings the whole deletion back, with the profile's shapes.
press_key ctrl+z
expect_shapes 6 "after one undo"
expect_toolpaths "Profile 1:1,2,5" "every shape back"
shot restored

# 4. The toolpath panel, a context menu over it, and two Escapes.
click project_menu_Toolpaths
click "project_menu_item_New Profile Toolpath"
wait_for_value toolpath_settings project right_column ||
  fail "the toolpath panel did not open: the right column shows '$(right_column)'"
click project_canvas 3
wait_for_state '"canvas_menu_item_[^"]*":\{' || fail "the canvas menu did not open: $(cat "$state")"
snapshot menu_over_panel
press_key Escape
wait_for_state_without '"canvas_menu_item_' || fail "Escape left the canvas menu open: $(cat "$state")"
wait_frames 2
[[ $(right_column) == toolpath_settings ]] || fail "the first Escape also closed the panel: '$(right_column)'"
press_key Escape
wait_for_value tabs project right_column || fail "the second Escape left the panel open: '$(right_column)'"
shot panel_closed

echo "toolpath sync test passed: deletions and undos kept Profile 1's shapes right, and Escape closed the menu, then the panel; screenshots in $out"
