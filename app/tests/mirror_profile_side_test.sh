#!/usr/bin/env bash
# A mirrored outline cut from outside in the real program on a private
# virtual display, driven like a person would; zenity is replaced by a
# stand-in first on PATH that answers the file chooser with a path in the
# work folder. "One Outline" holds one closed polyline "Part", an L from
# x -60 to 0 drawn counter-clockwise, and "Profile 1", an outside profile of
# it with a 6 mm end mill:
#  1. Control+A selects it, the toolbar's Mirror button opens the panel, the
#     picker's right arrow is chosen with the copy switch off, and Apply
#     mirrors the part in place across x = 0 (mirrored.png);
#  2. the Toolpaths menu's "Save toolpaths" writes the program;
#  3. every point the cutter centre passes below the surface lies outside
#     the mirrored L and at least 3 mm (less 0.01) from it.
# Screenshots are left in OUT_DIR.
#
# usage: mirror_profile_side_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Outline.quarn-cnc" "$work/One Outline.quarn-cnc"

mkdir -p "$work/out"
zenity_stand_in "$work/out/program.gcode"

PATH="$work/bin:$PATH" open_project mirror_profile_side "$work/One Outline.quarn-cnc"
resize_window 1400 900 700 5
wait_for_state '"project_tool_Mirror":\{' || fail "no Mirror button in $(cat "$state")"
wait_for_shapes "Part" || fail "the fixture's outline is not listed: $(shapes)"

# 1. Mirror in place to the right.
select_all_shapes
click project_tool_Mirror
wait_for_state '"mirror_apply":\{' || fail "the Mirror panel did not open: $(cat "$state")"
picker=$(centre_of mirror_direction_picker) || fail "no direction picker in $(cat "$state")"
click_at $((${picker% *} + 63)) "${picker#* }"
wait_frames 2
steps_before=$(state_value undo_steps)
click mirror_apply
wait_for_state_without '"mirror_apply":\{' || fail "the Mirror panel stayed open"
retry_for 20 undo_steps_above "$steps_before" || fail "Apply Mirror changed nothing"
wait_for_shapes "Part" || fail "after Apply Mirror the shapes are '$(shapes)'"
shot mirrored

# 2. Save the program.
click project_menu_Toolpaths
wait_for_state '"project_menu_item_Save toolpaths":\{' || fail "the Toolpaths menu did not open: $(cat "$state")"
click "project_menu_item_Save toolpaths"
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog did not open: $(cat "$state")"; }
click "dialog_button_Save…"
wait_for_file "$work/out/program.gcode" || { snapshot failure; fail "no program was written"; }
cp "$work/out/program.gcode" "$out/program.gcode"

# 3. The cut against the mirrored outline, measured here from the program.
python3 - "$work/out/program.gcode" <<'PY' || fail "the cut is not outside the mirrored part (see $out/program.gcode)"
import math, sys
outline = [(60, -30), (0, -30), (0, -10), (40, -10), (40, 30), (60, 30), (60, -30)]
radius, tolerance = 3.0, 0.01

def distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / (dx * dx + dy * dy)))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)

def inside(p):
    hit = False
    for a, b in zip(outline, outline[1:]):
        if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]):
            hit = not hit
    return hit

points, at, z, motion = [], (0.0, 0.0), 0.0, 0
for line in open(sys.argv[1]):
    line = line.split(";")[0].split("(")[0].strip()
    if not line:
        continue
    words = {}
    for w in line.split():
        try:
            words.setdefault(w[0].upper(), float(w[1:]))
        except ValueError:
            pass
    if "G" in words and words["G"] in (0, 1, 2, 3):
        motion = int(words["G"])
    to = (words.get("X", at[0]), words.get("Y", at[1]))
    nz = words.get("Z", z)
    if z < -1e-6 or nz < -1e-6:
        if motion in (2, 3):
            c = (at[0] + words.get("I", 0.0), at[1] + words.get("J", 0.0))
            r = math.hypot(at[0] - c[0], at[1] - c[1])
            a0 = math.atan2(at[1] - c[1], at[0] - c[0])
            a1 = math.atan2(to[1] - c[1], to[0] - c[0])
            if motion == 2:
                while a1 >= a0: a1 -= 2 * math.pi
            else:
                while a1 <= a0: a1 += 2 * math.pi
            n = max(2, int(abs(a1 - a0) / 0.005))
            for k in range(n + 1):
                t = a0 + (a1 - a0) * k / n
                points.append((c[0] + r * math.cos(t), c[1] + r * math.sin(t)))
        elif motion == 1:
            n = max(1, int(math.hypot(to[0] - at[0], to[1] - at[1]) / 0.25))
            points += [(at[0] + (to[0] - at[0]) * k / n, at[1] + (to[1] - at[1]) * k / n) for k in range(n + 1)]
    at, z = to, nz

if not points:
    sys.exit("the program cuts nothing")
wrong = [p for p in points if inside(p)]
near = min(points, key=lambda p: min(distance(p, a, b) for a, b in zip(outline, outline[1:])))
gap = min(distance(near, a, b) for a, b in zip(outline, outline[1:]))
problems = []
if wrong:
    problems.append("%d of %d cut points inside the part, e.g. %.3f, %.3f" % (len(wrong), len(points), *wrong[0]))
if gap < radius - tolerance:
    problems.append("the cut comes %.3f from the part at %.3f, %.3f" % (gap, *near))
if problems:
    sys.exit("\n".join(problems))
PY

stop_program
end_session
