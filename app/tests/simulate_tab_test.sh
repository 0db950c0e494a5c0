#!/usr/bin/env bash
# The Simulate tab in the real program on a private virtual display (Xvfb),
# with a project of two profile toolpaths:
#  1. the Simulate tab shows the toolbar and the panes side by side
#     (side_by_side.png);
#  2. Load opens the menu over the panes (load_menu.png) and a click
#     outside closes it; Load -> "Load all toolpaths" loads the job; Start
#     plays it: the playhead grows; after a second Start (now Stop) pauses
#     it;
#  3. keys 1 and 2 turn the view to the top and isometric views
#     (view_top.png, view_iso.png differ);
#  4. the divider dragged to the left moves, and the settings file then
#     holds the new split (dragged.png);
#  5. each arrangement, stored in the settings, lays the tab out its own
#     way (arrangement_*.png).
# Screenshots are left in OUT_DIR.
#
# usage: simulate_tab_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Toolpaths.quarn-cnc" "$work/Two Toolpaths.quarn-cnc"

settings_split() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["simulate_layout"]["split"])' \
    "$QUARN_DESIGNER_CONFIG_DIR/settings.json" 2>/dev/null
}
generation_is() { [[ $(state_value simulator load_generation 2>/dev/null) == "$1" ]]; }
playing_is() { [[ $(state_value simulator playing 2>/dev/null) == "$1" ]]; }
playhead() { state_value simulator playhead_index 2>/dev/null || echo 0; }
playhead_above() { (($(playhead) > $1)); }
split_below() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) else 1)' "$(settings_split || echo 1)" "$1"; }

# 1. The tab.
open_project tab "$work/Two Toolpaths.quarn-cnc"
open_simulate_tab
for name in simulator_load simulator_start simulate_divider; do
  wait_for_state "\"$name\":\\{" || { snapshot failure; fail "no control $name: $(cat "$state")"; }
done
shot side_by_side

# 2. The Load menu pops up over the panes and a click outside closes it;
#    then load all toolpaths, play, pause.
menu_open() { grep -q '"simulator_load_all":{' "$state"; }
menu_closed() { ! menu_open; }
click_control_until simulator_load menu_open || { snapshot failure; fail "the Load menu did not open"; }
shot load_menu
read -r lx ly lw lh <<<"$(box_of simulate_divider)"
for tries in 1 2 3; do
  click_at $((lx + 60)) $((ly + lh - 40))
  retry_for 5 menu_closed && break
done
menu_closed || { snapshot failure; fail "a click outside did not close the Load menu"; }
click_control_until simulator_load menu_open || { snapshot failure; fail "the Load menu did not open again"; }
click_control_until simulator_load_all generation_is 1 ||
  retry_for 60 generation_is 1 || { snapshot failure; fail "the load did not finish: $(state_value simulator)"; }
segments=$(state_value simulator segments)
((segments > 0)) || fail "the load holds no moves: $(state_value simulator)"
click_control_until simulator_start playing_is true || { snapshot failure; fail "Start did not play: $(state_value simulator)"; }
first=$(playhead)
retry_for 10 playhead_above "$first" || { snapshot failure; fail "the playhead did not move from $first"; }
sleep 1
click_control_until simulator_start playing_is false || { snapshot failure; fail "Stop did not pause: $(state_value simulator)"; }
paused=$(playhead)
shot paused

# 3. Views 1 and 2.
area=$(box_of simulate_divider) || fail "no divider"
read -r dx dy dw dh <<<"$area"
hover $((dx / 2)) $((dy + dh / 2))
press_key 1
shot view_top
press_key 2
shot view_iso
changed=$(pixels_changed "$out/view_top.png" "$out/view_iso.png" 0 "$dy" "$dx" "$dh")
((changed > 100)) || fail "keys 1 and 2 showed the same view ($changed pixels differ)"

# 4. The divider dragged to the left; the settings file holds the split.
y=$((dy + dh / 2))
xdotool mousemove --window "$window" $((dx + dw / 2)) "$y"
wait_frames 1
xdotool mousedown --window "$window" 1
wait_frames 1
for x in $((dx - 40)) $((dx - 120)) $((dx - 200)); do
  xdotool mousemove --window "$window" "$x" "$y"
  wait_frames 1
done
xdotool mouseup --window "$window" 1
wait_frames 2
retry_for 10 split_below 0.5 || { snapshot failure; fail "the split was not saved: $(settings_split)"; }
new_box=$(box_of simulate_divider)
[[ ${new_box%% *} -lt $dx ]] || fail "the divider did not move: $area -> $new_box"
shot dragged
stop_program

# 5. Each arrangement from the settings.
for arrangement in SideBySide Stacked ToolpathOnly MaterialOnly Combined; do
  write_settings "{\"theme\": \"dark\", \"simulate_layout\": {\"arrangement\": \"$arrangement\", \"split\": 0.5}}"
  open_project "$arrangement" "$work/Two Toolpaths.quarn-cnc"
  open_simulate_tab
  shot "arrangement_$arrangement"
  stop_program
done

echo "simulate tab test passed: $segments moves loaded, played to $paused and paused, views 1 and 2 differ ($changed pixels), the divider drag saved split $(settings_split); screenshots in $out"
