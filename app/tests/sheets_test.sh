#!/usr/bin/env bash
# The sheets of a two-sheet project ("Top" and "Lid") in the real program on
# a private virtual display (Xvfb, 1920 x 1080), driven like a person would,
# with the controls found through the test state file (QUARN_TEST_STATE_FILE):
#  1. the state lists both sheets, "Top" active, and a row for each in the
#     right column's sheets block;
#  2. a click on the second row makes "Lid" the active sheet;
#  3. a double-click on that row opens the rename field; a new name and
#     Return rename the sheet;
#  4. a click on the first row switches back;
#  5. a right click on the canvas opens its menu (canvas_menu.png);
#  6. with "All" on, the other sheet shows beside the active one
#     (all_sheets.png).
# Screenshots are left in OUT_DIR.
#
# usage: sheets_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
tool=$2
out=$3
fixtures=$4

xvfb_pid=""
app_pid=""
work=$(mktemp -d)

cleanup() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
  fi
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
export QUARN_DESIGNER_CONFIG_DIR="$out/config"
export QUARN_DESIGNER_DATA_DIR="$out/data"
state="$work/state.json"
mkdir -p "$out/config"
printf '{"theme": "dark"}' >"$out/config/settings.json"
cp "$fixtures/Two Sheets.quarn-cnc" "$work/Two Sheets.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

# The sheets as the state has them: "NAME,NAME|ACTIVE".
sheets() {
  python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    s = json.load(f).get("sheets")
if s is None:
    sys.exit(1)
print(",".join(s["names"]) + "|" + str(s["active"]))
PY
}

# Waits until the sheets read as expected, or fails with what they are.
expect_sheets() {
  timeout 20 bash -c 'until [[ $(python3 -c "import json,sys; s=json.load(open(sys.argv[1]))[\"sheets\"]; print(\",\".join(s[\"names\"])+\"|\"+str(s[\"active\"]))" "$1" 2>/dev/null) == "$2" ]]; do sleep 0.05; done' _ "$state" "$1" ||
    { "$tool" snapshot "$window" "$out/failure.png" >/dev/null; fail "expected $1: the sheets are $(sheets)"; }
}

rm -f "$state"
QUARN_TEST_STATE_FILE=$state timeout 150 "$program" "$work/Two Sheets.quarn-cnc" >"$out/sheets.out" 2>"$out/sheets.err" &
app_pid=$!
found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
window=${found%%$'\n'*}
wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"

# 1. Both sheets, "Top" active, a row each.
expect_sheets "Top,Lid|0"
wait_for_state '"project_sheet_row_0":\{' || fail "no row for the first sheet: $(cat "$state")"
wait_for_state '"project_sheet_row_1":\{' || fail "no row for the second sheet: $(cat "$state")"
"$tool" snapshot "$window" "$out/sheets_block.png" >/dev/null || fail "no snapshot sheets_block.png"

# 2. A click on the second row switches to it.
click project_sheet_row_1
expect_sheets "Top,Lid|1"

# 3. A double-click on it opens the rename field; type and Return.
at=$(centre_of project_sheet_row_1) || fail "no second row"
xdotool mousemove --window "$window" ${at% *} ${at#* }
wait_frames 1
xdotool click --repeat 2 --delay 60 --window "$window" 1
wait_for_state '"project_sheet_rename":\{' || fail "no rename field after a double-click: $(cat "$state")"
wait_frames 2
# Keys are held across a drawn frame: a press and release between two
# frames would not be seen.
xdotool keydown --window "$window" ctrl+a
wait_frames 1
xdotool keyup --window "$window" ctrl+a
wait_frames 1
xdotool type --window "$window" --delay 40 "Back panel"
wait_frames 1
xdotool keydown --window "$window" Return
wait_frames 1
xdotool keyup --window "$window" Return
wait_frames 1
expect_sheets "Top,Back panel|1"
"$tool" snapshot "$window" "$out/renamed.png" >/dev/null || fail "no snapshot renamed.png"

# 4. A click on the first row switches back.
click project_sheet_row_0
expect_sheets "Top,Back panel|0"

# 5. A right click on the canvas opens its menu.
at=$(centre_of project_canvas) || fail "no canvas rectangle"
xdotool mousemove --window "$window" ${at% *} ${at#* }
wait_frames 1
xdotool mousedown --window "$window" 3
wait_frames 1
xdotool mouseup --window "$window" 3
wait_frames 2
wait_for_state '"canvas_menu_item_Export all vectors":\{' || fail "the canvas menu did not open: $(cat "$state")"
"$tool" snapshot "$window" "$out/canvas_menu.png" >/dev/null || fail "no snapshot canvas_menu.png"
xdotool keydown --window "$window" Escape
wait_frames 1
xdotool keyup --window "$window" Escape
wait_frames 1

# 6. "All" off and on again: the other sheet shows beside this one once F
# has fitted them all into the view.
click project_sheets_all
wait_for_state_without '"sheets_view_label_1"' || fail "the other sheet still shows with All off"
click project_sheets_all
at=$(centre_of project_canvas) || fail "no canvas rectangle"
xdotool mousemove --window "$window" ${at% *} ${at#* }
wait_frames 1
xdotool keydown --window "$window" f
wait_frames 1
xdotool keyup --window "$window" f
wait_frames 2
wait_for_state '"sheets_view_label_1":\{' || fail "no label of the other sheet with All on: $(cat "$state")"
xdotool mousemove --window "$window" 5 5
wait_frames 2
"$tool" snapshot "$window" "$out/all_sheets.png" >/dev/null || fail "no snapshot all_sheets.png"

echo "sheets test passed: two rows, a click switched, a double-click renamed, the canvas menu opened and All showed the other sheet; screenshots in $out"
