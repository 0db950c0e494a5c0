#!/usr/bin/env bash
# The New Text panel in the real program on a private virtual display,
# driven like a person would, with the controls and the shape names taken
# from the test state file; the project holds one rectangle "Box":
#  1. the toolbar's Text button opens the panel, whose "Create Text" waits
#     for a place and a text (new_text_panel.png);
#  2. a click on the canvas places the text, "Hi" is typed into the content
#     field (new_text_typed.png) and "Create Text" adds "Text 1" and closes
#     the panel (new_text_created.png).
# Screenshots are left in OUT_DIR.
#
# usage: new_text_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

open_project new_text "$work/One Rectangle.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Text":\{' || fail "no Text button in $(cat "$state")"
wait_for_shapes "Box" || fail "the fixture's rectangle is not listed: $(shapes)"

# 1. The panel opens; nothing can be created yet.
click project_tool_Text
wait_for_state '"new_text_create":\{' || fail "the New Text panel did not open: $(cat "$state")"
click new_text_create
wait_frames 3
[[ $(shapes) == "Box" ]] || fail "Create Text without text or place left the shapes '$(shapes)'"
shot new_text_panel

# 2. Place, type, create.
click_at 900 250
wait_frames 3
click new_text_content
wait_frames 2
type_text "Hi" 60
shot new_text_typed
click new_text_create
wait_for_shapes "Box,Text 1" || fail "after Create Text the shapes are '$(shapes)'"
wait_for_state_without '"new_text_create":{' || fail "the New Text panel stayed open"
shot new_text_created

echo "new text panel: 2 steps passed"
