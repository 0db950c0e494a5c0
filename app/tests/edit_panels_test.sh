#!/usr/bin/env bash
# The text editor, the measure tool's panel and the 3D model editor in the
# real program on a private virtual display, driven like a person would,
# with the controls, shape names and text contents taken from the test
# state file. Three projects, written here from the fixtures:
#  1. one text "Hello": selected, its content field retyped to "World" and
#     "Update Text" clicked, the state lists the text as "World"
#     (text_editor.png, text_updated.png);
#  2. one 30 x 30 mm box: the measure tool's two clicks on the box's upper
#     corners, 30 mm apart on one line, give both points and the
#     Measurements group, which reads "30.000 mm" and "0.0°"
#     (measure_panel.png);
#  3. one small model: selected, its editor shows (model_editor.png).
# Screenshots are left in OUT_DIR.
#
# usage: edit_panels_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"

begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'

python3 - "$fixtures" "$work" <<'PY'
import base64, json, struct, sys, zlib

fixtures, work = sys.argv[1], sys.argv[2]

text = json.load(open(f"{fixtures}/One Tag.quarn-cnc"))
text["name"] = "Greeting"
shape = text["drawing"]["shapes"][0]
shape["name"] = "Greeting"
shape["geometry"]["Text"]["text"] = "Hello"
json.dump(text, open(f"{work}/Greeting.quarn-cnc", "w"), indent=2)

box = json.load(open(f"{fixtures}/One Rectangle.quarn-cnc"))
box["name"] = "Measure Box"
square = box["drawing"]["shapes"][0]["geometry"]["Square"]
square["center_x"], square["center_y"], square["width"], square["height"] = -15, 0, 30, 30
json.dump(box, open(f"{work}/Measure Box.quarn-cnc", "w"), indent=2)

# A 10 x 10 x 2 mm block, stored as the project file keeps meshes: point
# coordinates and triangle corners as 32-bit values, each list split into
# byte planes (lowest bytes first), the two raw-deflated and in Base64.
points = [(dx * 10.0, dy * 10.0, dz * 2.0) for dz in (0, 1) for dy in (0, 1) for dx in (0, 1)]
triangles = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
             (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]

def planes(values):
    raw = [struct.unpack("<I", v)[0] for v in values]
    return bytes((v >> s) & 255 for s in (0, 8, 16, 24) for v in raw)

coords = [struct.pack("<f", c) for p in points for c in p]
corners = [struct.pack("<I", c) for t in triangles for c in t]
packer = zlib.compressobj(6, zlib.DEFLATED, -15)
data = packer.compress(planes(coords) + planes(corners)) + packer.flush()
model = json.load(open(f"{fixtures}/One Rectangle.quarn-cnc"))
model["name"] = "Block"
shape = model["drawing"]["shapes"][0]
shape["name"] = "Block"
shape["geometry"] = {"Model3d": {"model": {
    "name": "Block",
    "mesh": {"encoding": "shuffle-deflate-1", "positions": len(points), "triangles": len(triangles),
             "data": base64.b64encode(data).decode()},
    "mesh_unit_mm": 1.0,
    "center": [0.0, 0.0],
    "size": [10.0, 10.0, 2.0],
    "sizing": "KeepProportions",
    "zero": "StockTop"}}}
json.dump(model, open(f"{work}/Block.quarn-cnc", "w"), indent=2)
PY
for project in Greeting "Measure Box" Block; do
  [[ -s "$work/$project.quarn-cnc" ]] || fail "the project $project could not be written"
done

texts() { state_value shape_texts; }
texts_are() { [[ $(texts 2>/dev/null) == "$1" ]]; }

start_on() {
  stop_program
  open_project "$1" "$work/$2.quarn-cnc"
  resize_window 1400 900 700 5
  wait_for_shapes "$3" || fail "the project's shapes are '$(shapes)', not '$3'"
}

# 1. The text editor: retype the content and update.
start_on text_editor Greeting Greeting
texts_are "Hello" || fail "the state lists the text as '$(texts)', not Hello"
select_all_shapes
wait_for_state '"text_content":\{' || fail "selecting the text showed no editor: $(cat "$state")"
wait_for_state '"text_update":\{' || fail "the editor has no Update Text: $(cat "$state")"
shot text_editor
click text_content
wait_frames 2
press_key End
for _ in 1 2 3 4 5; do
  press_key BackSpace
done
type_text "World" 60
texts_are "Hello" || fail "typing changed the text before Update Text: '$(texts)'"
scroll_to text_update
click text_update
retry_for 30 texts_are "World" || fail "after Update Text the text reads '$(texts)'"
wait_for_state_without '"text_update":{' || fail "the editor stayed open after Update Text"
shot text_updated

# 2. The measure tool between the box's upper corners.
start_on measure "Measure Box" Box
click project_tool_Measure
wait_frames 3
grep -q '"measure_clear"' "$state" && fail "a measurement was shown before any click"
at=$(world_to_window -30 15) || fail "no canvas mapping in $(cat "$state")"
click_at ${at}
at=$(world_to_window 0 15)
click_at ${at}
wait_for_state '"measure_clear":\{' || { snapshot failure; fail "two clicks gave no measurement: $(cat "$state")"; }
xdotool mousemove --window "$window" 700 5
shot measure_panel

# 3. The model editor.
start_on model_editor Block Block
select_all_shapes
wait_for_state '"model_centre_on_sheet":\{' || fail "selecting the model showed no editor: $(cat "$state")"
wait_for_state '"placed_shape_delete":\{' || fail "the model editor has no Delete: $(cat "$state")"
shot model_editor

echo "edit panels: 3 steps passed"
