# The Debian package: built with CPack from the build that holds the program, installed
# with dpkg, run from the PATH, and removed again without a trace.
#
#   bash package.sh <path-to-pagetwin> <dir-of-scripts>
#
# It changes the machine's package database, so it runs only when asked to with
# PAGETWIN_TEST_PACKAGE=1 (as .ci/run does), then needs root, and leaves alone a
# pagetwin package that is installed already; otherwise it says why and is skipped (status 77).
set -uo pipefail

program=$(realpath "$1")
build=$(dirname "$program")

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

[ "${PAGETWIN_TEST_PACKAGE:-}" = 1 ] ||
  skip "installs and removes a Debian package on this machine: set PAGETWIN_TEST_PACKAGE=1 for that (.ci/run does)"
[ "$(id -u)" -eq 0 ] || fail "PAGETWIN_TEST_PACKAGE=1, but installing a package needs root"
for tool in cpack dpkg dpkg-deb dpkg-query flock; do
  command -v "$tool" > /dev/null || skip "$tool is not available"
done
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"

# Two test runs at once on one machine would install and remove under each other.
exec 9> /tmp/pagetwin-package-test.lock
flock -w 600 9 || fail "another package test holds the lock"

installed() { dpkg-query -W -f='${Status}' pagetwin 2> /dev/null | grep -q 'install ok installed'; }
installed && skip "a pagetwin package is already installed here; leaving it alone"

work=$(mktemp -d)
we_installed=0
cleanup() {
  [ "$we_installed" -eq 1 ] && installed && dpkg -r pagetwin > /dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/pagetwin_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no pagetwin_*.deb"
deb=${debs[0]}

# What the package says of itself.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pagetwin ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
depended_names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<< "$depends")
for library in libc6 libstdc++6 libncursesw6 libtinfo6; do
  grep -Fxq "$library" <<< "$depended_names" || fail "Depends lacks $library: $depends"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/pagetwin ./usr/share/pagetwin/pagetwin.hlp ./usr/share/pagetwin/pagetwin.ndx \
            ./usr/share/man/man1/pagetwin.1 ./usr/share/doc/pagetwin/README.md \
            ./usr/share/doc/pagetwin/copyright; do
  grep -q " $path\$" <<< "$contents" || fail "the package lacks $path"
done

dpkg -i "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
we_installed=1
installed || fail "dpkg does not list pagetwin as installed"
[ "$(command -v pagetwin)" = /usr/bin/pagetwin ] || fail "pagetwin on the PATH is '$(command -v pagetwin)'"
! grep -qaF "$build/share" /usr/bin/pagetwin || fail "the packaged program holds the build tree's path $build/share"
version=$(cd "$work" && pagetwin --version) || fail "installed pagetwin --version exited $?"
[ "$version" = "$("$program" --version)" ] || fail "installed version '$version' differs from the build's"
(cd "$work" && pagetwin < /dev/null > /dev/null 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "installed pagetwin without a terminal exited $status, not 2"

dpkg -r pagetwin > "$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r failed"; }
we_installed=0
installed && fail "pagetwin is still listed as installed after dpkg -r"
for path in /usr/bin/pagetwin /usr/share/pagetwin /usr/share/man/man1/pagetwin.1 /usr/share/doc/pagetwin; do
  [ -e "$path" ] && fail "$path is left after dpkg -r"
done
echo "package: built $(basename "$deb"), installed, ran pagetwin --version ($version), removed"
