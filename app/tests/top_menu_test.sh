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

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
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

PATH="$work/bin:$PATH" open_project program "$work/Bracket.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_File":\{' || fail "no File menu in the bar: $(cat "$state")"
# The bottom bar's switch is clicked by position below: the bar must be laid
# out for the new size first.
wait_for_state '"top_panel":\{"x":0\.0,"y":0\.0,"width":1400\.0' ||
  fail "the window was not laid out 1400 wide: $(cat "$state")"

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
click_at $((reset_x - 24)) "$reset_y"
shot edited

# 2. The File menu.
click project_menu_File
wait_for_state '"project_menu_item_Back to Welcome Screen":\{' || fail "the File menu did not open: $(cat "$state")"
shot file_menu

# 3. Back, answered Cancel.
click "project_menu_item_Back to Welcome Screen"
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
