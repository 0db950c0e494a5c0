#!/usr/bin/env bash
# Runs a test program on a private virtual display (Xvfb, software OpenGL)
# and exits with its status.
#
# usage: xvfb_run.sh PROGRAM [ARGUMENTS...]
set -uo pipefail

command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is not installed (scripts/setup installs it)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 30 number <"$work/displayfd" || [[ ! $number =~ ^[0-9]+$ ]]; then
  echo "FAIL: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number"
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
