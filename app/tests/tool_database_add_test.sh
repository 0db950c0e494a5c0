#!/usr/bin/env bash
# The "Add Tool" form of the tool database, driven like a person would, on a
# private virtual display (Xvfb, 1920 x 1080) with a private data folder
# (QUARN_DESIGNER_DATA_DIR), control positions taken from the test state
# file (QUARN_TEST_STATE_FILE):
#  1. the fixture project opened, "Tools" > "Tool Library" and "Add tool"
#     clicked: the form shows its Category / Section picker;
#  2. "Imperial / Ball Nose" picked there, a name and the values typed
#     (form.png);
#  3. "Add" clicked: the data folder's tool_library/tools.json holds the
#     tool in Imperial > Ball Nose, and searching the Imperial tab for it
#     lists it (added.png).
# Screenshots are left in OUT_DIR.
#
# usage: tool_database_add_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"
shot_frames=2

use_private_folders "$out"
write_settings '{"theme": "dark"}'
library="$QUARN_DESIGNER_DATA_DIR/tool_library/tools.json"

open_project program "$work/Bracket.quarn-cnc"
xdotool windowsize "$window" 1400 900
wait_frames 2

# 1. Tools > Tool Library, then "Add tool".
click project_menu_Tools
click "project_menu_item_Tool Library"
wait_for_state '"tool_db_add_tool":\{' || fail "the tool database did not open: $(cat "$state")"
click tool_db_add_tool
wait_for_state '"add_tool_category_combo":\{' || fail "the add-tool form has no section picker: $(cat "$state")"
wait_frames 2

# 2. The section, then the values.
click add_tool_category_combo
wait_for_state '"add_tool_category_combo_item_Imperial / Ball Nose":\{' ||
  fail "the section picker does not list Imperial / Ball Nose: $(cat "$state")"
click "add_tool_category_combo_item_Imperial / Ball Nose"
wait_for_state_without '"add_tool_category_combo_item_' || fail "the section list stayed open"

# Replaces the "0" a field starts with by TEXT.
fill() {
  click "$1"
  wait_frames 2
  tap_keys End
  tap_keys BackSpace 3
  type_text "$2"
}
click add_tool_name
wait_frames 2
type_text "Bowl Cutter"
fill add_tool_diameter 0.25
fill add_tool_feed_rate 60
fill add_tool_step_over 0.05
fill add_tool_step_down 0.05
fill add_tool_plunge_rate 20
fill add_tool_spindle_speed 16000
retry_for 10 state_value_is true controls add_tool_add enabled ||
  { snapshot form_refused; fail "Add stays disabled: $(cat "$state")"; }
shot form

# 3. Add, then find the tool in its section.
click add_tool_add
wait_for_state_without '"add_tool_add":' || fail "the form did not close"
wait_for_file "$library" || fail "no library file was written"
# The library file may be there from before the add: wait for the new tool.
library_has_bowl_cutter() {
  python3 - "$library" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
def find(node, path):
    if isinstance(node, dict):
        if node.get("name") == "Bowl Cutter":
            return path
        for k, v in node.items():
            hit = find(v, path + [k])
            if hit is not None:
                return hit
    elif isinstance(node, list):
        for v in node:
            hit = find(v, path)
            if hit is not None:
                return hit
    return None
path = find(doc, [])
sys.exit(0 if path is not None and "Imperial" in path and "Ball Nose" in path else 1)
PY
}
retry_for 30 library_has_bowl_cutter ||
  fail "tools.json has no Bowl Cutter in Imperial > Ball Nose: $(head -c 600 "$library")"
click tool_db_category_Imperial
click tool_db_search
type_text bowl 60
wait_for_state '"tool_db_row_0":\{' || fail "searching the Imperial tab does not list the new tool: $(cat "$state")"
wait_for_state_without '"tool_db_row_1":' || fail "more than the new tool matches: $(cat "$state")"
shot added
stop_program

echo "tool database: a tool added through the form into Imperial / Ball Nose, saved and listed there"
