#!/usr/bin/env bash
# Desktop integration files:
#  1. cmake --install puts the program, its desktop entry (Exec=quarn-cnc %F,
#     the project MIME type), the MIME type definition and the icon under the
#     prefix;
#  2. scripts/register-desktop registers them for a user (here a private
#     XDG_DATA_HOME and XDG_CONFIG_HOME): the entry starts the given program,
#     quoted as desktop entries require, "*.quarn-cnc" files get the type and
#     the program is the type's default; a second run changes no file.
#
# usage: desktop_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# 1. Install.
cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed: $(cat "$work/install.log")"
for file in bin/quarn-cnc share/applications/quarn-cnc.desktop share/mime/packages/quarn-cnc.xml \
  share/icons/hicolor/scalable/apps/quarn-cnc.svg; do
  [[ -f $work/prefix/$file ]] || fail "cmake --install did not install $file"
done
[[ -x $work/prefix/bin/quarn-cnc ]] || fail "the installed program is not executable"
entry=$work/prefix/share/applications/quarn-cnc.desktop
grep -qx 'Exec=quarn-cnc %F' "$entry" || fail "the desktop entry does not pass the files (%F)"
grep -qx 'MimeType=application/x-quarn-cnc;' "$entry" || fail "the desktop entry names no project type"
grep -q 'pattern="\*.quarn-cnc"' "$work/prefix/share/mime/packages/quarn-cnc.xml" || fail "the MIME type has no glob"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry is not valid"
fi

# 2. Registration for a user, from a folder whose name needs quoting.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
program='/opt/Quarn "CNC" $1 50%/quarn-cnc'
bash "$source_dir/scripts/register-desktop" "$program" || fail "register-desktop failed"
user_entry=$XDG_DATA_HOME/applications/quarn-cnc.desktop
[[ -f $user_entry ]] || fail "no desktop entry was registered"
expected='Exec="/opt/Quarn \\"CNC\\" \\$1 50%%/quarn-cnc" %F'
exec_line=$(grep '^Exec=' "$user_entry")
[[ $exec_line == "$expected" ]] || fail "registered $exec_line, expected $expected"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$user_entry" || fail "the registered desktop entry is not valid"
fi
grep -q 'application/x-quarn-cnc:\*\.quarn-cnc' "$XDG_DATA_HOME/mime/globs2" ||
  fail "the user's MIME database does not know *.quarn-cnc"
grep -qx 'application/x-quarn-cnc=quarn-cnc.desktop' "$XDG_CONFIG_HOME/mimeapps.list" ||
  fail "the program is not the default for project files"

# A second run rewrites nothing: same files, same inodes and times.
snapshot() { find "$work/data" "$work/config" -type f -printf '%p %i %T@\n' | sort; }
before=$(snapshot)
bash "$source_dir/scripts/register-desktop" "$program" || fail "register-desktop failed the second time"
after=$(snapshot)
[[ $before == "$after" ]] || fail "the second registration changed files: $(diff <(echo "$before") <(echo "$after"))"

bash "$source_dir/scripts/register-desktop" relative/quarn-cnc 2>/dev/null && fail "a relative program path was accepted"
echo "desktop test passed: install, registration, quoting, idempotent second run"
