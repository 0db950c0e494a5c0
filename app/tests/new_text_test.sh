#!/usr/bin/env bash
# The New Text panel in the real program on a private virtual display,
# driven like a person would, with the controls and the shape names taken
# from the test state file; the project holds one rectangle "Box":
#  1. the toolbar's Text button opens the panel, whose "Create Text" waits
#     for a place and a text (new_text_panel.png);
#  2. a click on the canvas places the text and "Hi" is typed into the
#     content field (new_text_typed.png);
#  3. resting on another font of the open font list draws the draft in that
#     font (new_text_hover_N.png); Escape closes the list and the draft is
#     drawn in the chosen font again (new_text_hover_ended.png);
#  4. "Create Text" adds "Text 1" and closes the panel
#     (new_text_created.png).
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

# 2. Place and type.
click_at 900 250
wait_frames 3
click new_text_content
wait_frames 2
type_text "Hi" 60
shot new_text_typed

# 3. Resting on another font in the picker draws the draft in it; closing
# the list without a choice draws it in the chosen font again.
click font_selector_pill
wait_for_state '"font_selector_row_0":\{' || fail "the font list did not open: $(cat "$state")"
shot new_text_list_open
text_box="880 150 170 110"  # the draft, left of the list
changed=0
for row in 0 1 2 3; do
  [[ $(state_value controls "font_selector_row_$row") ]] || break
  hover_over "font_selector_row_$row"
  nap 0.4
  shot new_text_hover_$row
  changed=$(pixels_changed "$out/new_text_list_open.png" "$out/new_text_hover_$row.png" $text_box)
  ((changed > 40)) && break
done
((changed > 40)) || fail "no hovered font changed the draft (last: $changed pixels)"
press_key Escape
wait_frames 3
shot new_text_hover_ended
back=$(pixels_changed "$out/new_text_list_open.png" "$out/new_text_hover_ended.png" $text_box)
((back * 10 < changed)) || fail "after the list closed $back pixels still differ from the chosen font (hover: $changed)"

# 4. Create.
scroll_to new_text_create
click new_text_create
wait_for_shapes "Box,Text 1" || fail "after Create Text the shapes are '$(shapes)'"
wait_for_state_without '"new_text_create":{' || fail "the New Text panel stayed open"
shot new_text_created

echo "new text panel: 4 steps passed (the hovered font changed $changed pixels of the draft, $back differ once the list closed)"
