#!/usr/bin/env bash
# How long the program takes to start, on a private virtual display:
#   first frame  from exec to the first frame drawn (the test state file's
#                first write),
#   welcome      to the welcome screen listing its "New CNC Project" card,
#   project      to a project of about 1 MB, given on the command line,
#                drawn on the project screen.
# Baseline, in the same loop: the container widget gallery, a bare GLFW,
# OpenGL and ImGui window that draws its frames, reads them back and exits.
# Prints the min and median of each over STARTS starts (default 5) and
# their ratio to the baseline's.
#
# usage: bench/startup_time.sh [BUILD_DIR] [STARTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUARN_BUILD_DIR:-$root/build}}
starts=${2:-5}
program=$build/app/quarn-cnc
gallery=$build/app/container_gallery
[[ -x $program && -x $gallery ]] || { echo "build the program first (scripts/build)" >&2; exit 1; }
python3_path=$(python3 -c 'import sys; print(sys.executable)')

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n $app_pid ]] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY
export QUARN_DESIGNER_CONFIG_DIR=$work/config QUARN_DESIGNER_DATA_DIR=$work/data
mkdir -p "$QUARN_DESIGNER_CONFIG_DIR"
printf '%s' '{"theme": "dark"}' >"$QUARN_DESIGNER_CONFIG_DIR/settings.json"

# A project of about 1 MB: the test fixture's shapes copied side by side.
"$python3_path" - "$root/app/tests/fixtures/Six Squares.quarn-cnc" "$work/Large.quarn-cnc" <<'PY'
import copy, json, sys
project = json.load(open(sys.argv[1]))
shapes = project["drawing"]["shapes"]
base = copy.deepcopy(shapes)
copies = []
while len(json.dumps(copies)) < 1_000_000:
    copies.extend(copy.deepcopy(base))
for i, shape in enumerate(copies):
    shape["name"] = f"Copy {i}"
project["drawing"]["shapes"] = copies
project["name"] = "Large"
json.dump(project, open(sys.argv[2], "w"))
PY

# Microseconds on the wall clock.
now() { echo "${EPOCHREALTIME/./}"; }
# A pipe nothing is ever written to: `read -t` on it is a 5 ms pause
# without starting a process.
mkfifo "$work/idle"
exec 4<>"$work/idle"
# Microseconds from START until the state file matches PATTERN (30 s at most).
# The poll uses shell builtins only: the program shares its core with this
# loop, and a grep and a sleep started every 5 ms would take about a third
# of that core from the start being measured (the baseline runs unwatched).
seconds_until() {
  local start=$1 pattern=$2 end=$((SECONDS + 30)) text
  while :; do
    text=""
    [[ -s $work/state.json ]] && IFS= read -r -d '' text <"$work/state.json" 2>/dev/null
    [[ $text =~ $pattern ]] && break
    ((SECONDS < end)) || { echo "no match for $pattern" >&2; return 1; }
    read -r -t 0.005 -u 4 || true
  done
  echo $(($(now) - start))
}

# One start of the program with ARGS; prints the microseconds to PATTERN.
start_program() {
  local pattern=$1 start
  shift
  rm -f "$work/state.json"
  start=$(now)
  QUARN_TEST_STATE_FILE=$work/state.json "$program" "$@" >/dev/null 2>&1 &
  app_pid=$!
  seconds_until "$start" "$pattern"
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

declare -a base first welcome project
for ((i = 0; i < starts; i++)); do
  start=$(now)
  timeout 60 "$gallery" "$work/gallery" >/dev/null 2>&1 || true
  base+=("$(($(now) - start))")
  first+=("$(start_program '"frame":')")
  welcome+=("$(start_program '"welcome_new_cnc_project":\{')")
  project+=("$(start_program '"screen":"project".*"shape_count":[1-9]' "$work/Large.quarn-cnc")")
done

"$python3_path" - "${base[*]}" "${first[*]}" "${welcome[*]}" "${project[*]}" "$(du -k "$work/Large.quarn-cnc" | cut -f1)" <<'PY'
import statistics, sys
names = ["baseline (bare ImGui window)", "first frame", "welcome interactive", "project drawn"]
runs = [[int(x) / 1e6 for x in arg.split()] for arg in sys.argv[1:5]]
base_min, base_median = min(runs[0]), statistics.median(runs[0])
print(f"{len(runs[0])} starts each; project file {sys.argv[5]} KB")
for name, values in zip(names, runs):
    lo, mid = min(values), statistics.median(values)
    print(f"{name:30s} min {lo:6.3f} s  median {mid:6.3f} s  ratio to baseline (median) {mid / base_median:5.2f}")
PY
