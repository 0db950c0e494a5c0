# Sourced by the tests that drive the real program on a private virtual
# display (Xvfb) through its test state file. A script starts with
#
#   source "$(dirname "$0")/lib/display_session.sh"
#   begin_session "$@"        # PROGRAM X11_WINDOW_TOOL OUT_DIR [FIXTURE_DIR]
#
# and then has: $program (absolute), $tool, $out (emptied), $fixtures,
# $work (a private folder, removed on exit), $state (the test state file's
# path inside $work) and a running display. start_program sets $app_pid and
# $window. A script may define on_session_end to tidy up more on exit.
#
# The program draws a frame only when something happens, and the interface
# sees the pointer once a frame: a move that lands between two frames is
# seen only where the pointer ends. Presses and releases of keys and buttons
# are queued by the program and shown a frame at a time, so quick taps
# (tap_keys) count; press_key and press_button still hold each press across
# a drawn frame, as a person's press lasts.

session_lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python3_path=""
python3() { "${python3_path:-$(type -P python3)}" "$@"; }
app_pid=""
xvfb_pid=""

# Says why the test failed, shows what the program wrote on standard error
# and what the display server logged, and exits with status 1.
fail() {
  echo "FAIL: $*" >&2
  for f in "$out"/*.err "$out"/xvfb.log; do
    [[ -s $f ]] && { echo "--- $f" >&2; cat "$f" >&2; }
  done
  exit 1
}

# Fails unless every named command is installed.
require_commands() {
  local cmd
  for cmd in "$@"; do
    command -v "$cmd" >/dev/null || fail "$cmd is not installed (scripts/setup installs it)"
  done
}

# Reads the script's arguments, empties OUT_DIR, makes $work, arranges the
# clean-up and starts a display of $display_size (default 1920x1080).
begin_session() {
  program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
  tool=$2
  out=$3
  fixtures=${4:-$(dirname "$session_lib")/fixtures}
  work=$(mktemp -d)
  state="$work/state.json"
  trap end_session EXIT
  trap 'exit 1' INT TERM HUP
  require_commands Xvfb xdotool timeout python3
  # The interpreter itself, found once: a version manager's wrapper on PATH
  # can take longer to start than the check it runs, and the checks run
  # many times a second.
  python3_path=$(command python3 -c 'import sys; print(sys.executable)') || fail "python3 does not start"
  rm -rf "$out"
  mkdir -p "$out"
  start_waiting
  start_display
}

# The library waits and asks many times a second; on a loaded machine the
# processes a wait or a question used to start (sleep, grep, cut, timeout,
# a Python interpreter) cost more than the program under test. Waits
# therefore read with a time limit on a pipe that never gets data (nap),
# and questions about the state file go to one interpreter that runs for
# the whole session (state_query).
start_waiting() {
  mkfifo "$work/nap" "$work/query.in" "$work/query.out"
  exec {nap_fd}<>"$work/nap"
  "$python3_path" -u "$session_lib/state_query.py" <"$work/query.in" >"$work/query.out" &
  query_pid=$!
  exec {query_in}<>"$work/query.in" {query_out}<>"$work/query.out"
}

# Waits SECONDS (decimals allowed) without starting a process.
nap() {
  read -r -t "$1" -u "$nap_fd" _ || true
}

# Microseconds since the epoch, in $now_us.
take_time() {
  now_us=${EPOCHREALTIME//[!0-9]/}
}

# Asks the state file interpreter: KIND ARGS... (see state_query.py).
# Prints the answer's lines; fails when there is none.
state_query() {
  local IFS=$'\t' count line
  printf '%s\n' "$1"$'\t'"$state${2+$'\t'}${*:2}" >&"$query_in"
  read -r -t 30 -u "$query_out" count || return 1
  ((count >= 0)) || return 1
  while ((count-- > 0)); do
    IFS= read -r -t 30 -u "$query_out" line || return 1
    printf '%s\n' "$line"
  done
}

# Reads the state file into $state_text; fails while there is none.
read_state() {
  state_text=""
  [[ -s $state ]] || return 1
  { IFS= read -r -d '' state_text <"$state"; } 2>/dev/null
  [[ -n $state_text ]]
}

# Whether the state file matches the extended regular expression now.
state_matches() {
  read_state && [[ $state_text =~ $1 ]]
}

# Whether the state file holds no match of the fixed text now.
state_lacks() {
  read_state && [[ $state_text != *"$1"* ]]
}

# The number of the last frame the state file describes, in $frame_seen;
# fails while there is none.
read_frame() {
  local head=""
  frame_seen=""
  [[ -s $state ]] || return 1
  { read -r -N 64 head <"$state"; } 2>/dev/null
  [[ $head =~ \"frame\":([0-9]+) ]] || return 1
  frame_seen=${BASH_REMATCH[1]}
}

# Runs the command every INTERVAL seconds until it succeeds, for up to
# SECONDS (whole): poll_every SECONDS INTERVAL COMMAND...
poll_every() {
  local end interval=$2
  take_time
  end=$((now_us + $1 * 1000000))
  shift 2
  until "$@"; do
    take_time
    ((now_us < end)) || return 1
    nap "$interval"
  done
}

# Xvfb picks a free display number itself and writes it to the pipe; it is
# kept alive between programs (-noreset). Drawing is done in software.
start_display() {
  local number
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "${display_size:-1920x1080}x24" -nolisten tcp -noreset \
    3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$work/displayfd" || fail "Xvfb did not start"
  [[ $number =~ ^[0-9]+$ ]] || fail "Xvfb reported no display number"
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
  export LIBGL_ALWAYS_SOFTWARE=1
}

end_session() {
  stop_program
  if declare -F on_session_end >/dev/null; then on_session_end; fi
  if [[ -n ${query_pid:-} ]]; then
    kill "$query_pid" 2>/dev/null
    wait "$query_pid" 2>/dev/null
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}

# Keeps the program's settings and data in ROOT/config and ROOT/data
# (default OUT_DIR), out of the user's own.
use_private_folders() {
  export QUARN_DESIGNER_CONFIG_DIR="${1:-$out}/config"
  export QUARN_DESIGNER_DATA_DIR="${1:-$out}/data"
}

# Writes the settings file the program reads at start, e.g. '{"theme": "dark"}'.
write_settings() {
  mkdir -p "$QUARN_DESIGNER_CONFIG_DIR"
  printf '%s' "$1" >"$QUARN_DESIGNER_CONFIG_DIR/settings.json"
}

# Writes $work/Empty Plate.quarn-cnc: the fixture "One Rectangle" with its
# shape taken out.
write_empty_plate() {
  python3 - "$fixtures/One Rectangle.quarn-cnc" "$work/Empty Plate.quarn-cnc" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["drawing"]["shapes"] = []
project["name"] = "Empty Plate"
json.dump(project, open(sys.argv[2], "w"))
PY
}

# Prints a recent tools entry of the settings file, a 6 mm end mill, as JSON.
recent_end_mill() {
  printf '%s' '{"name": "6 mm end mill", "manufacturer": "", "diameter": 6.0, "feed_rate": 1000.0,
  "step_over": 2.4, "step_down": 2.0, "plunge_rate": 300.0, "spindle_speed": 18000.0,
  "is_group": false, "is_imperial": false}'
}

# Starts the program with the arguments after NAME, in $run_dir (default
# the current folder), ended after $program_timeout seconds at the latest
# (default 900: only a safety net, for the test's own time limit, set where
# CTest runs it, is what bounds a slow run; the exit trap ends the program
# when the test ends), its output in OUT_DIR/NAME.out and NAME.err; waits for a
# visible window whose title matches $title_pattern (default "^Quarn CNC")
# and sets $window.
start_program() {
  local name=$1
  shift
  (cd "${run_dir:-.}" && exec timeout "${program_timeout:-900}" "$program" "$@") >"$out/$name.out" 2>"$out/$name.err" &
  app_pid=$!
  local found pattern=${title_pattern:-'^Quarn CNC'}
  found=$(wait_for_window "$pattern" 30) || fail "$name: no visible window titled $pattern appeared"
  window=${found%%$'\n'*}
}

# Prints the ids of the visible windows titled PATTERN once one is shown
# (SECONDS at most, default 30); fails when none is. xdotool gives up with an
# X error when a window closes while its search looks at it (a dialog's
# passing popup, another program's window), so a search that ends early is
# started again until the time is up.
wait_for_window() {
  local pattern=$1 end=$((SECONDS + ${2:-30})) found left
  while :; do
    left=$((end - SECONDS))
    ((left > 0)) || return 1
    found=$(timeout "$left" xdotool search --sync --onlyvisible --name "$pattern" 2>/dev/null) && [[ -n $found ]] &&
      { echo "$found"; return 0; }
    sleep 0.1  # a pause before the next search, not a wait for the program
  done
}

# start_program with a fresh test state file at $state.
start_with_state() {
  rm -f "$state"
  QUARN_TEST_STATE_FILE=$state start_program "$@"
}

# start_with_state NAME PROJECT_FILE, then waits for the project screen.
open_project() {
  start_with_state "$@"
  wait_for_state '"screen":"project"' || fail "the project did not open: $(cat "$state" 2>/dev/null)"
}

# Ends the program, if one runs, and waits for it.
stop_program() {
  if [[ -n $app_pid ]]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
  fi
}

# Runs the command every 0.1 s until it succeeds, for up to SECONDS.
retry_for() {
  poll_every "$1" 0.1 "${@:2}"
}

# Clicks the named control until the command that follows succeeds
# (each try waits up to 5 s for it; three tries).
click_control_until() {
  local name=$1 tries
  shift
  for tries in 1 2 3; do
    click "$name"
    retry_for 5 "$@" && return 0
  done
  return 1
}

# Clicks the named control until the state shows the extended regular
# expression (each try waits up to 5 s; five tries), for clicks a loaded
# machine may drop.
click_until_state() {
  local control=$1 expected=$2 attempt
  for attempt in 1 2 3 4 5; do
    click "$control"
    retry_for 5 state_matches "$expected" && return 0
    echo "click $attempt on $control had no effect yet; again" >&2
  done
  return 1
}

# Opens the project screen's Simulate tab, clicking again until the tab
# reports itself in the state file.
open_simulate_tab() {
  local tries
  for tries in 1 2 3; do
    click project_tab_Simulate
    wait_for_state '"simulate_tab":\{' && return 0
  done
  snapshot failure
  fail "the Simulate tab did not open: $(cat "$state")"
}

# Waits up to 30 s for a file to be written.
wait_for_file() {
  poll_every 30 0.05 file_has_text "$1"
}

file_has_text() { [[ -s $1 ]]; }

# Waits up to 30 s for the state file to match the extended regular expression.
wait_for_state() {
  poll_every 30 0.05 state_matches "$1"
}

# Waits up to 30 s for the state file to hold no match of the fixed text.
wait_for_state_without() {
  poll_every 30 0.05 state_lacks "$1"
}

# Prints the number of the last frame the state file describes.
frame_now() {
  read_frame && echo "$frame_seen"
}

# The input the window delivered to the program since it started and what
# of it the interface has not taken yet, from the last frame's state, in
# $input_received and $input_waiting; fails where the state counts none.
read_input() {
  local head=""
  [[ -s $state ]] || return 1
  { read -r -N 128 head <"$state"; } 2>/dev/null
  [[ $head =~ \"input_received\":([0-9]+),\"input_waiting\":([0-9]+) ]] || return 1
  input_received=${BASH_REMATCH[1]}
  input_waiting=${BASH_REMATCH[2]}
}

# Prints the input count to pass to wait_input_taken before sending input;
# nothing where the state counts none.
input_mark() {
  read_input && echo "$input_received"
}

# Whether the program has received at least N input events and the
# interface has taken all of them.
input_taken() { read_input && ((input_received >= $1 && input_waiting == 0)); }

# Waits until the program has received at least COUNT input events more
# than MARK (from input_mark) and the interface has taken them all: input
# that arrives while frames are slow waits in the program's queue and is
# taken a key or a button at a time, so a step that reads or clicks the
# screen must not come before the last of it. Bounded (30 s and a second
# an event), never fails by itself; a MARK of nothing waits for nothing.
wait_input_taken() {
  [[ -n $1 ]] || return 0
  poll_every $((30 + $2)) 0.05 input_taken $(($1 + $2)) || true
}

# Waits until the program has drawn N more frames (input wakes it; an idle
# window draws none, so the wait is bounded and never fails by itself).
wait_frames() {
  read_frame || true
  wait_frames_after "$frame_seen" "$1" 5
}

# Waits (at most SECONDS) until the program has drawn N frames after frame
# FROM; like wait_frames, it never fails by itself.
wait_frames_after() {
  poll_every "$3" 0.05 frame_reached $((${1:-0} + $2)) || true
}

frame_reached() { read_frame && ((frame_seen >= $1)); }

# Prints the value under the KEYs of the last frame's state, e.g.
# `state_value canvas zoom` or `state_value controls NAME enabled`: text as
# it is, true or false, numbers as Python writes them (with -r first:
# rounded to whole numbers), lists joined by commas, objects as JSON. Fails
# when a key is missing.
state_value() {
  state_query value "$@"
}

# How many shapes the state file lists now (0 when it has no "shapes").
state_shape_count() {
  state_query shape_count
}

# Whether the state file lists more than N shapes now.
shape_count_above() { (($(state_shape_count 2>/dev/null || echo 0) > $1)); }

# Whether the state file lists exactly N shapes now.
shape_count_is() { [[ $(state_shape_count 2>/dev/null) == "$1" ]]; }

# Whether the value under the KEYs reads EXPECTED now.
state_value_is() {
  local want=$1
  shift
  [[ $(state_value "$@" 2>/dev/null) == "$want" ]]
}

# Waits up to 30 s for the value under the KEYs to read EXPECTED.
wait_for_value() {
  retry_for 30 state_value_is "$@"
}

# The canvas's selected shape indices, as the state file lists them.
selected() { state_value canvas_selected_indices 2>/dev/null; }
nothing_selected() { [[ -z $(selected) ]]; }

# Waits for the selection to read INDICES, else fails with WHAT.
expect_selected() {
  wait_for_value "$1" canvas_selected_indices || { snapshot failure; fail "$2: the selection is '$(selected)', not '$1'"; }
}

# Waits for the drawing to hold COUNT shapes, else fails with WHAT.
expect_shape_count() {
  wait_for_value "$1" shape_count || fail "$2: shape_count is '$(state_value shape_count)', not $1"
}

# Whether the state counts more than N undo steps now (for retry_for: the
# count is read again on every try).
undo_steps_above() {
  local steps
  steps=$(state_value undo_steps 2>/dev/null) || return 1
  ((steps > $1))
}

# The names of the shapes the state file lists now, joined by commas.
shapes() { state_value shapes; }

# Whether the shapes read EXPECTED now.
shapes_are() { [[ $(shapes 2>/dev/null) == "$1" ]]; }

# Waits up to 30 s for the shapes to read EXPECTED.
wait_for_shapes() { retry_for 30 shapes_are "$1"; }

# The width of the selection's box in mm, rounded to 3 decimals and printed
# without trailing zeros; fails when nothing is selected.
box_width() {
  state_query box_width
}

# Whether the selection's box is WIDTH mm wide now (as box_width prints it).
box_width_is() { [[ $(box_width 2>/dev/null) == "$1" ]]; }

# The window point "X Y" of the world point X Y (mm) on the canvas.
world_to_window() {
  state_query world_to_window "$1" "$2"
}

# The centre of a named control in window coordinates, as "X Y".
centre_of() {
  state_query centre_of "$1"
}

# Waits until the named control lies where it lay a frame before: a window
# sized to its contents takes its place only after its first frames, and a
# click aimed from the first frame's rectangle would miss. The pointer is
# nudged off the canvas to draw frames.
wait_until_steady() {
  local last="" now nudge
  for nudge in 5 6 5 6 5 6 5 6 5 6 5 6 5 6 5 6 5 6 5 6; do
    xdotool mousemove --window "$window" "$nudge" 5
    wait_frames 1
    now=$(centre_of "$1") || fail "no control named $1 in $(cat "$state")"
    [[ $now == "$last" ]] && return 0
    last=$now
  done
  fail "$1 kept moving: $(cat "$state")"
}

# Clicks the reference-point picker's centre point until it shows chosen:
# its mark then differs from the unchosen bottom right one. A click aimed
# while the popup still settles, or pressed and released between two frames
# of a loaded machine, would leave the top left corner chosen. Leaves
# reference_centre.png in the output folder.
pick_reference_centre() {
  local attempt centre corner colours
  for attempt in 1 2 3 4 5; do
    wait_until_steady reference_point_Center
    click reference_point_Center
    xdotool mousemove --window "$window" 5 5
    shot reference_centre
    centre=$(centre_of reference_point_Center) || fail "no centre point in $(cat "$state")"
    corner=$(centre_of "reference_point_Bottom right") || fail "no bottom right point in $(cat "$state")"
    # Four pixels right of each point's middle: inside the filled ring of a
    # chosen point, inside the hollow circle of an unchosen one.
    colours=$(pixels_of "$out/reference_centre.png" "$((${centre% *} + 4)),${centre#* }" \
      "$((${corner% *} + 4)),${corner#* }") || fail "unreadable reference_centre.png"
    [[ ${colours%%$'\n'*} != "${colours#*$'\n'}" ]] && return 0
    echo "the centre point was not chosen by click $attempt; clicking again" >&2
  done
  fail "the centre point stayed unchosen after $attempt clicks"
}

# Material › Edit Reference Point: the centre picked and saved.
save_reference_centre() {
  click project_menu_Material
  click "project_menu_item_Edit Reference Point"
  wait_for_state '"dialog_reference_picker":\{' || fail "the reference point popup did not open: $(cat "$state")"
  pick_reference_centre
  click dialog_button_Save
  wait_for_state_without '"dialog_reference_picker"' || fail "Save left the popup open: $(cat "$state")"
}

# The named control's rectangle in whole pixels, as "X Y WIDTH HEIGHT".
box_of() {
  state_query box_of "$1"
}

# Moves the pointer to window point X Y and lets a frame see it. A frame
# already under way when the pointer moves may have read its input before
# the move, so the move is seen for certain only by the frame after it.
hover() {
  xdotool mousemove --window "$window" "$1" "$2"
  wait_frames 2
}

# Moves the pointer to the centre of the named control once it is listed.
# A window that has just opened may still be placing itself (a dialog is
# centred once its size is known), so the pointer follows the control while
# the frames that see the pointer show it elsewhere (five moves at most);
# one no longer listed once the pointer is over it is left as it is.
hover_over() {
  wait_for_state "\"$1\":\\{" || fail "no control named $1 in $(cat "$state" 2>/dev/null)"
  local at next tries
  at=$(centre_of "$1") || fail "no control named $1 in $(cat "$state")"
  for tries in 1 2 3 4 5; do
    hover "${at% *}" "${at#* }"
    next=$(centre_of "$1") || return 0
    [[ $next == "$at" ]] && return 0
    at=$next
  done
}

# Presses the mouse button (default the left one) where the pointer is.
press_button() {
  local mark
  mark=$(input_mark)
  xdotool mousedown --window "$window" "${1:-1}"
  wait_input_taken "$mark" 1
  wait_frames 1
  xdotool mouseup --window "$window" "${1:-1}"
  wait_input_taken "$mark" 2
  wait_frames 1
}

# Clicks window point X Y with BUTTON (default the left one).
click_at() {
  hover "$1" "$2"
  press_button "${3:-1}"
}

# Clicks the named control with BUTTON (default the left one).
click() {
  hover_over "$1"
  press_button "${2:-1}"
}

# Taps a key (or a combination such as ctrl+a) in the window. The press and
# the release go together, as a quick tap does: the program queues them and
# shows the press in a frame of its own. Holding the key down until a frame
# had seen it would let a slow frame turn the hold into a key repeat.
press_key() {
  tap_keys "$1" 1
}

# Taps KEY COUNT times (default once), sent all at once: the program queues
# presses and releases and shows each tap in a frame of its own, so this
# waits for as many frames (up to 5 s and a second a tap).
tap_keys() {
  local key=$1 count=${2:-1} keys=() from mark
  for ((i = 0; i < count; i++)); do keys+=("$key"); done
  from=$(frame_now)
  mark=$(input_mark)
  xdotool key --window "$window" --delay 5 "${keys[@]}"
  wait_input_taken "$mark" $((2 * count))
  wait_frames_after "$from" $((count + 2)) $((5 + count))
}

# Types TEXT into the window (DELAY ms between letters, default 30) and
# waits until the program has drawn a frame for each letter (up to 5 s and
# a second a letter): the letters are queued and shown a frame each, so a
# click sent sooner would come before the last of them.
type_text() {
  local from mark
  read_frame || true
  from=$frame_seen
  mark=$(input_mark)
  xdotool type --window "$window" --delay "${2:-30}" "$1"
  wait_input_taken "$mark" ${#1}
  wait_frames_after "$from" $((${#1} + 2)) $((5 + ${#1}))
}

# Moves the pointer to world point X Y (mm) on the canvas.
hover_world() {
  local at
  at=$(world_to_window "$1" "$2") || fail "no canvas mapping in $(cat "$state")"
  hover ${at}
}

# Drags with the left button from world point X1 Y1 to X2 Y2 (mm) in eight
# steps, each seen by a frame, with the key KEY held if given.
drag_world() {
  local from to
  from=$(world_to_window "$1" "$2")
  to=$(world_to_window "$3" "$4")
  read -r fx fy <<<"$from"
  read -r tx ty <<<"$to"
  hover "$fx" "$fy"
  [[ -n ${5:-} ]] && { xdotool keydown "$5"; wait_frames 1; }
  xdotool mousedown --window "$window" 1
  wait_frames 1
  local step
  for step in 1 2 3 4 5 6 7 8; do
    hover $((fx + (tx - fx) * step / 8)) $((fy + (ty - fy) * step / 8))
  done
  xdotool mouseup --window "$window" 1
  wait_frames 2
  [[ -n ${5:-} ]] && { xdotool keyup "$5"; wait_frames 1; }
}

# The toolpath store's names in cut order, comma-separated.
toolpath_names() {
  state_query toolpath_names 2>/dev/null
}

# Clicks the right column's Toolpaths tab; fails without a tab bar.
click_toolpaths_tab() {
  local box
  box=$(box_of right_column_tabs) || return 1
  read -r x y w h <<<"$box"
  click_at $((x + w * 3 / 4)) $((y + h / 2))
}

# In the open toolpath settings panel: takes the first recent tool, and
# succeeds once the panel shows the tool's details.
pick_recent_tool() {
  click toolpath_recent_tool_0
  wait_frames 2
  state_value controls toolpath_tool_details >/dev/null 2>&1
}

# Selects every shape and clicks the panel's Save while it is there. The
# selection is not in the state file: a Save that did not take is tried
# again with everything selected again.
save_panel_with_all_shapes() {
  select_all_shapes
  grep -q '"toolpath_panel_save":{' "$state" && click toolpath_panel_save
  wait_frames 2
}

# Control+KEY with the pointer over the canvas at window point 700 450. The
# modifier goes through the X test extension: keys sent to one window
# cannot be held.
control_key() {
  xdotool mousemove --window "$window" 700 450
  wait_frames 1
  xdotool keydown ctrl
  wait_frames 1
  xdotool key "$1"
  wait_frames 1
  xdotool keyup ctrl
  wait_frames 2
}

# Control+A over the canvas: selects every shape.
select_all_shapes() { control_key a; }

# Scrolls the right column (the wheel at window point 1250 500) until the
# named control lies between y 40 and 896 of the window.
scroll_to() {
  local name=$1 box y height
  for _ in $(seq 1 40); do
    box=$(box_of "$name" 2>/dev/null) || { wait_frames 1; continue; }
    read -r _ y _ height <<<"$box"
    ((y >= 40 && y + height <= 896)) && return 0
    xdotool mousemove --window "$window" 1250 500
    wait_frames 1
    if ((y < 40)); then xdotool click --window "$window" 4; else xdotool click --window "$window" 5; fi
    wait_frames 2
  done
  fail "could not scroll $name into view: $(box_of "$name")"
}

# Replaces the text (up to six characters) of the named field by TEXT,
# scrolled into view first.
retype_field() {
  scroll_to "$1"
  click "$1"
  wait_frames 2
  tap_keys End
  tap_keys BackSpace 6
  type_text "$2" 20
}

# Resizes the window and lets the program draw at the new size: the pointer
# moved to X Y (default 5 5) and on by a pixel wakes it.
resize_window() {
  local x=${3:-5} y=${4:-5}
  xdotool windowsize "$window" "$1" "$2"
  xdotool mousemove --window "$window" "$x" "$y"
  wait_frames 2
  xdotool mousemove --window "$window" $((x + 1)) $((y + 1))
  wait_frames 2
}

# Writes a zenity stand-in to $work/bin/zenity, for a program started with
# PATH="$work/bin:$PATH": each call's arguments, one a line, then "--", go
# to $work/zenity.log, and a file chooser is answered with the path ANSWER.
zenity_stand_in() {
  mkdir -p "$work/bin"
  cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.log"
echo -- >>"$work/zenity.log"
case " \$* " in
  *--file-selection*) echo "$1" ;;
esac
exit 0
STANDIN
  chmod +x "$work/bin/zenity"
}

# Saves the window as OUT_DIR/NAME.png.
snapshot() {
  "$tool" snapshot "$window" "$out/$1.png" >/dev/null || fail "no snapshot $1.png"
}

# A snapshot after $shot_frames (default 1) more frames.
shot() {
  wait_frames "${shot_frames:-1}"
  snapshot "$1"
}

# Prints "R G B" of each window point given as "X,Y" in the PNG.
pixels_of() {
  python3 "$session_lib/png_pixels.py" "$@"
}

# Prints how many pixels of the rectangle X Y WIDTH HEIGHT differ between
# two PNGs of the same size.
pixels_changed() {
  python3 "$session_lib/png_pixels.py" --changed "$@"
}
