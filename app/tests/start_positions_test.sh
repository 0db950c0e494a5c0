#!/usr/bin/env bash
# The start markers of profile toolpaths on the canvas, in a CNC project
# holding a profile around "Frame" and a pocket in "Recess", opened on a
# private virtual display (Xvfb, 1920 x 1080):
#  1. with "Show Toolpath Start Positions" on, the test state names one
#     marker (the pocket has none) and the canvas shows the green cross
#     there (on.png);
#  2. with the switch off, no marker is named and the same place holds no
#     green (off.png).
# Screenshots are left in OUT_DIR.
#
# usage: start_positions_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Toolpath Previews.quarn-cnc" "$work/Off.quarn-cnc"
sed 's/"show_toolpath_start_positions": false/"show_toolpath_start_positions": true/' \
  "$fixtures/Toolpath Previews.quarn-cnc" >"$work/On.quarn-cnc"
grep -q '"show_toolpath_start_positions": true' "$work/On.quarn-cnc" || fail "the fixture has no start-position switch"

# How many pixels of the rectangle X Y WIDTH HEIGHT in the PNG are within
# 40 of the markers' green on every channel.
green_pixels() {
  python3 - "$session_lib/png_pixels.py" "$1" "$2" "$3" "$4" "$5" <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
from png_pixels import read_rows, rgb
rows, bpp = read_rows(sys.argv[2])
x0, y0, w, h = (int(v) for v in sys.argv[3:7])
count = 0
for y in range(max(y0, 0), min(y0 + h, len(rows))):
    for x in range(max(x0, 0), x0 + w):
        if x * bpp + 3 > len(rows[y]):
            break
        if all(abs(p - q) <= 40 for p, q in zip(rgb(rows, bpp, x, y), (0, 200, 100))):
            count += 1
print(count)
PY
}

# 1. Switch on: one marker, drawn in green.
open_project on "$work/On.quarn-cnc"
wait_for_state '"project_start_marker_0":\{' || fail "no start marker in the state: $(cat "$state")"
grep -qF '"project_start_marker_1":{' "$state" && fail "the pocket got a start marker too: $(cat "$state")"
marker=$(box_of project_start_marker_0) || fail "the marker has no rectangle"
hover 5 5
shot on
green=$(green_pixels "$out/on.png" $marker) || fail "on.png could not be read"
((green >= 12)) || fail "only $green green pixels at the marker ($marker)"
echo "switch on: marker at $marker with $green green pixels"
stop_program

# 2. Switch off: no marker, no green at the same place.
open_project off "$work/Off.quarn-cnc"
wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
hover 5 5
shot off
grep -qF '"project_start_marker_0":{' "$state" && fail "a start marker with the switch off: $(cat "$state")"
green=$(green_pixels "$out/off.png" $marker) || fail "off.png could not be read"
((green == 0)) || fail "$green green pixels at the marker's place with the switch off"

echo "start positions test passed: a green marker with the switch on, none with it off; screenshots in $out"
