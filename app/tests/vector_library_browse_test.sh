#!/usr/bin/env bash
# Browsing the stocked vector library in the real program on a private
# virtual display: "One Rectangle" opens, the Vector Library menu's
# "Browse…" opens the library dialog, then
#  1. every category of the sidebar is selected in turn, and each shows at
#     least one icon card;
#  2. under "All", the searches "cat", "tree" and "star" each show cards.
# The state file names the sidebar rows (vector_library_category_KEY), the
# selected one (vector_library_category_selected_KEY) and the cards drawn
# (vector_library_card_N). Screenshots are left in OUT_DIR.
#
# usage: vector_library_browse_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# A tall screen, so that the whole sidebar is in sight.
display_size=1920x1400
# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/One Rectangle.quarn-cnc" "$work/One Rectangle.quarn-cnc"

open_project vector_library_browse "$work/One Rectangle.quarn-cnc"
resize_window 1400 1300
wait_for_state '"project_menu_Vector Library":\{' || fail "no Vector Library menu in the bar: $(cat "$state")"
click_until_state "project_menu_Vector Library" '"project_menu_item_Browse…":\{' ||
  fail "the Vector Library menu did not open: $(cat "$state")"
click_until_state "project_menu_item_Browse…" '"vector_library_category_selected___all__":\{' ||
  { snapshot failure; fail "the library dialog did not open on All: $(cat "$state")"; }
shot all

# 1. Every category in turn.
mapfile -t keys < <(grep -oE '"vector_library_category_[^"]+":' "$state" | sed -E 's/^"vector_library_category_(.*)":$/\1/' |
  grep -v -e '^selected_' -e '^__all__$')
((${#keys[@]} == 28)) || { snapshot failure; fail "the sidebar lists ${#keys[@]} categories, not 28: ${keys[*]}"; }
for key in "${keys[@]}"; do
  # The selected row and a card drawn in the same frame.
  click_until_state "vector_library_category_$key" "\"vector_library_category_selected_$key\":\\{.*\"vector_library_card_0\":\\{|\"vector_library_card_0\":\\{.*\"vector_library_category_selected_$key\":\\{" ||
    { snapshot "failure_$key"; fail "the category $key shows no icons: $(cat "$state")"; }
done
shot last_category

# 2. Searches under All.
click_until_state "vector_library_category___all__" '"vector_library_category_selected___all__":\{' ||
  fail "All could not be selected again"
for query in cat tree star; do
  click vector_library_search
  wait_frames 2
  tap_keys End
  tap_keys BackSpace 8
  # Nothing matches this, so the cards of the last search go away first.
  xdotool type --window "$window" --delay 40 "zqzq"
  wait_for_state_without '"vector_library_card_0":{' || { snapshot failure; fail "a search for zqzq still shows cards"; }
  tap_keys BackSpace 4
  xdotool type --window "$window" --delay 40 "$query"
  wait_for_state '"vector_library_card_0":\{' || { snapshot "failure_$query"; fail "the search $query shows no icons"; }
  shot "search_$query"
done

echo "vector library browse test passed: ${#keys[@]} categories and the searches cat, tree and star each show icons; screenshots in $out"
