#!/usr/bin/env bash
# Loading toolpaths into the simulator in the real program on a private
# virtual display (Xvfb), with a project of two profile toolpaths. Until the
# Simulate tab has its toolbar, QUARN_TEST_SIMULATOR_LOAD=all starts a load
# of all toolpaths when the project is first shown.
#  1. With the load held (QUARN_TEST_SIMULATOR_LOAD_HOLD=1) the "Loading
#     toolpaths" window shows (loading.png); a click on its Cancel closes it:
#     no load runs and the load generation stays 0.
#  2. Held again, Escape closes the window the same way.
#  3. Without the hold the load finishes: the generation is 1 and the
#     simulator holds moves (loaded.png).
# Screenshots are left in OUT_DIR.
#
# usage: simulator_load_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Two Toolpaths.quarn-cnc" "$work/Two Toolpaths.quarn-cnc"

simulator() {
  echo "$(state_value simulator load_generation) $(state_value simulator load_running) $(state_value simulator segments)"
}
generation_is() { [[ $(state_value simulator load_generation 2>/dev/null) == "$1" ]]; }
running_is() { [[ $(state_value simulator load_running 2>/dev/null) == "$1" ]]; }

# 1. A held load shows its window; Cancel closes it.
export QUARN_TEST_SIMULATOR_LOAD=all
QUARN_TEST_SIMULATOR_LOAD_HOLD=1 open_project held "$work/Two Toolpaths.quarn-cnc"
retry_for 30 running_is true || fail "no load runs: $(simulator)"
wait_for_state '"simulator_load_cancel":\{' || fail "the load window has no Cancel: $(cat "$state")"
shot loading
click simulator_load_cancel
retry_for 30 running_is false || { snapshot failure; fail "Cancel left the load running: $(simulator)"; }
wait_for_state_without '"simulator_load_cancel"' || fail "the load window stayed after Cancel"
generation_is 0 || fail "a cancelled load changed the generation: $(simulator)"
shot cancelled
stop_program

# 2. Escape cancels a held load too.
QUARN_TEST_SIMULATOR_LOAD_HOLD=1 open_project escaped "$work/Two Toolpaths.quarn-cnc"
retry_for 30 running_is true || fail "no load runs: $(simulator)"
wait_for_state '"simulator_load_cancel":\{' || fail "the load window has no Cancel: $(cat "$state")"
hover_over simulator_load_cancel
press_key Escape
retry_for 30 running_is false || { snapshot failure; fail "Escape left the load running: $(simulator)"; }
generation_is 0 || fail "an escaped load changed the generation: $(simulator)"
stop_program

# 3. A load left alone finishes.
open_project loaded "$work/Two Toolpaths.quarn-cnc"
retry_for 60 generation_is 1 || { snapshot failure; fail "the load did not finish: $(simulator)"; }
running_is false || fail "a finished load still runs: $(simulator)"
segments=$(state_value simulator segments)
((segments > 0)) || fail "the finished load holds no moves: $(simulator)"
shot loaded

echo "simulator load test passed: the held load showed its window, Cancel and Escape closed it, the next load finished with $segments moves; screenshots in $out"
