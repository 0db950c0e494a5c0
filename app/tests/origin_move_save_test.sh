#!/usr/bin/env bash
# A program saved after the reference point changed is the program saved
# before it, moved with the origin, in the real program on a private
# virtual display (zenity replaced by a stand-in that answers each file
# chooser with the path it was last given):
#  1. a 600 x 400 project zeroed at its top left corner, holding one
#     80 x 50 rectangle centred at (150, -100) and a laser line that
#     carries its body as a project file keeps it, opens; Toolpaths ›
#     "Save toolpaths" › "Save…" writes before.gcode;
#  2. Material › "Edit Reference Point", the centre chosen and saved;
#  3. the same save writes after.gcode;
#  4. both programs hold the same blocks, the X and Y words of the second
#     moved by (-300, +200), the rest unchanged.
# Screenshots are left in OUT_DIR.
#
# usage: origin_move_save_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'

# The plate with a laser line around the rectangle, its body stored.
python3 - "$fixtures/Reference Plate.quarn-cnc" "$work/Plate.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
body = ("G0 X110.000 Y-125.000\nM4 S600\nG1 X190.000 Y-125.000 F1200\nG1 X190.000 Y-75.000\n"
        "G1 X110.000 Y-75.000\nG1 X110.000 Y-125.000\nM5\n")
project["toolpaths"] = {"Line 1": {
    "name": "Line 1",
    "params": {"type": "Laser", "operation": "CutThrough", "power": 60.0, "max_power_value": 1000,
               "cut_speed": 1200.0, "travel_speed": 3000.0, "passes": 1, "kerf_compensation": 0.0,
               "air_assist": False, "dynamic_power": True},
    "shape_indices": [0], "gcode": body, "creation_order": 1, "laser_ui_operation": "Line"}}
project["toolpath_visibility"] = {"Line 1": True}
project["toolpath_tool_is_imperial"] = {"Line 1": False}
json.dump(project, open(sys.argv[2], "w"))
PY

mkdir -p "$work/out"
zenity_stand_in "$work/out/before.gcode"

# save_program FILE: Toolpaths › Save toolpaths › Save…, answered with FILE.
save_program() {
  zenity_stand_in "$1"
  rm -f "$work/zenity.log"
  click project_menu_Toolpaths
  wait_for_state '"project_menu_item_Save toolpaths":\{' || fail "the Toolpaths menu did not open: $(cat "$state")"
  click "project_menu_item_Save toolpaths"
  wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog did not open: $(cat "$state")"; }
  click "dialog_button_Save…"
  wait_for_file "$1" || { snapshot failure; fail "no program was written to $1"; }
  retry_for 20 grep -q -- '--title=Success' "$work/zenity.log" ||
    fail "no Success message: $(cat "$work/zenity.log")"
  wait_for_state_without '"dialog_button_Save…":\{' || fail "the dialog stayed open after saving"
}

PATH="$work/bin:$PATH" open_project origin_move_save "$work/Plate.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
wait_for_state '"project_menu_Material":\{' || fail "no Material menu in the bar: $(cat "$state")"

# 1. Before.
save_program "$work/out/before.gcode"

# 2. The centre as the reference point.
save_reference_centre
shot moved

# 3. After.
save_program "$work/out/after.gcode"
cp "$work/out/before.gcode" "$work/out/after.gcode" "$out/"

# 4. Block by block: X and Y moved by (-300, +200) but at the home position
#    (0, 0), every other word the same.
python3 - "$work/out/before.gcode" "$work/out/after.gcode" <<'PY' || fail "the programs differ (see $out)"
import re, sys
def blocks(path):
    out = []
    for line in open(path):
        line = re.sub(r"\([^)]*\)|;.*", "", line).strip()
        words = re.findall(r"([A-Za-z])\s*([-+]?[0-9]*\.?[0-9]+)", line)
        if words:
            out.append([(l.upper(), float(v)) for l, v in words])
    return out
before, after = blocks(sys.argv[1]), blocks(sys.argv[2])
problems = []
if len(before) != len(after):
    problems.append("%d blocks before, %d after" % (len(before), len(after)))
moved = 0
for n, (a, b) in enumerate(zip(before, after)):
    if [l for l, _ in a] != [l for l, _ in b]:
        problems.append("block %d: %s against %s" % (n, a, b))
        continue
    home = all(v == 0 for l, v in a + b if l in "XY") and any(l in "XY" for l, _ in a)
    for (l, v), (_, w) in zip(a, b):
        shift = 0 if home else -300 if l == "X" else 200 if l == "Y" else 0
        moved += shift != 0
        if abs(w - (v + shift)) > 0.0015:
            problems.append("block %d word %s: %s -> %s" % (n, l, v, w))
if moved == 0:
    problems.append("no X or Y word")
if problems:
    print("\n".join(problems[:20]), file=sys.stderr)
    sys.exit(1)
PY

stop_program
echo "origin move: the laser line's program moved by (-300, +200) with the origin"
end_session
