#!/usr/bin/env bash
# One save through the real zenity on a private virtual display: "Six
# Squares" opens, the Toolpaths menu's "Save toolpaths" opens the dialog,
# "Save…" brings up zenity's save dialog, the path is typed into it, and
# zenity's "Success" message is closed with Return. The program must be in
# the folder afterwards (zenity.png shows the chooser).
#
# usage: save_toolpaths_zenity_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
require_commands zenity
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Six Squares.quarn-cnc" "$work/Six Squares.quarn-cnc"
mkdir -p "$work/out"

open_project save_zenity "$work/Six Squares.quarn-cnc"
wait_for_state '"project_menu_Toolpaths":\{' || fail "no Toolpaths menu in the bar"
click project_menu_Toolpaths
wait_for_state '"project_menu_item_Save toolpaths":\{' || fail "the Toolpaths menu did not open"
click "project_menu_item_Save toolpaths"
wait_for_state '"dialog_button_Save…":\{' || { snapshot failure; fail "the save dialog did not open"; }
click "dialog_button_Save…"

# zenity's first start on a busy machine may take a while (GTK, fonts).
chooser=$(wait_for_window '^Save G-code$' 120 | head -n1) ||
  { snapshot failure; fail "zenity's save dialog did not appear"; }
"$tool" snapshot "$chooser" "$out/zenity.png" >/dev/null 2>&1

# The chooser may still be filling its folder list when the first keys
# come, and keys it was not ready for go elsewhere: while it stays open
# without the Success message, the path is typed again.
message=""
for attempt in 1 2 3; do
  timeout 10 xdotool windowfocus --sync "$chooser" 2>/dev/null
  xdotool key --window "$chooser" ctrl+a
  xdotool type --window "$chooser" --delay 20 "$work/out/typed.gcode"
  xdotool key --window "$chooser" Return
  message=$(wait_for_window '^Success$' 40 | head -n1) && break
  message=""
  wait_for_window '^Save G-code$' 2 >/dev/null || break
done
[[ -n $message ]] || {
  "$tool" snapshot "$chooser" "$out/failure_chooser.png" >/dev/null 2>&1
  fail "no Success message from zenity; windows shown: $(for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do printf '"%s" ' "$(xdotool getwindowname "$w" 2>/dev/null)"; done)"
}
timeout 10 xdotool windowfocus --sync "$message" 2>/dev/null
xdotool key --window "$message" Return
wait_for_file "$work/out/typed.gcode" || fail "the typed path was not written"
grep -q '^M2$' "$work/out/typed.gcode" || fail "the program does not end with M2"

stop_program
end_session
