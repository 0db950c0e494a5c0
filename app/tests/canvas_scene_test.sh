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

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tool=$2
out=$3
fixtures=$4

xvfb_pid=""
app_pid=""
work=$(mktemp -d)

stop_app() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
}

cleanup() {
  stop_app
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAIL: $*" >&2
  for f in "$out"/*.err; do
    [[ -s $f ]] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

for cmd in Xvfb xdotool timeout python3; do
  command -v "$cmd" >/dev/null || fail "$cmd is not installed (scripts/setup installs it)"
done

rm -rf "$out"
mkdir -p "$out"

mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
[[ $number =~ ^[0-9]+$ ]] || fail "Xvfb reported no display number"

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
state="$work/state.json"
cp "$fixtures/Canvas Shapes.quarn-cnc" "$work/Shapes.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

# Prints "R G B" of each window point given as "X,Y" arguments, from a PNG
# of the window (8-bit RGB or RGBA, not interlaced, as the tool writes).
pixels_of() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
path, points = sys.argv[1], sys.argv[2:]
data = open(path, "rb").read()
pos, chunks = 8, []
while pos < len(data):
    length, kind = struct.unpack(">I4s", data[pos:pos + 8])
    chunks.append((kind, data[pos + 8:pos + 8 + length]))
    pos += 12 + length
head = dict(chunks)[b"IHDR"]
width, height, depth, colour = struct.unpack(">IIBB", head[:10])
channels = {2: 3, 6: 4}[colour]
raw = zlib.decompress(b"".join(c for k, c in chunks if k == b"IDAT"))
stride = width * channels
rows, prev, i = [], bytearray(stride), 0
for _ in range(height):
    f, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
    i += 1 + stride
    for x in range(stride):
        a = line[x - channels] if x >= channels else 0
        b, c = prev[x], prev[x - channels] if x >= channels else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
for point in points:
    x, y = (int(v) for v in point.split(","))
    print(*rows[y][x * channels:x * channels + 3])
PY
}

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
  rm -rf "$out/config-$theme" "$state"
  mkdir -p "$out/config-$theme"
  printf '{"theme": "%s"}' "$theme" >"$out/config-$theme/settings.json"
  QUARN_DESIGNER_CONFIG_DIR="$out/config-$theme" QUARN_DESIGNER_DATA_DIR="$out/data-$theme" \
    QUARN_TEST_STATE_FILE=$state timeout 120 "$program" "$work/Shapes.quarn-cnc" \
    >"$out/scene_$theme.out" 2>"$out/scene_$theme.err" &
  app_pid=$!
  local found
  found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
  window=${found%%$'\n'*}
  wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
  wait_for_state '"canvas":\{[^}]*"scale"' || fail "no canvas mapping in the state: $(cat "$state")"
  # Move the pointer off the canvas so no hover line crosses the shapes.
  xdotool mousemove --window "$window" 5 5
  wait_frames 3
  "$tool" snapshot "$window" "$out/scene_$theme.png" >/dev/null || fail "no snapshot scene_$theme.png"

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
  stop_app
}

run_theme dark "100 213 240"
run_theme light "12 16 28"

echo "canvas scene test passed: the rectangle's edge has the layer colour and its centre the material colour in both themes; screenshots in $out"
