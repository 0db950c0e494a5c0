#!/usr/bin/env bash
# The toolpath previews of a CNC project holding a profile ("Frame") and a
# pocket ("Recess"), opened on a private virtual display (Xvfb,
# 1920 x 1080):
#  1. once the background bake is done (test state file:
#     "preview_bake_running" false), the canvas shows the blue toolpath
#     strokes and orange direction arrowheads (previews.png);
#  2. with the bake held back (QUARN_TEST_SLOW_BAKE), the program keeps
#     answering while it runs: a wheel step over the canvas zooms it and
#     the frame counter moves on. The zoom outdates the running bake, so a
#     new one runs for the new view (during_bake.png, where the canvas
#     draws what it has); once it ends the previews show (after_bake.png).
# Screenshots are left in OUT_DIR.
#
# usage: toolpath_previews_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Toolpath Previews.quarn-cnc" "$work/Previews.quarn-cnc"

# How many pixels of the canvas in the PNG are within 40 of "R G B" on
# every channel.
canvas_pixels_like() {
  local box
  box=$(box_of project_canvas) || fail "no canvas in the state"
  python3 - "$session_lib/png_pixels.py" "$1" "$2" $box <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
from png_pixels import read_rows, rgb
rows, bpp = read_rows(sys.argv[2])
want = [int(v) for v in sys.argv[3].split()]
x0, y0, w, h = (int(v) for v in sys.argv[4:8])
count = 0
for y in range(max(y0, 0), min(y0 + h, len(rows))):
    for x in range(max(x0, 0), x0 + w):
        if x * bpp + 3 > len(rows[y]):
            break
        if all(abs(p - q) <= 40 for p, q in zip(rgb(rows, bpp, x, y), want)):
            count += 1
print(count)
PY
}

# Fails unless the snapshot holds toolpath strokes and arrowheads.
expect_previews() {
  local blue orange
  blue=$(canvas_pixels_like "$out/$1.png" "0 128 255") || fail "$1.png could not be read"
  orange=$(canvas_pixels_like "$out/$1.png" "255 153 0") || fail "$1.png could not be read"
  ((blue >= 300)) || fail "$1: only $blue pixels of toolpath blue on the canvas"
  ((orange >= 20)) || fail "$1: only $orange pixels of arrowhead orange on the canvas"
  echo "$1: $blue blue and $orange orange pixels"
}

# 1. The previews after the bake.
open_project previews "$work/Previews.quarn-cnc"
wait_for_state '"preview_bake_running":(true|false)' || fail "the state has no bake flag: $(cat "$state")"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
hover 5 5
wait_for_value false preview_bake_running || fail "the bake did not end: $(cat "$state")"
wait_frames 3
hover 6 6
shot previews
expect_previews previews
stop_program

# 2. A slow bake: the canvas answers while it runs.
QUARN_TEST_SLOW_BAKE=8000 open_project slow "$work/Previews.quarn-cnc"
wait_for_value true preview_bake_running || fail "no bake ran: $(cat "$state")"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
before=$(frame_now)
at=$(centre_of project_canvas) || fail "no canvas rectangle"
hover ${at% *} ${at#* }
xdotool click --window "$window" 4
retry_for 10 state_value_is 1.1 canvas zoom || fail "the wheel step during the bake did not zoom: $(cat "$state")"
after=$(frame_now)
((after > before)) || fail "no frame was drawn during the bake ($before, $after)"
wait_for_value true preview_bake_running || fail "no bake ran for the new view: $(cat "$state")"
hover 5 5
snapshot during_bake
wait_for_value false preview_bake_running || fail "the slow bake did not end: $(cat "$state")"
wait_frames 3
hover 6 6
shot after_bake
expect_previews after_bake

echo "toolpath previews test passed: strokes and arrowheads after the bake; a wheel step was answered while a slow bake ran; screenshots in $out"
