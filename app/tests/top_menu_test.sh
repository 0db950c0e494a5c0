#!/usr/bin/env bash
# The project screen's menu bar, driven like a person would, on a private
# virtual display (Xvfb, 1920 x 1080), with the control positions taken from
# the test state file (QUARN_TEST_STATE_FILE) and zenity replaced by a
# stand-in first on PATH that records its arguments and answers from a file:
#  1. the fixture project opened from the command line and edited ("Snap to
#     Grid" switched on), so that leaving it asks about saving (edited.png);
#  2. "File" opened at its control "project_menu_File" (file_menu.png);
#  3. "Back to Welcome Screen" clicked and the question answered Cancel:
#     the screen stays "project", and the stand-in was asked "Save changes
#     before closing?" titled "Unsaved changes";
#  4. the same answered No: the screen is "welcome" (welcome_after_back.png).
# Screenshots are left in OUT_DIR.
#
# usage: top_menu_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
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
printf '{"theme": "dark"}' >"$out/config/settings.json"
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"

# The zenity stand-in: appends its arguments, one a line, to zenity.args and
# answers as $work/answer says: "cancel" leaves with zenity's Cancel status
# (the program asks zenity for 3), "no" writes the extra button's label and
# leaves with the status of a closed dialog (4), as zenity does.
mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.args"
case \$(cat "$work/answer") in
  no) echo No; exit 4 ;;
  *) exit 3 ;;
esac
STANDIN
chmod +x "$work/bin/zenity"
echo cancel >"$work/answer"

# shellcheck source=state_clicks.sh
source "$(dirname "$0")/state_clicks.sh"

shot() {
  wait_frames 1
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

PATH="$work/bin:$PATH" QUARN_TEST_STATE_FILE=$state timeout 120 "$program" "$work/Bracket.quarn-cnc" \
  >"$out/program.out" 2>"$out/program.err" &
app_pid=$!
found=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quarn CNC') || fail "no window appeared"
window=${found%%$'\n'*}
wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_File":\{' || fail "no File menu in the bar: $(cat "$state")"

# 1. An edit: "Snap to Grid" switched on. The switch sits just left of the
# "Reset View" button of the bottom bar.
wait_for_state '"project_reset_view":\{' || fail "no bottom bar: $(cat "$state")"
read -r reset_x reset_y < <(python3 - "$state" <<'PY'
import json, sys
with open(sys.argv[1]) as f:
    r = json.load(f)["controls"]["project_reset_view"]
print(int(r["x"]), int(r["y"] + r["height"] / 2))
PY
)
xdotool mousemove --window "$window" $((reset_x - 24)) "$reset_y"
wait_frames 1
xdotool mousedown --window "$window" 1
wait_frames 1
xdotool mouseup --window "$window" 1
wait_frames 1
shot edited

# 2. The File menu.
click project_menu_File
wait_for_state '"project_menu_item_Back to Welcome Screen":\{' || fail "the File menu did not open: $(cat "$state")"
shot file_menu

# 3. Back, answered Cancel.
click "project_menu_item_Back to Welcome Screen"
wait_for_file() { timeout 30 bash -c 'until [[ -s $1 ]]; do sleep 0.05; done' _ "$1"; }
wait_for_file "$work/zenity.args" || fail "Back asked nothing: the edit left the project unsaved?"
wait_frames 3
grep -qF '"screen":"project"' "$state" || fail "Cancel left the project screen: $(cat "$state")"
grep -qxF -- "--text=Save changes before closing?" "$work/zenity.args" ||
  fail "zenity was asked: $(cat "$work/zenity.args")"
grep -qxF -- "--title=Unsaved changes" "$work/zenity.args" || fail "zenity was asked: $(cat "$work/zenity.args")"
grep -qxF -- "--extra-button=No" "$work/zenity.args" || fail "no No button: $(cat "$work/zenity.args")"

# 4. Back, answered No.
echo no >"$work/answer"
click project_menu_File
wait_for_state '"project_menu_item_Back to Welcome Screen":\{' || fail "the File menu did not open again"
click "project_menu_item_Back to Welcome Screen"
wait_for_state '"screen":"welcome"' || fail "No did not show the welcome screen: $(cat "$state")"
[[ $(grep -cxF -- "--text=Save changes before closing?" "$work/zenity.args") == 2 ]] ||
  fail "the question was not asked twice: $(cat "$work/zenity.args")"
shot welcome_after_back

echo "top menu: File menu opened, Back cancelled and then answered No"
