#!/usr/bin/env bash
# The toolpaths tab in the real program on a private virtual display (Xvfb),
# driven like a person would and read through the test state file:
#  1. a project with the profiles A, B and C opens; the Toolpaths tab lists
#     them (tab_dark.png);
#  2. row A is dragged by its handle onto row C (dragging.png shows the
#     floating row): the store reads B, C, A;
#  3. Ctrl+S saves; the program reopens the project (light theme) and the
#     order is still B, C, A (tab_light.png);
#  4. the summary button opens the summary dialog (summary.png); "Save as
#     text…", answered by a zenity stand-in first on PATH, writes the text,
#     which must equal the expected summary;
#  5. row B's menu closes on Escape, and its "Duplicate" puts "B copy"
#     right after B (row_menu.png);
#  6. the toolbar's "Pocket" button opens the toolpath settings panel.
# Screenshots are left in OUT_DIR.
#
# usage: toolpaths_tab_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
project="$work/Three Profiles.quarn-cnc"

# Six Squares with its one profile copied to A, B and C.
python3 - "$fixtures/Six Squares.quarn-cnc" "$project" <<'PY'
import copy, json, sys
with open(sys.argv[1]) as f:
    project = json.load(f)
profile = project["toolpaths"]["Profile 1"]
project["toolpaths"] = {}
for order, name in enumerate(["A", "B", "C"], start=1):
    t = copy.deepcopy(profile)
    t["name"] = name
    t["creation_order"] = order
    project["toolpaths"][name] = t
project["toolpath_visibility"] = {}
with open(sys.argv[2], "w") as f:
    json.dump(project, f)
PY

mkdir -p "$work/out"
# What zenity was asked stays beside the screenshots.
on_session_end() { cp "$work/zenity.log" "$out/zenity.log" 2>/dev/null; }
zenity_stand_in "$work/out/toolpath-summary.txt"

# The store's names in cut order, comma-separated.
order() {
  python3 -c 'import json, sys; print(",".join(t["name"] for t in json.load(open(sys.argv[1]))["toolpaths"]))' \
    "$state" 2>/dev/null
}
order_is() { [[ $(order) == "$1" ]]; }
expect_order() {
  retry_for 20 order_is "$1" || { snapshot failure; fail "$2: expected $1, the store holds $(order)"; }
}

# Clicks the second tab of the right column's tab bar.
open_toolpaths_tab() {
  wait_for_state '"right_column_tabs":\{' || fail "no tab bar in the right column"
  local box
  box=$(box_of right_column_tabs) || fail "no tab bar in the right column"
  read -r x y w h <<<"$box"
  click_at $((x + w * 3 / 4)) $((y + h / 2))
  wait_for_state '"toolpath_row_A":\{' || { snapshot failure; fail "the toolpaths tab did not open: $(cat "$state")"; }
}

# Drags the handle of row $1 onto the middle of row $2 in small steps.
drag_row() {
  local from to
  from=$(box_of "toolpath_row_$1") || fail "no row $1"
  to=$(centre_of "toolpath_row_$2") || fail "no row $2"
  read -r fx fy fw fh <<<"$from"
  local sx=$((fx + 11)) sy=$((fy + fh / 2)) tx=${to% *} ty=${to#* }
  hover "$sx" "$sy"
  xdotool mousedown --window "$window" 1
  wait_frames 2
  for step in 1 2 3 4 5 6 7 8; do
    hover $((sx + (tx - sx) * step / 8)) $((sy + (ty - sy) * step / 8))
  done
  wait_frames 2
  [[ -e $out/dragging.png ]] || shot dragging
  xdotool mouseup --window "$window" 1
  wait_frames 2
}

PATH="$work/bin:$PATH" open_project toolpaths_tab "$project"
expect_order "A,B,C" "opened"
open_toolpaths_tab
shot tab_dark

# 2. A dragged onto C; retried when a drag did not take.
dragged() { order_is "B,C,A"; }
for attempt in 1 2 3; do
  drag_row A C
  retry_for 3 dragged && break
done
expect_order "B,C,A" "after dragging A onto C"

# 3. Saved, reopened in the light theme.
hover_over project_canvas
press_key ctrl+s
retry_for 20 python3 -c '
import json, sys
names = list(json.load(open(sys.argv[1]))["toolpaths"])
sys.exit(0 if names == ["B", "C", "A"] else 1)' "$project" || fail "the saved file does not hold B, C, A"
stop_program
write_settings '{"theme": "light"}'
PATH="$work/bin:$PATH" open_project toolpaths_tab_reopened "$project"
expect_order "B,C,A" "after reopening"
open_toolpaths_tab
shot tab_light

# 4. The summary dialog and its text.
click toolpaths_toolbar_summary
wait_for_state '"dialog_button_Save as text…":\{' || { snapshot failure; fail "the summary did not open"; }
shot summary
click "dialog_button_Save as text…"
wait_for_file "$work/out/toolpath-summary.txt" || { snapshot failure; fail "no summary was written"; }
grep -q -- '--filename=toolpath-summary.txt' "$work/zenity.log" || fail "the save dialog proposed: $(cat "$work/zenity.log")"
diff "$fixtures/toolpath-summary-B-C-A.txt" "$work/out/toolpath-summary.txt" >"$out/summary.diff" ||
  fail "the saved summary differs: $(cat "$out/summary.diff")"
click "dialog_button_Close"
wait_for_state_without '"dialog_button_Save as text…":\{' || fail "Close left the summary open"

# 5. Row B's menu: Escape closes it; Duplicate puts "B copy" after B.
open_row_menu() {
  local box
  box=$(box_of toolpath_row_B) || fail "no row B"
  read -r x y w h <<<"$box"
  click_at $((x + w - 30)) $((y + h / 2)) 3
  wait_for_state '"toolpath_menu_Duplicate":\{' || { snapshot failure; fail "row B's menu did not open"; }
}
open_row_menu
shot_frames=2 shot row_menu
press_key Escape
wait_for_state_without '"toolpath_menu_Duplicate":\{' || fail "Escape left the row menu open"
open_row_menu
click toolpath_menu_Duplicate
expect_order "B,B copy,C,A" "after duplicating B"

# 6. The toolbar's Pocket button opens the settings panel.
click toolpaths_toolbar_pocket
wait_for_state '"toolpath_panel_title":\{' || { snapshot failure; fail "the pocket button did not open the panel"; }
shot pocket_panel

stop_program
end_session
echo "toolpaths tab test passed: A dragged onto C gave B, C, A, kept after saving; summary written; screenshots in $out"
