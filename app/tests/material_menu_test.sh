#!/usr/bin/env bash
# The Material and Help menus, driven like a person would, on a private
# virtual display (Xvfb, 1920 x 1080), with the control positions taken from
# the test state file (QUARN_TEST_STATE_FILE):
#  1. the fixture project opened from the command line; "Material" opened at
#     its control "project_menu_Material" and "Edit Material Size" chosen;
#  2. 5080.5 typed as the width: the state reports "dialog_button_Save" as
#     not enabled (material_limit.png shows the message);
#  3. Escape closes the popup; the home position and reference point
#     popups are opened the same way (home_position.png, reference_point.png)
#     and closed by Escape;
#  4. Help › "Show Hotkeys" in the dark theme (hotkeys_dark.png), closed,
#     then View › "App theme" › "Light" and the same window again
#     (hotkeys_light.png).
# Screenshots are left in OUT_DIR.
#
# usage: material_menu_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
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
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 2
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# Whether the named control of the last frame is enabled: "true" or "false".
enabled_of() {
  python3 - "$state" "$1" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    r = json.load(f)["controls"].get(sys.argv[2])
print("missing" if r is None else str(r.get("enabled")).lower())
PY
}

QUARN_TEST_STATE_FILE=$state timeout 150 "$program" "$work/Bracket.quarn-cnc" \
  >"$out/program.out" 2>"$out/program.err" &
app_pid=$!
found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
window=${found%%$'\n'*}
wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_Material":\{' || fail "no Material menu in the bar: $(cat "$state")"

# 1. Material › Edit Material Size.
click project_menu_Material
click "project_menu_item_Edit Material Size"
wait_for_state '"dialog_field_width":\{' || fail "the material popup did not open: $(cat "$state")"
[[ $(enabled_of dialog_button_Save) == true ]] || fail "Save is not enabled for the project's own size"

# 2. The width typed over.
click dialog_field_width
# The old text removed key by key: a select-all can land between frames.
xdotool key --window "$window" End
wait_frames 1
for _ in 1 2 3 4 5 6 7 8; do
  xdotool key --window "$window" BackSpace
  wait_frames 1
done
xdotool type --window "$window" --delay 60 "5080.5"
wait_frames 3
timeout 10 bash -c 'until [[ $(python3 -c "
import json,sys
print(str(json.load(open(sys.argv[1]))[\"controls\"].get(\"dialog_button_Save\",{}).get(\"enabled\")).lower())
" "$1") == false ]]; do sleep 0.1; done' _ "$state" ||
  fail "Save stayed enabled after 5080.5: $(cat "$state")"
shot material_limit

# 3. Escape closes it.
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_field_width"' || fail "Escape left the popup open: $(cat "$state")"

# The home position and reference point popups, each closed by Escape.
click project_menu_Material
click "project_menu_item_Edit Home & Safe Position"
wait_for_state '"dialog_field_plunge_height":\{' || fail "the home position popup did not open: $(cat "$state")"
shot home_position
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_field_plunge_height"' || fail "Escape left the home popup open"
click project_menu_Material
click "project_menu_item_Edit Reference Point"
wait_for_state '"dialog_reference_picker":\{' || fail "the reference point popup did not open: $(cat "$state")"
shot reference_point
xdotool key --window "$window" Escape
wait_for_state_without '"dialog_reference_picker"' || fail "Escape left the reference point popup open"

# 4. The keyboard shortcuts in both themes.
click project_menu_Help
click "project_menu_item_Show Hotkeys"
wait_for_state '"hotkeys_scroll":\{' || fail "the shortcuts window did not open: $(cat "$state")"
shot hotkeys_dark
click dialog_button_Close
wait_for_state_without '"hotkeys_scroll"' || fail "Close left the shortcuts open"

click project_menu_View
click "project_menu_item_App theme"
click project_menu_item_Light
wait_for_state '"theme":"light"' || fail "the theme did not change: $(cat "$state")"
click project_menu_Help
click "project_menu_item_Show Hotkeys"
wait_for_state '"hotkeys_scroll":\{' || fail "the shortcuts window did not open again"
shot hotkeys_light

echo "material menu: 5080.5 disabled Save, Escape closed the popup, shortcuts shown in both themes"
