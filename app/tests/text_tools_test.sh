#!/usr/bin/env bash
# The text tools gallery on a private virtual display, with the fonts
# fontconfig really lists, driven like a person would with the controls
# taken from the test state file:
#  1. clicking the font pill opens its list (font_list.png);
#  2. resting the pointer on the second name for 0.2 s makes it the
#     published preview font (font_hover.png); Escape closes the list and
#     drops the preview;
#  3. with the content field unfocused, Left pressed twice moves the draft's
#     caret from 5 to 3, the field's stored cursor with it, and the caret
#     line two letters to the left (caret_moved.png).
# Screenshots are left in OUT_DIR.
#
# usage: text_tools_test.sh GALLERY X11_WINDOW_TOOL OUT_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

display_size=1280x800
begin_session "$@"
title_pattern='^Text tools gallery'
start_with_state gallery
wait_for_state '"font_selector_pill":\{' || fail "no font pill in $(cat "$state" 2>/dev/null)"
wait_for_value true gallery fonts_ready || fail "the font list never arrived: $(cat "$state")"

gallery_value() { state_value gallery "$@"; }

# 1. The pill opens its list.
shot pill_closed
click font_selector_pill
wait_for_state '"font_selector_row_1":\{' || fail "clicking the pill opened no list: $(cat "$state")"
shot font_list

# 2. A rest of 0.2 s on one name publishes it.
name=$(gallery_value rows | cut -d, -f2)
[[ -n $name ]] || fail "the list shows no second name: $(cat "$state")"
hover_over font_selector_row_1
sleep 0.2
wait_frames 3
state_value_is "$name" gallery preview_font ||
  fail "resting 0.2 s on '$name' published '$(gallery_value preview_font)'"
shot font_hover
press_key Escape
wait_for_value null gallery preview_font || fail "Escape left the preview '$(gallery_value preview_font)'"
wait_for_state_without '"font_selector_row_0":{' || fail "Escape left the list open"

# 3. Left twice with the field unfocused: the caret goes back two letters.
click text_content
hover 700 120
press_button
[[ $(gallery_value caret) == 5 ]] || fail "the draft's caret starts at $(gallery_value caret), not 5"
read -r x0 _ _ _ < <(box_of draft_caret)
press_key Left
press_key Left
wait_for_value 3 gallery caret || fail "after Left twice the caret is $(gallery_value caret)"
[[ $(gallery_value field_cursor) == 3 ]] || fail "the field's cursor is $(gallery_value field_cursor), not 3"
read -r x1 _ _ _ < <(box_of draft_caret)
moved=$((x0 - x1))
# Two letters of "Hello" at 12 units and 6 pixels a unit: "lo" is about
# 60 pixels wide; anything from one narrow letter to the whole word fails.
((moved > 30 && moved < 120)) || fail "the caret line moved $moved pixels (from $x0 to $x1)"
shot caret_moved
echo "text tools: the pill opens, a rested hover previews, Left moves the caret by two letters"
