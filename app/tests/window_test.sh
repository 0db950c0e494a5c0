#!/usr/bin/env bash
# Window test on a private virtual display (Xvfb, 1920 x 1080):
#  1. the real program opens a window titled "Quarn CNC" of 1152 x 756
#     (60% x 70% of the screen) whose icon (_NET_WM_ICON) is the 512 x 512
#     rasterised program icon with its 48-pixel transparent margin, creates
#     its directories, and exits with status 0 when the window is asked to
#     close (WM_DELETE_WINDOW);
#  2. a SIGTERM also ends it cleanly with status 0;
#  3. so does a SIGTERM during start-up, before any window exists (start-up
#     is held there by QUARN_TEST_STARTUP_DELAY_MS, which the program
#     announces on standard error);
#  4. without any display it fails to start, says why on standard error and
#     exits with a failure status;
#  5. a project file named on the command line, relative to the current
#     folder, is opened in the first frame: the title names it;
#  6. a project file that does not open is reported through zenity (a
#     stand-in first on PATH that records its arguments) with markup off and
#     the text as one argument;
#  7. when zenity fails to start, the error is shown in the window instead,
#     and closing the window still ends the program cleanly;
#  8. a SIGTERM while a zenity dialog is open ends both, with status 0;
#  9. a project file dropped on the window (XDND, as file managers drop) is
#     opened; a dropped file of another kind is left alone; a project named
#     by another machine's address is refused through zenity, and one whose
#     address holds an escaped NUL before another extension is not opened;
# 10. through the test state hook (QUARN_TEST_STATE_FILE): started without a
#     project the program shows the welcome screen titled "Quarn CNC" in the
#     saved dark theme; started with "My Part.quarn-cnc" it shows the project
#     screen titled "Quarn CNC — My Part" from its first frame; a saved
#     light theme ({"light": null} as the settings file may hold it) is
#     used; neither theme paints a blank window; and the in-window error
#     dialog lists its OK button's rectangle by name, and a click on it
#     closes the dialog.
# Snapshots are left in OUT_DIR: window.png, icon.png (the icon as read
# back), opened.png, dark.png, light.png.
#
# usage: window_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR [FIXTURE_DIR]
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
require_commands pgrep
# Keep the program's files inside the build folder.
use_private_folders
program_timeout=60
title_pattern='^Quarn CNC$'

# The zenity stand-in that never closes by itself, if it outlived a failure.
on_session_end() {
  if [[ -s $work/zenity.pid ]]; then kill "$(cat "$work/zenity.pid")" 2>/dev/null; fi
}

# Asks the window to close, as a window manager's close button does.
close_window() {
  "$tool" close "$window" || fail "could not send the close request"
}

# A zenity stand-in in $work/binNAME that writes its arguments one a line
# to $work/zenityNAME.args and then runs COMMAND: "exit 1" is what zenity
# gives when it cannot start.
make_zenity() {
  mkdir -p "$work/bin$1"
  printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >"%s"\n%s\n' "$work/zenity$1.args" "$2" \
    >"$work/bin$1/zenity"
  chmod +x "$work/bin$1/zenity"
}

# Waits for the program to end and checks that it ended with status 0.
expect_clean_exit() {
  local name=$1 status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 124 ]] && fail "$name: the program did not exit after the close request"
  [[ $status -eq 0 ]] || fail "$name: the program exited with status $status"
}

# 1. Size, snapshot and a close request like a window manager's close button.
start_program close_request
geometry=$(xdotool getwindowgeometry --shell "$window") || fail "the window's size could not be read"
eval "$geometry"
[[ "${WIDTH:-}x${HEIGHT:-}" == "1152x756" ]] || fail "window is ${WIDTH:-?}x${HEIGHT:-?}, expected 1152x756"
"$tool" snapshot "$window" "$out/window.png" >/dev/null || fail "no snapshot of the window"
# The icon is drawn after the first frame and set when it is ready.
icon_is_set() { icon=$("$tool" icon "$window" "$out/icon.png" 2>/dev/null) && [[ $icon == "512x512 48" ]]; }
retry_for 30 icon_is_set ||
  fail "the window icon is \"${icon:-unreadable}\", expected \"512x512 48\" (size, margin)"
for dir in config data/post_processors data/tool_library data/vector_library; do
  [[ -d "$out/$dir" ]] || fail "the directory $dir was not created"
