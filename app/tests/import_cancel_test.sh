#!/usr/bin/env bash
# Cancel of a long drawing import in the real program on a private virtual
# display, with zenity replaced by a stand-in first on PATH that records its
# arguments and names a DXF of 500,000 lines (some 30 MB, read for seconds
# by a background job):
#  1. the fixture project opened; its shapes and undo steps counted;
#  2. File › "Import…": the "Importing" window shows its Cancel button
#     while the job reads (importing.png);
#  3. Cancel: the window goes within a few seconds, and the drawing keeps
#     its shapes and undo steps (cancelled.png);
#  4. the program still answers: the File menu opens, and "Back to Welcome
#     Screen" goes straight to the welcome screen, asking nothing about
#     unsaved changes.
# Screenshots are left in OUT_DIR.
#
# usage: import_cancel_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/Bracket.quarn-cnc"

python3 - "$work/lines.dxf" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("0\nSECTION\n2\nENTITIES\n")
    for i in range(500000):
        x, y = (i % 700) * 0.4, (i // 700) * 0.4
        f.write(f"0\nLINE\n8\n0\n10\n{x:.2f}\n20\n{y:.2f}\n11\n{x + 0.3:.2f}\n21\n{y + 0.2:.2f}\n")
    f.write("0\nENDSEC\n0\nEOF\n")
PY

zenity_stand_in "$work/lines.dxf"

# 1. The project.
PATH="$work/bin:$PATH" open_project program "$work/Bracket.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_File":\{' || fail "no File menu in the bar: $(cat "$state")"
wait_frames 2
shapes_before=$(state_shape_count)
steps_before=$(state_value undo_steps) || fail "no undo steps in the state: $(cat "$state")"

# 2. Import… of the large drawing.
click project_menu_File
click "project_menu_item_Import…"
wait_for_file "$work/zenity.log" || fail "Import… asked no file dialog"
wait_for_state '"project_menu_item_import_cancel":\{' || fail "no Cancel in the import window: $(cat "$state")"
shot importing

# 3. Cancel.
click project_menu_item_import_cancel
retry_for 20 state_lacks '"project_menu_item_import_cancel":{' ||
  fail "the import window stayed after Cancel: $(cat "$state")"
wait_frames 3
[[ $(state_shape_count) == "$shapes_before" ]] ||
  fail "the cancelled import changed the shapes: $shapes_before before, $(state_shape_count) now"
[[ $(state_value undo_steps) == "$steps_before" ]] ||
  fail "the cancelled import left an undo step: $steps_before before, $(state_value undo_steps) now"
shot cancelled

# 4. Still answering, and nothing to save.
click project_menu_File
wait_for_state '"project_menu_item_Back to Welcome Screen":\{' || fail "the File menu did not open after Cancel"
click "project_menu_item_Back to Welcome Screen"
wait_for_state '"screen":"welcome"' || fail "Back did not show the welcome screen: $(cat "$state")"
! grep -qxF -- "--title=Unsaved changes" "$work/zenity.log" ||
  fail "the cancelled import left the project marked changed: $(cat "$work/zenity.log")"

echo "import cancel: Cancel ended the import of 500,000 lines, the $shapes_before shapes and $steps_before undo steps stayed, and the project had nothing to save"
