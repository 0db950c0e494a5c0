#!/usr/bin/env bash
# The Draw tab's scene of a project holding a rectangle, a circle and a
# text, opened from the command line on a private virtual display (Xvfb,
# 1920 x 1080), once in each theme. The test state file gives the canvas
# rectangle ("project_canvas") and the world-to-window mapping of the
# frame ("canvas": scale, origin_x, origin_y); from those the rectangle's
# left edge and its centre are found on a screenshot: the edge has the
# layer colour of the theme, the centre the material's colour (the pixel
# beside the rectangle, inside the material, where nothing is drawn).
# Screenshots (scene_dark.png, scene_light.png) are left in OUT_DIR.
#
# usage: canvas_scene_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
cp "$fixtures/Canvas Shapes.quarn-cnc" "$work/Shapes.quarn-cnc"

# The window point of a world point from the frame's mapping, as "X,Y".
window_point() {
  python3 - "$state" "$1" "$2" <<'PY'
import json, sys
canvas = json.load(open(sys.argv[1]))["canvas"]
x = canvas["origin_x"] + float(sys.argv[2]) * canvas["scale"]
y = canvas["origin_y"] - float(sys.argv[3]) * canvas["scale"]
print(f"{int(round(x))},{int(round(y))}")
PY
}

# Fails unless the colour "R G B" is within 6 of the expected one on each
# channel.
expect_colour() {
  python3 -c "import sys; a=[int(v) for v in '$1'.split()]; b=[int(v) for v in '$2'.split()]; sys.exit(0 if all(abs(p-q) <= 6 for p, q in zip(a, b)) else 1)" ||
    fail "$3: colour $1, expected $2"
}

run_theme() {
  local theme=$1 edge_colour=$2
  use_private_folders "$out/$theme"
  write_settings "{\"theme\": \"$theme\"}"
  open_project "scene_$theme" "$work/Shapes.quarn-cnc"
  wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
  # Move the pointer off the canvas so no hover line crosses the shapes.
  hover 5 5
  wait_frames 2
  snapshot "scene_$theme"

  # The rectangle spans x -80..-20, y -20..20 (mm). Its left edge and its
  # inside are sampled at y 10, clear of the centre lines through the
  # world origin.
  local edge centre colours
  edge=$(window_point -80 10)
  centre=$(window_point -50 10)
  colours=$(pixels_of "$out/scene_$theme.png" "$edge" "$centre") || fail "the screenshot could not be read"
  expect_colour "$(sed -n 1p <<<"$colours")" "$edge_colour" "$theme: the rectangle's edge at $edge"
  material=$(pixels_of "$out/scene_$theme.png" "$(window_point -95 45)")
  expect_colour "$(sed -n 2p <<<"$colours")" "$material" "$theme: the rectangle's centre at $centre"
  [[ $(sed -n 2p <<<"$colours") != "$(sed -n 1p <<<"$colours")" ]] || fail "$theme: edge and centre alike"
  stop_program
}

run_theme dark "100 213 240"
run_theme light "12 16 28"

echo "canvas scene test passed: the rectangle's edge has the layer colour and its centre the material colour in both themes; screenshots in $out"
