#!/usr/bin/env bash
# The material-removal pane in the real program on a private virtual
# display (Xvfb), with a project (written here) of a 6 mm board holding a
# rectangle cut out right through with two 2 mm tabs, a 40 x 30 mm pocket
# 2 mm deep, and a small model block over the pocket:
#  1. Load -> "Load all toolpaths", then Start plays the job to its end;
#     the pane shows the cut stock (stock.png) and the state file names a
#     loose piece;
#  2. with "Deviation" on, the stock over the model is coloured
#     (deviation.png differs from stock.png there);
#  3. a double-click on the loose piece lifts it: the state file counts one
#     removed piece and names the restore button (lifted.png);
#  4. a click on the restore button puts it back (restored.png).
# Screenshots are left in OUT_DIR.
#
# usage: material_removal_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark", "simulate_layout": {"arrangement": "MaterialOnly", "split": 0.5}}'

python3 - "$fixtures/Two Toolpaths.quarn-cnc" "$work/Cut Out.quarn-cnc" <<'PY'
import base64, json, struct, sys, zlib

project = json.load(open(sys.argv[1]))
project["name"] = "Cut Out"
project["thickness"] = 6.0
shapes = project["drawing"]["shapes"]
# The right rectangle moves clear of the left one.
shapes[1]["geometry"]["Square"]["center_x"] = 50.0
outline, other = project["toolpaths"]["Outline left"], None
for name, toolpath in project["toolpaths"].items():
    if name != "Outline left":
        other = toolpath
outline["params"]["finish_depth"] = 6.0
outline["params"]["tool"]["step_down"] = 3.0
outline["cnc_tabs_enabled"] = True
outline["cnc_tab_thickness"] = 2.0
outline["cnc_tab_count"] = 2
outline["cnc_tab_auto"] = True
other["params"]["profile_type"] = "Pocket"
other["params"]["finish_depth"] = 2.0
other["params"]["tool"]["step_over"] = 1.5

# A 20 x 14 x 3 mm block over the pocket, its top at the stock top, in the
# project file's mesh form: point coordinates and triangle corners as 32-bit
# values split into byte planes, raw-deflated, Base64.
p = [(dx, dy, dz) for dz in (0, 1) for dy in (0, 1) for dx in (0, 1)]
t = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
     (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]
def planes(values):
    raw = [struct.unpack("<I", v)[0] for v in values]
    return bytes((v >> s) & 255 for s in (0, 8, 16, 24) for v in raw)
coords = [struct.pack("<f", c) for q in p for c in q]
corners = [struct.pack("<I", c) for tri in t for c in tri]
packer = zlib.compressobj(6, zlib.DEFLATED, -15)
data = packer.compress(planes(coords) + planes(corners)) + packer.flush()
model = json.loads(json.dumps(shapes[1]))
model["name"] = "Block"
model["geometry"] = {"Model3d": {"model": {
    "name": "Block",
    "mesh": {"encoding": "shuffle-deflate-1", "positions": len(p), "triangles": len(t),
             "data": base64.b64encode(data).decode()},
    "mesh_unit_mm": 1.0,
    "center": [50.0, 5.0],
    "size": [20.0, 14.0, 3.0],
    "sizing": "Free",
    "zero": "StockTop"}}}
shapes.append(model)
json.dump(project, open(sys.argv[2], "w"), indent=2)
PY
[[ -s "$work/Cut Out.quarn-cnc" ]] || fail "the project could not be written"

generation_is() { [[ $(state_value simulator load_generation 2>/dev/null) == "$1" ]]; }
playing_is() { [[ $(state_value simulator playing 2>/dev/null) == "$1" ]]; }
removed_is() { [[ $(state_value simulator removed_pieces 2>/dev/null) == "$1" ]]; }
has_loose_piece() { state_value simulator loose_piece >/dev/null 2>&1; }

open_project material "$work/Cut Out.quarn-cnc"
resize_window 1400 900 5 5
open_simulate_tab
wait_for_state '"simulator_load":\{' || { snapshot failure; fail "no Load button: $(cat "$state")"; }

# 1. Load and play to the end.
menu_open() { grep -q '"simulator_load_all":{' "$state"; }
click_control_until simulator_load menu_open || { snapshot failure; fail "the Load menu did not open"; }
click_control_until simulator_load_all generation_is 1 ||
  retry_for 90 generation_is 1 || { snapshot failure; fail "the load did not finish: $(state_value simulator)"; }
click_control_until simulator_start playing_is true || { snapshot failure; fail "Start did not play: $(state_value simulator)"; }
retry_for 60 playing_is false || { snapshot failure; fail "playback did not end: $(state_value simulator)"; }
retry_for 30 has_loose_piece || { snapshot failure; fail "no loose piece after the job: $(state_value simulator)"; }
removed_is 0 || fail "pieces removed before any double-click: $(state_value simulator)"
shot stock

# 2. Deviation on: the stock over the model changes colour.
pane_box=$(python3 - "$state" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
c = s["controls"]["simulator_load"]
print(int(c["y"] + c["height"]))
PY
) || fail "no toolbar position"
# The switch is at the right end of its cell.
switch_at() {
  read -r sx sy sw sh <<<"$(box_of simulator_switch_Deviation)"
  echo "$((sx + sw - 20)) $((sy + sh / 2))"
}
deviation_shown() {
  snapshot deviation
  changed=$(pixels_changed "$out/stock.png" "$out/deviation.png" 0 "$((pane_box + 60))" 1400 "$((900 - pane_box - 60))")
  ((changed > 200))
}
changed=0
for attempt in 1 2 3; do
  click_at $(switch_at)
  retry_for 15 deviation_shown && break
done
((changed > 200)) || fail "Deviation changed only $changed pixels of the pane"
click_at $(switch_at)
wait_frames 2

# 3. A double-click on the loose piece lifts it.
read -r px py <<<"$(state_value -r simulator loose_piece | python3 -c 'import json,sys; p=json.load(sys.stdin); print(round(p["x"]), round(p["y"]))')"
lift() {
  hover "$px" "$py"
  xdotool click --window "$window" --repeat 2 --delay 60 1
  retry_for 5 removed_is 1
}
lifted=""
for attempt in 1 2 3; do
  if lift; then
    lifted=yes
    break
  fi
done
[[ -n $lifted ]] || { snapshot failure; fail "the double-click at $px,$py lifted nothing: $(state_value simulator)"; }
wait_for_state '"material_restore_pieces":\{' || { snapshot failure; fail "no restore button: $(cat "$state")"; }
shot lifted

# 4. The restore button puts it back.
click_control_until material_restore_pieces removed_is 0 || { snapshot failure; fail "Restore did not bring the piece back"; }
retry_for 10 has_loose_piece || fail "the piece is not back: $(state_value simulator)"
shot restored
stop_program

echo "material removal test passed: played to the end, deviation changed $changed pixels, a piece at $px,$py lifted and restored; screenshots in $out"
