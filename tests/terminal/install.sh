# The README's install commands as pasted, in a fresh directory that holds only
# `build`, with a fresh home: the user's into ~/.local, with the PATH advice that
# makes the program and its manual page found; the root's into /usr/local, here
# staged under DESTDIR. Either installed program is stripped. Then that install
# moved elsewhere as a whole: the installed program, run from a directory without
# help files, shows the help from its own share/pagetwin, and its --version is the
# build's.
#
#   bash install.sh <path-to-pagetwin> <dir-of-scripts>
source "$2/lib.bash"

build=$(dirname "$PAGETWIN")
readme=$(realpath "$2/../../README.md")
# The command lines of the README's install section, one a line, as a user pastes them.
readme_commands() { sed -n '/^## Installing$/,/^## [^I]/p' "$readme" | sed -n 's/^    //p'; }
user_install=$(readme_commands | grep -F 'cmake --install' | grep -F '"$HOME/.local"')
root_install=$(readme_commands | grep -F 'cmake --install' | grep -F '/usr/local')
path_advice=$(readme_commands | grep '^export PATH=')
[ "$(wc -l <<<"$user_install")" = 1 ] && [ "$(wc -l <<<"$root_install")" = 1 ] && [ -n "$path_advice" ] ||
  tt_fail "the README's install section lacks one of its commands:"$'\n'"$(readme_commands)"

fresh=$TT_DIR/fresh
mkdir -p "$fresh" "$TT_DIR/home"
# A link to the build: the commands follow it physically (bash -o physical), so that
# a step of CMake that configures again sees the build's own path, not the link's.
ln -s "$build" "$fresh/build"
# An installed program without its symbols: no symbol table, no debugging sections.
expect_stripped() {
  ! readelf -S "$1" | grep -qE '\.(symtab|debug_info)\b' || tt_fail "$2: the installed program is not stripped"
}

(cd "$fresh" && HOME="$TT_DIR/home" bash -e -o physical -c "$user_install") > "$TT_DIR/install.log" 2>&1 ||
  { cat "$TT_DIR/install.log" >&2; tt_fail "the README's '$user_install' failed"; }
local_prefix=$TT_DIR/home/.local
for file in bin/pagetwin share/pagetwin/pagetwin.hlp share/pagetwin/pagetwin.ndx \
            share/man/man1/pagetwin.1 share/doc/pagetwin/README.md share/doc/pagetwin/copyright; do
  [ -s "$local_prefix/$file" ] || tt_fail "'$user_install' did not install $file"
done
[ -x "$local_prefix/bin/pagetwin" ] || tt_fail "the installed program is not executable"
expect_stripped "$local_prefix/bin/pagetwin" "$user_install"
# The build tree's data directory is no path that an installed program may know.
! grep -qaF "$build/share" "$local_prefix/bin/pagetwin" ||
  tt_fail "the installed program holds the build tree's path $build/share"
# The PATH advice, in a login-less shell that knows nothing of ~/.local.
found=$(cd "$fresh" && env -u MANPATH HOME="$TT_DIR/home" PATH=/usr/bin:/bin bash -c "$path_advice; command -v pagetwin")
[ "$found" = "$local_prefix/bin/pagetwin" ] || tt_fail "after '$path_advice' the shell finds pagetwin at '$found'"
if command -v man > /dev/null; then
  page=$(cd "$fresh" && env -u MANPATH HOME="$TT_DIR/home" PATH=/usr/bin:/bin bash -c "$path_advice; man -w pagetwin")
  [ "$page" = "$local_prefix/share/man/man1/pagetwin.1" ] || tt_fail "after '$path_advice' man finds '$page'"
fi
echo "ok: '$user_install' and '$path_advice' as pasted: stripped, on the PATH${page:+, its manual page found}"

(cd "$fresh" && DESTDIR="$TT_DIR/staged" bash -e -o physical -c "$root_install") > "$TT_DIR/install.log" 2>&1 ||
  { cat "$TT_DIR/install.log" >&2; tt_fail "the README's '$root_install' failed"; }
[ -s "$TT_DIR/staged/usr/local/share/man/man1/pagetwin.1" ] || tt_fail "'$root_install' did not install the manual page"
expect_stripped "$TT_DIR/staged/usr/local/bin/pagetwin" "$root_install"
echo "ok: '$root_install' as pasted, staged under DESTDIR: stripped"
mv "$local_prefix" "$TT_DIR/installed"

# Moved, the tree must still find its help: nothing in it may name where it was put.
prefix="$TT_DIR/moved/elsewhere"
mkdir -p "$TT_DIR/moved"
mv "$TT_DIR/installed" "$prefix"
installed="$prefix/bin/pagetwin"

version=$(cd / && "$installed" --version) || tt_fail "the installed pagetwin --version exited $?"

# The moved tree draws sheets too: the renderer's module is found from the program.
mkdir -p "$TT_DIR/drawn"
cp "$(dirname "$readme")/examples/report.txt" "$TT_DIR/drawn/report.txt"
(cd "$TT_DIR/drawn" && "$installed" -b -q --pdf report.txt) > "$TT_DIR/drawn.log" 2>&1 ||
  { cat "$TT_DIR/drawn.log" >&2; tt_fail "the moved program could not draw its sheets (--pdf)"; }
[ -s "$TT_DIR/drawn/REPORT.1ST.pdf" ] || tt_fail "the moved program wrote no REPORT.1ST.pdf"
[ "$version" = "$("$PAGETWIN" --version)" ] || tt_fail "installed version \"$version\", built \"$("$PAGETWIN" --version)\""

# The pane works in an empty scratch directory: any help shown comes from the prefix.
tt_start 80 25 "exec '$installed'"
[ -z "$(ls -A "$TT_DIR/work")" ] || tt_fail "the scratch directory is not empty"
tt_go
tt_wait_text "P A G E T W I N"
tt_keys F1
tt_wait_text "Quick - Help"
tt_keys Enter
tt_wait_pattern "^║ (Esc to quit help|End of help), PgUp for previous screen"
tt_shows "GENERAL INFORMATION" || tt_fail "the first topic's text is not shown"
help_text=$(readlink -f "/proc/$(tt_pid)/fd/"* 2>/dev/null | grep 'pagetwin\.hlp$')
[ "$help_text" = "$(realpath "$prefix/share/pagetwin/pagetwin.hlp")" ] ||
  tt_fail "the help text open is \"$help_text\", not the one in the moved prefix"

tt_keys Escape
tt_wait_text "Quick - Help"
tt_keys Escape
tt_end_from_usage
tt_expect_status 1
tt_expect_restored
echo "ok: installed, moved, help found from an empty directory, $version"
