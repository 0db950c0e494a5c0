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
#     at its end, makes every XY rapid at Z 5 or above, and ends with M2.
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
program_timeout=200

# The zenity stand-in: each call's arguments, one a line, then "--", into
# $work/zenity.log; a file chooser is answered with $work/out/program.gcode.
mkdir -p "$work/bin" "$work/out"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.log"
echo -- >>"$work/zenity.log"
case " \$* " in
  *--file-selection*) echo "$work/out/program.gcode" ;;
esac
exit 0
STANDIN
chmod +x "$work/bin/zenity"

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

# 3. The program.
python3 - "$work/out/program.gcode" <<'PY' || fail "the program is not as expected (see $out/program.gcode)"
import re, sys
lines = [l.strip() for l in open(sys.argv[1]) if l.strip() and not l.strip().startswith(("(", ";"))]
words = lambda l: dict((w[0], w[1:]) for w in l.split() if w and w[0].isalpha())
problems = []
if not any(re.match(r"^G21\b", l) or " G21" in l for l in lines):
    problems.append("no G21")
if lines[-1] != "M2":
    problems.append("last line is " + lines[-1])
z = None
first_xy_rapid_seen = False
for l in lines:
    w = words(l)
    if "Z" in w:
        try:
            z = float(w["Z"])
        except ValueError:
            pass
    rapid = l.startswith("G0") or l.startswith("G00")
    if rapid and ("X" in w or "Y" in w):
        if not first_xy_rapid_seen and "G0 Z5.000" not in lines[: lines.index(l)]:
            problems.append("no G0 Z5.000 before the first XY rapid")
        first_xy_rapid_seen = True
        if z is None or z < 5.0:
            problems.append("XY rapid at Z %s: %s" % (z, l))
tail = lines[-6:]
if "G0 Z5.000" not in tail:
    problems.append("no G0 Z5.000 near the end: %s" % tail)
if problems:
    print("\n".join(problems[:10]), file=sys.stderr)
    sys.exit(1)
PY
cp "$work/out/program.gcode" "$out/program.gcode"

stop_program
end_session
