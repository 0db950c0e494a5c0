#!/usr/bin/env bash
# The left toolbar, driven like a person would, on a private virtual
# display (Xvfb, 1920 x 1080), with the buttons' positions and the right
# column's view taken from the test state file (QUARN_TEST_STATE_FILE):
#  1. the three layouts in both themes, chosen through the settings file the
#     program reads at start: the buttons' rows and columns follow the
#     layout (toolbar_<layout>_<theme>.png);
#  2. a click on project_tool_Square starts a square draft: the right
#     column shows the edit view;
#  3. the pointer resting on project_tool_Trim shows its tooltip beside it
#     (toolbar_trim_tooltip.png; the area below and right of the pointer
#     changes from the shot without the pointer).
# Screenshots are left in OUT_DIR.
#
# usage: toolbar_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tool=$2
out=$3
fixtures=$4

xvfb_pid=""
app_pid=""
work=$(mktemp -d)

stop_program() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
}

cleanup() {
  stop_program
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
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
[[ $number =~ ^[0-9]+$ ]] || fail "Xvfb reported no display number"

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
export QUARN_DESIGNER_CONFIG_DIR="$out/config"
export QUARN_DESIGNER_DATA_DIR="$out/data"
state="$work/state.json"
mkdir -p "$out/config"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 1
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# Starts the program on the fixture with the settings $1 and waits for the
# toolbar in a 1400 x 900 window.
start() {
  printf '%s' "$1" >"$out/config/settings.json"
  rm -f "$state"
  QUARN_TEST_STATE_FILE=$state timeout 120 "$program" "$work/Bracket.quarn-cnc" >"$out/toolbar.out" 2>"$out/toolbar.err" &
  app_pid=$!
  local found
  found=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Quarn CNC') || fail "no window appeared"
  window=${found%%$'\n'*}
  wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
  xdotool windowsize "$window" 1400 900
  xdotool mousemove --window "$window" 700 5
  wait_frames 2
  xdotool mousemove --window "$window" 701 6
  wait_frames 2
  wait_for_state '"project_tool_Square":\{' || fail "no toolbar buttons in $(cat "$state")"
}

# "X Y" of the named control's top left corner.
corner_of() {
  python3 - "$state" "$1" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    r = json.load(f)["controls"].get(sys.argv[2])
if r is None:
    sys.exit(1)
print(round(r["x"]), round(r["y"]))
PY
}

# What the right column shows.
right_column() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    print(json.load(f).get("project", {}).get("right_column", ""))
PY
}

wait_for_right_column() {
  local i
  for ((i = 0; i < 300; i++)); do
    [[ $(right_column 2>/dev/null) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

# Checks where Circle sits against Square, and Node_Edit against
# Transform: "row" beside it, "column" below it.
expect_arrangement() {
  local name=$1 want=$2 a b
  for pair in "Square Circle" "Transform Node_Edit" "Repeat_Grid Repeat_Circular"; do
    a=$(corner_of "project_tool_${pair% *}") || fail "$name: no ${pair% *} in $(cat "$state")"
    b=$(corner_of "project_tool_${pair#* }") || fail "$name: no ${pair#* } in $(cat "$state")"
    if [[ $want == row ]]; then
      [[ ${a#* } == "${b#* }" && ${b% *} -gt ${a% *} ]] || fail "$name: ${pair} at $a and $b, not in one row"
    else
      [[ ${a% *} == "${b% *}" && ${b#* } -gt ${a#* } ]] || fail "$name: ${pair} at $a and $b, not in one column"
    fi
  done
}

# 1. Three layouts, two themes.
for theme in dark light; do
  for layout in horizontal vertical two_columns; do
    case $layout in
      horizontal) flags='"left_toolbar_vertical_icons": false, "left_toolbar_vertical_two_column": false'; want=row ;;
      vertical) flags='"left_toolbar_vertical_icons": true, "left_toolbar_vertical_two_column": false'; want=column ;;
      two_columns) flags='"left_toolbar_vertical_icons": true, "left_toolbar_vertical_two_column": true'; want=row ;;
    esac
    start "{\"theme\": \"$theme\", $flags}"
    grep -qF "\"theme\":\"$theme\"" "$state" || fail "$layout $theme: the state holds $(cat "$state")"
    expect_arrangement "$layout $theme" "$want"
    if [[ $layout == two_columns ]]; then
      a=$(corner_of project_tool_Square)
      c=$(corner_of project_tool_Ellipse)
      [[ ${a% *} == "${c% *}" && ${c#* } -gt ${a#* } ]] || fail "two columns: Ellipse at $c does not start the second row under $a"
    fi
    shot "toolbar_${layout}_${theme}"
    stop_program
  done
done

# 2. and 3. in the dark horizontal layout.
start '{"theme": "dark"}'
wait_for_right_column tabs || fail "before the click the right column shows '$(right_column)'"
click project_tool_Square
wait_for_right_column edit || fail "after the Square button the right column shows '$(right_column)'"

xdotool mousemove --window "$window" 700 450
wait_frames 2
shot toolbar_no_tooltip
at=$(centre_of project_tool_Trim) || fail "no Trim button in $(cat "$state")"
xdotool mousemove --window "$window" ${at% *} ${at#* }
wait_frames 1
xdotool mousemove --window "$window" $((${at% *} + 1)) ${at#* }
wait_frames 2
shot toolbar_trim_tooltip
python3 - "$out/toolbar_no_tooltip.png" "$out/toolbar_trim_tooltip.png" $((${at% *} + 20)) $((${at#* } + 20)) <<'PY' || fail "no tooltip beside the Trim button"
import struct, sys, zlib

def rows(path):
    data = open(path, "rb").read()
    pos, idat = 8, b""
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
    bpp = {2: 3, 6: 4}[colour]
    raw, stride, out, prev, i = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1: line[x] = (line[x] + a) & 255
            elif kind == 2: line[x] = (line[x] + b) & 255
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(bytes(line))
        prev = line
    return out, bpp

before, bpp = rows(sys.argv[1])
after, _ = rows(sys.argv[2])
x0, y0 = int(sys.argv[3]), int(sys.argv[4])
changed = sum(1 for y in range(y0, y0 + 16) for x in range(x0, x0 + 60)
              if before[y][x * bpp:x * bpp + 3] != after[y][x * bpp:x * bpp + 3])
sys.exit(0 if changed > 200 else 1)
PY

echo "toolbar: 3 steps passed"
