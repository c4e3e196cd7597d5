# `cmake --install` into a scratch prefix, then the prefix moved elsewhere as a whole:
# the installed program, run from a directory without help files, shows the help from
# its own share/pagetwin, and its --version is the build's.
#
#   bash install.sh <path-to-pagetwin> <dir-of-scripts>
source "$2/lib.bash"

build=$(dirname "$PAGETWIN")
cmake --install "$build" --prefix "$TT_DIR/installed" > "$TT_DIR/install.log" 2>&1 ||
  { cat "$TT_DIR/install.log" >&2; tt_fail "cmake --install failed"; }
for file in bin/pagetwin share/pagetwin/pagetwin.hlp share/pagetwin/pagetwin.ndx \
            share/man/man1/pagetwin.1 share/doc/pagetwin/README.md share/doc/pagetwin/copyright; do
  [ -s "$TT_DIR/installed/$file" ] || tt_fail "cmake --install did not install $file"
done
[ -x "$TT_DIR/installed/bin/pagetwin" ] || tt_fail "the installed program is not executable"
# The build tree's data directory is no path that an installed program may know.
! grep -qaF "$build/share" "$TT_DIR/installed/bin/pagetwin" ||
  tt_fail "the installed program holds the build tree's path $build/share"

# Moved, the tree must still find its help: nothing in it may name where it was put.
prefix="$TT_DIR/moved/elsewhere"
mkdir -p "$TT_DIR/moved"
mv "$TT_DIR/installed" "$prefix"
installed="$prefix/bin/pagetwin"

version=$(cd / && "$installed" --version) || tt_fail "the installed pagetwin --version exited $?"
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
