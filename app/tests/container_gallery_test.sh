#!/usr/bin/env bash
# Runs the container widget gallery on a private virtual display and fails
# when any colour it reads back does not match.
#
# usage: container_gallery_test.sh GALLERY OUT_DIR
set -uo pipefail

gallery=$1
out=$2
mkdir -p "$out"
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

command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/setup installs it)"; exit 1; }
# Xvfb picks a free display number itself and writes it to the pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || { echo "Xvfb did not start"; exit 1; }
[[ $number =~ ^[0-9]+$ ]] || { echo "Xvfb reported no display number"; exit 1; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
timeout 60 "$gallery" "$out"
