#!/usr/bin/env bash
# Placed 3D models on the canvas of the real program on a private virtual
# display (Xvfb), read through the test state file and screenshots. The
# project (written here) holds one model: two 20 x 20 x 5 mm blocks in one
# mesh, at x -30..-10 and 10..30, y -10..10, with an empty gap between them
# that lies inside the model's box.
#  1. the blocks are drawn shaded from above, the gap (at x 5, off the
#     centre line) shows the material
#     (models.png);
#  2. a click in the gap selects nothing, since the model's search tree
#     finds no surface there; a click on a block selects the model; a click
#     in the gap again clears the selection.
# Screenshots are left in OUT_DIR.
#
# usage: canvas_models_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'

# The project: the fixture rectangle's project with its shape replaced by
# the model. The mesh is stored as the project file keeps meshes: point
# coordinates and triangle corners as 32-bit values, each list split into
# byte planes (lowest bytes first), the two together raw-deflated and
# written as Base64.
python3 - "$fixtures/One Rectangle.quarn-cnc" "$work/Twin Blocks.quarn-cnc" <<'PY'
import base64, json, struct, sys, zlib

def block(x0):
    p = [(x0 + dx, dy, dz) for dz in (0, 1) for dy in (0, 1) for dx in (0, 1)]
    # corners: 0..3 bottom (z 0), 4..7 top (z 1), index = dx + 2 dy + 4 dz
    t = [(0, 2, 1), (1, 2, 3), (4, 5, 6), (5, 7, 6), (0, 1, 4), (1, 5, 4),
         (2, 6, 3), (3, 6, 7), (0, 4, 2), (2, 4, 6), (1, 3, 5), (3, 7, 5)]
    return p, t

points, triangles = [], []
for x0 in (0.0, 2.0):
    p, t = block(x0)
    base = len(points)
    points += p
    triangles += [tuple(base + i for i in tri) for tri in t]

def planes(values):
    raw = [struct.unpack("<I", v)[0] for v in values]
    return bytes((v >> s) & 255 for s in (0, 8, 16, 24) for v in raw)

coords = [struct.pack("<f", c) for p in points for c in p]
corners = [struct.pack("<I", c) for t in triangles for c in t]
packer = zlib.compressobj(6, zlib.DEFLATED, -15)
data = packer.compress(planes(coords) + planes(corners)) + packer.flush()

project = json.load(open(sys.argv[1]))
project["name"] = "Twin Blocks"
# No grid: its lines would cross the points whose colours are compared.
project["show_grid"] = False
shape = project["drawing"]["shapes"][0]
shape["name"] = "Twin Blocks"
shape["geometry"] = {"Model3d": {"model": {
    "name": "Twin Blocks",
    "mesh": {"encoding": "shuffle-deflate-1", "positions": len(points), "triangles": len(triangles),
             "data": base64.b64encode(data).decode()},
    "mesh_unit_mm": 1.0,
    "center": [0.0, 0.0],
    "size": [60.0, 20.0, 5.0],
    "sizing": "Free",
    "zero": "StockTop"}}}
json.dump(project, open(sys.argv[2], "w"), indent=2)
PY
[[ -s "$work/Twin Blocks.quarn-cnc" ]] || fail "the project could not be written"

# Whether colour "R G B" is within 8 of "R G B" on every channel.
near_colour() {
  local -a a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  local i
  for i in 0 1 2; do
    local d=$((a[i] - b[i]))
    ((d < 0)) && d=$((-d))
    ((d <= 8)) || return 1
  done
}

open_project canvas_models "$work/Twin Blocks.quarn-cnc"
resize_window 1400 900 5 5
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
wait_for_value 1 shape_count || fail "the model was not read: shape_count is '$(state_value shape_count)'"

# 1. The top faces, lit from the upper left, at full brightness (they are
# the highest part): the model colour (204, 184, 148) times 0.28 plus the
# diffuse light 0.679, plus a faint highlight. The display mesh is built on
# a worker, so a few frames may pass without the model.
shaded="197 177 143"
block_at=$(world_to_window -20 4)
gap_at=$(world_to_window 5 4)
material_at=$(world_to_window -95 45)
drawn() {
  hover 5 $((RANDOM % 3 + 5))
  snapshot models
  local colours
  colours=$(pixels_of "$out/models.png" "${block_at/ /,}" "${gap_at/ /,}" "${material_at/ /,}") || return 1
  block_colour=$(sed -n 1p <<<"$colours")
  gap_colour=$(sed -n 2p <<<"$colours")
  material_colour=$(sed -n 3p <<<"$colours")
  near_colour "$block_colour" "$shaded"
}
retry_for 30 drawn || fail "the block at $block_at reads '$block_colour', not near '$shaded'"
[[ $gap_colour == "$material_colour" ]] || fail "the gap at $gap_at reads '$gap_colour', not the material '$material_colour'"

# 2. Clicks. The pointer rests over the gap first so that the model's
# search tree is built before the click (until then the canvas counts the
# model as under the pointer).
read -r gx gy <<<"$gap_at"
read -r bx by <<<"$block_at"
hover "$gx" "$gy"
trees_built() {
  local started
  started=$(state_value model_tree_builds_started 2>/dev/null) && ((started > 0)) &&
    state_value_is 0 model_tree_builds_running
}
retry_for 60 trees_built || fail "the model's search tree was not built: $(cat "$state")"
hover $((gx + 1)) "$gy"
press_button
wait_frames 3
[[ -z $(selected) ]] || { snapshot gap_click; fail "a click in the gap selected '$(selected)'"; }
model_selected() { [[ $(selected) == 0 ]]; }
# Clicks window point X Y until CHECK holds, at most three times.
click_until() {
  local tries
  for tries in 1 2 3; do
    click_at "$1" "$2"
    retry_for 3 "$3" && return 0
  done
  return 1
}
click_until "$bx" "$by" model_selected || { snapshot block_click; fail "a click on a block selected '$(selected)', not the model"; }
shot selected
click_until "$gx" "$gy" nothing_selected || { snapshot gap_click; fail "a click in the gap kept '$(selected)' selected"; }

stop_program
echo "canvas models test passed: the blocks are drawn shaded, the gap between them shows the material and takes no click; screenshots in $out"
