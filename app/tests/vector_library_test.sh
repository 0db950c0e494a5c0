#!/usr/bin/env bash
# The vector library in the real program on a private virtual display, with
# its own data folder and zenity replaced by a stand-in first on PATH that
# records the messages it is asked to show:
#  1. "One Rectangle" opens; the Vector Library menu's "Browse…" opens the
#     library dialog ("vector_library_search" listed);
#  2. "clock" typed into the search field, the first card's preview clicked:
#     the drawing holds more shapes and the dialog has closed (placed.png);
#  3. Ctrl+A, a right click on the canvas, "Add to Vector Library" ›
#     "New category…", then Save in the new-category dialog: an icon file
#     exists in the data folder's vector_library/user-shapes, and the
#     message names it.
# Screenshots are left in OUT_DIR.
#
# usage: vector_library_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.log"
echo -- >>"$work/zenity.log"
exit 0
STANDIN
chmod +x "$work/bin/zenity"

PATH="$work/bin:$PATH" open_project vector_library "$work/One Rectangle.quarn-cnc"
xdotool windowsize "$window" 1400 900
wait_for_state '"project_menu_Vector Library":\{' || fail "no Vector Library menu in the bar: $(cat "$state")"
before=$(state_shape_count)

# 1. The dialog from the menu.
click_until_state "project_menu_Vector Library" '"project_menu_item_Browse…":\{' ||
  fail "the Vector Library menu did not open: $(cat "$state")"
click_until_state "project_menu_item_Browse…" '"vector_library_search":\{' ||
  { snapshot failure; fail "the library dialog did not open: $(cat "$state")"; }
shot dialog

# 2. Search and place.
click vector_library_search
type_text "clock" 60
wait_for_state '"vector_library_card_0":\{' || { snapshot failure; fail "no card for clock: $(cat "$state")"; }
placed=""
for attempt in 1 2 3 4 5; do
  click vector_library_card_0
  if retry_for 5 shape_count_above "$before"; then
    placed=yes
    break
  fi
  echo "click $attempt on the card placed nothing yet; again" >&2
done
[[ -n $placed ]] || { snapshot failure; fail "the icon was not placed: $(cat "$state")"; }
wait_for_state_without '"vector_library_search":{' || fail "the dialog stayed open after placing"
shot placed

# 3. Save the drawing as an icon of a new category.
xdotool mousemove --window "$window" 5 5
wait_frames 1
xdotool key --window "$window" ctrl+a
wait_for_state '"selection":\{' || fail "Ctrl+A selected nothing: $(cat "$state")"
opened=""
for attempt in 1 2 3 4 5; do
  click project_canvas 3
  if retry_for 5 grep -qF '"canvas_menu_item_Add to Vector Library":{' "$state"; then
    opened=yes
    break
  fi
done
[[ -n $opened ]] || { snapshot failure; fail "the canvas menu has no Add to Vector Library: $(cat "$state")"; }
hover_over "canvas_menu_item_Add to Vector Library"
wait_for_state '"vector_library_menu_New category…":\{' || { snapshot failure; fail "no New category… entry: $(cat "$state")"; }
shot add_menu
click_until_state "vector_library_menu_New category…" '"vector_library_new_category_save":\{' ||
  { snapshot failure; fail "the new-category dialog did not open: $(cat "$state")"; }
shot new_category
click vector_library_new_category_save
retry_for 20 bash -c 'compgen -G "$1/vector_library/user-shapes/*.svg" >/dev/null' _ "$QUARN_DESIGNER_DATA_DIR" ||
  { snapshot failure; fail "no icon was written: $(ls -R "$QUARN_DESIGNER_DATA_DIR")"; }
retry_for 20 grep -q 'Saved to vector library' "$work/zenity.log" ||
  fail "no saved message: $(cat "$work/zenity.log" 2>/dev/null)"
file=$(basename "$(compgen -G "$QUARN_DESIGNER_DATA_DIR/vector_library/user-shapes/*.svg" | head -n1)")
grep -qF "$file" "$work/zenity.log" || fail "the message does not name $file: $(cat "$work/zenity.log")"
grep -q 'viewBox="0 0 100 100"' "$QUARN_DESIGNER_DATA_DIR/vector_library/user-shapes/$file" ||
  fail "the icon is not a 100 x 100 drawing"

echo "vector library test passed: an icon found by search was placed and the drawing saved as $file; screenshots in $out"
