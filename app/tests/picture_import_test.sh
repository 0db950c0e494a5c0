#!/usr/bin/env bash
# Tracing a picture through File › "Trace image…" of the real program on a
# private virtual display, with zenity replaced by a stand-in first on PATH
# that names a PNG (white with a black square):
#  1. the fixture project opened;
#  2. "Trace image…": the trace window opens on the picture
#     (trace_window.png);
#  3. "Trace": the window closes and the square's outline is one more
#     shape (traced.png).
# Screenshots are left in OUT_DIR.
#
# usage: picture_import_test.sh PROGRAM X11_WINDOW_TOOL OUT_DIR FIXTURE_DIR
set -uo pipefail

# shellcheck source=lib/display_session.sh
source "$(dirname "$0")/lib/display_session.sh"
begin_session "$@"
use_private_folders
write_settings '{"theme": "dark"}'
cp "$fixtures/Sample Part.quarn-cnc" "$work/Engraving.quarn-cnc"

# A 64 × 32 grey PNG: white with a black square.
python3 - "$work/photo.png" <<'PY'
import struct, sys, zlib
w, h = 64, 32
rows = b"".join(b"\0" + bytes(0 if 16 <= x < 48 and 8 <= y < 24 else 255 for x in range(w)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY

mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<STANDIN
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done >>"$work/zenity.args"
for a in "\$@"; do
  if [ "\$a" = "--file-selection" ]; then echo "$work/photo.png"; exit 0; fi
done
exit 0
STANDIN
chmod +x "$work/bin/zenity"

# 1. The project.
PATH="$work/bin:$PATH" open_project program "$work/Engraving.quarn-cnc"
xdotool windowsize "$window" 1400 800
wait_for_state '"project_menu_File":\{' || fail "no File menu in the bar: $(cat "$state")"
wait_frames 2
before=$(state_shape_count)

# 2. Trace image… on the picture.
click project_menu_File
click "project_menu_item_Trace image…"
wait_for_file "$work/zenity.args" || fail "Trace image… asked no file dialog"
grep -qxF -- "--title=Trace image" "$work/zenity.args" || fail "zenity was asked: $(cat "$work/zenity.args")"
wait_for_state '"dialog_button_Trace":\{' || fail "the trace window did not open: $(cat "$state")"
wait_frames 6
shot trace_window

# 3. Trace.
click dialog_button_Trace
retry_for 60 shape_count_is $((before + 1)) || fail "the trace did not add one shape to $before: $(cat "$state")"
wait_frames 2
shot traced

echo "picture trace: the trace window opened on the picture and its square became one more shape ($before before)"