done
close_window
expect_clean_exit close_request

# 2. SIGTERM sent to the program itself (its pid as the window reports it).
start_program sigterm
pid=$(xdotool getwindowpid "$window") || fail "the window does not report its process"
kill -TERM "$pid"
expect_clean_exit sigterm

# 3. SIGTERM while start-up is held, before the directories and the window.
# The program's standard error goes through a pipe, to wait for the line
# that says start-up is held; the signal goes to the program itself.
rm -rf "$out/config" "$out/data"
mkfifo "$work/startup.err"
QUARN_TEST_STARTUP_DELAY_MS=60000 timeout 90 "$program" >"$out/startup_sigterm.out" 2>"$work/startup.err" &
app_pid=$!
exec 4<"$work/startup.err"
read -r -t 30 -u 4 line || fail "startup_sigterm: the program did not say that start-up is held"
[[ $line == *QUARN_TEST_STARTUP_DELAY_MS* ]] || fail "startup_sigterm: unexpected first line: $line"
pid=$(pgrep -P "$app_pid") || fail "startup_sigterm: the program's process was not found"
kill -TERM "$pid"
cat <&4 >"$out/startup_sigterm.err" &
copy_pid=$!
exec 4<&-
expect_clean_exit startup_sigterm
wait "$copy_pid"
[[ ! -s $out/startup_sigterm.err ]] || fail "startup_sigterm: the program wrote: $(cat "$out/startup_sigterm.err")"
[[ ! -e $out/config ]] || fail "startup_sigterm: the program went on with start-up after the signal"

# 4. No display at all.
status=0
env -u DISPLAY timeout 30 "$program" >"$out/no_display.out" 2>"$out/no_display.err" || status=$?
[[ $status -ne 0 && $status -ne 124 ]] || fail "without a display the program exited with status $status"
grep -q "Quarn CNC: " "$out/no_display.err" || fail "without a display the program gave no error message"

# 5. A project named on the command line, relative to the current folder.
mkdir -p "$work/projects"
cp "$fixtures/Sample Part.quarn-cnc" "$work/projects/"
printf 'not a project' >"$work/projects/Broken.quarn-cnc"
run_dir="$work/projects" title_pattern='^Quarn CNC — Sample Part$' start_program opened "Sample Part.quarn-cnc"
"$tool" snapshot "$window" "$out/opened.png" >/dev/null || fail "no snapshot of the opened project"
close_window
expect_clean_exit opened

# 6. A project that does not open: the error goes to zenity.
make_zenity 0 "exit 0"
PATH="$work/bin0:$PATH" start_program broken_zenity "$work/projects/Broken.quarn-cnc"
wait_for_file "$work/zenity0.args" || fail "broken_zenity: zenity was not asked to show the error"
mapfile -t args <"$work/zenity0.args"
[[ ${args[0]} == --info && ${args[1]} == --no-markup && ${args[2]} == --title=Error ]] ||
  fail "broken_zenity: zenity got: ${args[*]}"
