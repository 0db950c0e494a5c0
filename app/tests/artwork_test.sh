#!/usr/bin/env bash
# Importing and exporting artwork through the File menu of the real program
# on a private virtual display, with zenity replaced by a stand-in first on
# PATH that records its arguments and names a file: the fixture drawing for
# an open dialog, $work/out.dxf for a save dialog.
#  1. the fixture project opened; its shape names counted in the state file;
#  2. File › "Import…": the fixture SVG (a square and a circle) adds two
#     shapes (imported.png);
#  3. File › "Export vectors" › "DXF…": the file the stand-in named is
#     written and starts with the DXF comment line "999" (export_menu.png).
# Screenshots are left in OUT_DIR.
#
# usage: artwork_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Sample Part.quarn-cnc" "$work/Bracket.quarn-cnc"
cp "$fixtures/Square and Circle.svg" "$work/artwork.svg"

mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.args"
for a in "\$@"; do
  if [ "\$a" = "--save" ]; then echo "$work/out.dxf"; exit 0; fi
done
for a in "\$@"; do
  if [ "\$a" = "--file-selection" ]; then echo "$work/artwork.svg"; exit 0; fi
done
exit 0
STANDIN
chmod +x "$work/bin/zenity"

# 1. The project and its shapes.
PATH="$work/bin:$PATH" open_project program "$work/Bracket.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_File":\{' || fail "no File menu in the bar: $(cat "$state")"
wait_frames 2
before=$(state_shape_count)

# 2. Import… of the fixture drawing.
click project_menu_File
click "project_menu_item_Import…"
wait_for_file "$work/zenity.args" || fail "Import… asked no file dialog"
grep -qxF -- "--file-selection" "$work/zenity.args" || fail "zenity was asked: $(cat "$work/zenity.args")"
retry_for 30 shape_count_is $((before + 2)) || fail "the import did not add two shapes to $before: $(cat "$state")"
shot imported

# 3. Export as DXF to the path the stand-in names.
click project_menu_File
hover_over "project_menu_item_Export vectors"
wait_for_state '"project_menu_item_DXF…":\{' || fail "the Export submenu did not open: $(cat "$state")"
shot export_menu
click "project_menu_item_DXF…"
wait_for_file "$work/out.dxf" || fail "no DXF written; zenity was asked: $(cat "$work/zenity.args")"
grep -qxF -- "--title=Export as DXF" "$work/zenity.args" || fail "zenity was asked: $(cat "$work/zenity.args")"
[[ $(head -n 1 "$work/out.dxf") == "999" ]] || fail "the DXF starts with: $(head -n 2 "$work/out.dxf")"

echo "artwork: the SVG import added two shapes to $before and the DXF export was written"
