#!/usr/bin/env bash
# Saving toolpaths as G-code in the real program on a private virtual
# display, with zenity replaced by a stand-in first on PATH that answers
# every file chooser with a path in the work folder and records what it was
# asked:
#  1. "Six Squares" (millimetres, safe Z 5, "Profile 1") opens; the
#     Toolpaths menu's "Save toolpaths" opens the dialog (dialog.png);
#  2. "Save…" writes the program where the stand-in says and reports
#     "Success"; the dialog closes;
#  3. the program says G21, retracts to Z5.000 before its first XY rapid and
#     at its end, makes every XY rapid at Z 5 or above, and ends with M2;
#  4. an inch copy of the project (safe Z 0.2 in) is written in inches: G20,
#     no G21, retracts to Z0.2000 and every XY rapid at Z 0.2 or above.
# Screenshots are left in OUT_DIR.
#
# usage: save_toolpaths_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"

# The zenity stand-in: each call's arguments, one a line, then "--", into
# $work/zenity.log; a file chooser is answered with $work/out/program.gcode.
mkdir -p "$work/out"
zenity_stand_in "$work/out/program.gcode"

PATH="$work/bin:$PATH" open_project save_toolpaths "$work/Six Squares.quarn-cnc"

# 1. The dialog from the Toolpaths menu.
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar: $(cat "$state")"
click project_menu_Toolpaths
wait_for_state '"project_menu_item_Save toolpaths":\{' || fail "the Toolpaths menu did not open: $(cat "$state")"
click "project_menu_item_Save toolpaths"
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog did not open: $(cat "$state")"; }
shot dialog

# 2. Save.
click "dialog_button_Save…"
wait_for_file "$work/out/program.gcode" || { snapshot failure; fail "no program was written"; }
retry_for 20 grep -q -- '--title=Success' "$work/zenity.log" ||
  fail "no Success message: $(cat "$work/zenity.log")"
grep -q 'Successfully saved 1 file(s) using GRBL 1.1' "$work/zenity.log" ||
  fail "the message was: $(cat "$work/zenity.log")"
wait_for_state_without '"dialog_button_Save…":\{' || fail "the dialog stayed open after saving"
grep -q -- '--filename=Profile 1.gcode' "$work/zenity.log" || fail "the save dialog proposed: $(cat "$work/zenity.log")"

# check_program FILE UNIT_WORD OTHER_UNIT_WORD SAFE_Z_TEXT SAFE_Z
check_program() {
  python3 - "$@" <<'PY'
import re, sys
path, unit, other, safe_text, safe = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
lines = [l.strip() for l in open(path) if l.strip() and not l.strip().startswith(("(", ";"))]
words = lambda l: dict((w[0], w[1:]) for w in l.split() if w and w[0].isalpha())
retract = "G0 Z" + safe_text
problems = []
if not any(unit in l.split() for l in lines):
    problems.append("no " + unit)
if any(other in l.split() for l in lines):
    problems.append("a stray " + other)
if lines[-1] != "M2":
    problems.append("last line is " + lines[-1])
z = None
first = True
for at, l in enumerate(lines):
    w = words(l)
    if "Z" in w:
        try:
            z = float(w["Z"])
        except ValueError:
            pass
    if l.split()[0] in ("G0", "G00") and ("X" in w or "Y" in w):
        if first and retract not in lines[:at]:
            problems.append("no %s before the first XY rapid" % retract)
        first = False
        if z is None or z < safe:
            problems.append("XY rapid at Z %s: %s" % (z, l))
if retract not in lines[-6:]:
    problems.append("no %s near the end: %s" % (retract, lines[-6:]))
if problems:
    print("\n".join(problems[:10]), file=sys.stderr)
    sys.exit(1)
PY
}

# 3. The program.
check_program "$work/out/program.gcode" G21 G20 5.000 5.0 || fail "the program is not as expected (see $out/program.gcode)"
cp "$work/out/program.gcode" "$out/program.gcode"

stop_program

# 4. The inch copy.
python3 - "$work/Six Squares.quarn-cnc" "$work/Six Squares Inch.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["unit"] = "Inch"
project["safe_z"] = 0.2
project["home_z"] = 0.4
json.dump(project, open(sys.argv[2], "w"))
PY
rm -f "$work/out/program.gcode" "$work/zenity.log"
PATH="$work/bin:$PATH" open_project save_inch "$work/Six Squares Inch.quarn-cnc"
wait_for_state '"project_menu_Toolpaths":\{' || fail "inch: no Toolpaths menu in the bar"
click project_menu_Toolpaths
wait_for_state '"project_menu_item_Save toolpaths":\{' || fail "inch: the Toolpaths menu did not open"
click "project_menu_item_Save toolpaths"
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure_inch; fail "inch: the save dialog did not open"; }
click "dialog_button_Save…"
wait_for_file "$work/out/program.gcode" || { snapshot failure_inch; fail "inch: no program was written"; }
cp "$work/out/program.gcode" "$out/program-inch.gcode"
check_program "$work/out/program.gcode" G20 G21 0.2000 0.2 ||
  fail "the inch program is not as expected (see $out/program-inch.gcode)"

stop_program
end_session
