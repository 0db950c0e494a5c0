#!/usr/bin/env bash
# The tool database dialog, driven like a person would, on a private virtual
# display (Xvfb, 1920 x 1080) with a private data folder
# (QUARN_DESIGNER_DATA_DIR), control positions taken from the test state
# file (QUARN_TEST_STATE_FILE), once in each theme:
#  1. the fixture project opened and "Tools" > "Tool Library" clicked: the
#     dialog shows its search field, its sections collapsed, and writes no
#     library file;
#  2. "6mm" typed into the search field: the matching sections open and
#     list their rows (search_{theme}.png);
#  3. the first row selected and "Duplicate" clicked: the data folder's
#     tool_library/tools.json holds a tool whose name ends in " (copy)"
#     (duplicated_{theme}.png).
# Screenshots are left in OUT_DIR.
#
# usage: tool_database_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"
shot_frames=2

for theme in dark light; do
  use_private_folders "$out/$theme"
  write_settings "{\"theme\": \"$theme\"}"
  library="$QUARN_DESIGNER_DATA_DIR/tool_library/tools.json"

  open_project "program_$theme" "$work/Bracket.quarn-cnc"
  xdotool windowsize "$window" 1400 900
  wait_frames 2

  # 1. Tools > Tool Library.
  click project_menu_Tools
  click "project_menu_item_Tool Library"
  wait_for_state '"tool_db_search":\{' || fail "the tool database did not open: $(cat "$state")"
  # Sections start collapsed: no row is listed before a search.
  grep -qF '"tool_db_row_0":' "$state" && fail "a row shows in a collapsed section: $(cat "$state")"
  [[ -e $library ]] && fail "opening the library wrote $library"

  # 2. "6mm" into the search field.
  click tool_db_search
  type_text "6mm" 60
  # The search opens the sections that hold a match.
  wait_for_state '"tool_db_row_0":\{' || fail "no tool rows after the search: $(cat "$state")"
  shot "search_$theme"

  # 3. The first row, then Duplicate.
  click tool_db_row_0
  click tool_db_duplicate
  timeout 30 bash -c 'until [[ -s $1 ]] && grep -qE "\"name\": \"[^\"]* \(copy\)\"" "$1"; do sleep 0.1; done' _ "$library" ||
    fail "tools.json has no copy: $(head -c 400 "$library" 2>/dev/null)"
  shot "duplicated_$theme"

  stop_program
done

echo "tool database: opened from the menu, searched and a tool duplicated into tools.json in both themes"