[[ ${args[3]} == "--text=Failed to load project: "* && ${#args[@]} -eq 4 ]] ||
  fail "broken_zenity: the message was: ${args[*]:3}"
close_window
expect_clean_exit broken_zenity

# 7. zenity cannot start: the error is shown in the window, and a close
# request still ends the program.
make_zenity 1 "exit 1"
PATH="$work/bin1:$PATH" start_program broken_in_window "$work/projects/Broken.quarn-cnc"
wait_for_file "$work/zenity1.args" || fail "broken_in_window: zenity was not tried first"
close_window
expect_clean_exit broken_in_window

# 8. SIGTERM while zenity shows the error (and would never close).
make_zenity open "echo \$\$ >'$work/zenity.pid'; exec tail -f /dev/null"
PATH="$work/binopen:$PATH" start_program sigterm_in_dialog "$work/projects/Broken.quarn-cnc"
wait_for_file "$work/zenityopen.args" || fail "sigterm_in_dialog: zenity was not asked to show the error"
pid=$(xdotool getwindowpid "$window") || fail "the window does not report its process"
kill -TERM "$pid"
expect_clean_exit sigterm_in_dialog
zenity_pid=$(cat "$work/zenity.pid") || fail "sigterm_in_dialog: zenity's process was not recorded"
kill -0 "$zenity_pid" 2>/dev/null && fail "sigterm_in_dialog: zenity was left running"

# 9. Files dropped on the window.
start_program dropped
"$tool" drop "$window" "file://$work/projects/Sample%20Part.quarn-cnc" "file://$work/projects/notes.txt" ||
  fail "dropped: the window did not take the dropped files"
wait_for_window '^Quarn CNC — Sample Part$' 30 >/dev/null ||
  fail "dropped: the dropped project was not opened"
close_window
expect_clean_exit dropped
make_zenity drop "exit 0"
PATH="$work/bindrop:$PATH" start_program dropped_elsewhere
"$tool" drop "$window" "file://$work/projects/Sample%20Part.quarn-cnc%00.txt" \
  "file://elsewhere$work/projects/Sample%20Part.quarn-cnc" ||
  fail "dropped_elsewhere: the window did not take the dropped files"
wait_for_file "$work/zenitydrop.args" || fail "dropped_elsewhere: the refusal was not shown"
grep -qx -- "--text=Failed to load project: The dropped file is not on this computer, or its address is not valid." \
  "$work/zenitydrop.args" || fail "dropped_elsewhere: zenity got: $(cat "$work/zenitydrop.args")"
wait_frames 3
[[ $(xdotool getwindowname "$window") == "Quarn CNC" ]] ||
  fail "dropped_elsewhere: a refused project was opened: $(xdotool getwindowname "$window")"
close_window
expect_clean_exit dropped_elsewhere

# 10. The test state hook.
# A window snapshot that is not one plain colour.
snapshot_not_blank() {
  local colours
  colours=$("$tool" snapshot "$window" "$out/$1.png") || fail "no snapshot $1.png"
  [[ ${colours%% *} -gt 1 ]] || fail "$1.png is blank ($colours)"
}
rm -f "$out/config/settings.json"
start_with_state state_welcome
wait_for_state '"frame":[2-9]' || fail "state_welcome: no test state after two frames: $(cat "$state" 2>/dev/null)"
grep -qF '"screen":"welcome","title":"Quarn CNC","theme":"dark"' "$state" ||
  fail "state_welcome: the state was $(cat "$state")"
snapshot_not_blank dark
close_window
expect_clean_exit state_welcome

cp "$fixtures/Sample Part.quarn-cnc" "$work/projects/My Part.quarn-cnc"
run_dir="$work/projects" title_pattern='^Quarn CNC — My Part$' start_with_state state_project "My Part.quarn-cnc"
wait_for_state '"frame":' || fail "state_project: no test state"
grep -qF '"frame":1,"screen":"project","title":"Quarn CNC — My Part"' "$state" ||
  grep -qF '"screen":"project","title":"Quarn CNC — My Part"' "$state" ||
  fail "state_project: the state was $(cat "$state")"
close_window
expect_clean_exit state_project

write_settings '{"theme": {"light": null}}'
start_with_state state_light
wait_for_state '"frame":[2-9]' || fail "state_light: no test state after two frames"
grep -qF '"theme":"light"' "$state" || fail "state_light: the state was $(cat "$state")"
snapshot_not_blank light
close_window
expect_clean_exit state_light
rm -f "$out/config/settings.json"

PATH="$work/bin1:$PATH" start_with_state state_dialog "$work/projects/Broken.quarn-cnc"
wait_for_state '"dialog_button_OK":' || fail "state_dialog: the in-window dialog's OK button was not listed"
grep -qE '"dialog_button_OK":\{"x":[0-9.]+,"y":[0-9.]+,"width":96\.0,"height":[0-9.]+,"enabled":true\}' "$state" ||
  fail "state_dialog: the OK button's rectangle was not listed: $(cat "$state")"
grep -qF '"screen":"welcome"' "$state" || fail "state_dialog: the state was $(cat "$state")"
click dialog_button_OK
wait_for_state_without '"dialog_button_OK"' || fail "state_dialog: OK did not close the dialog: $(cat "$state")"
grep -qF '"screen":"welcome"' "$state" || fail "state_dialog: after OK the state was $(cat "$state")"
close_window
expect_clean_exit state_dialog

echo "window test passed: 1152x756 window with its 512x512 icon, close request, SIGTERM and SIGTERM during start-up exit 0, no display fails, a project from the command line opens, load errors go to zenity or into the window, SIGTERM during a dialog exits 0, dropped project opens, drops of other hosts refused, test state hook: screens, titles, both themes not blank, a dialog button listed by name and clicked"
