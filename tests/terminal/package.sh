# The Debian package: built and installed by the README's command for root, as pasted
# in a fresh directory that holds only `build`, run from the PATH, and removed again
# without a trace. Then the README's install for a user, as an unprivileged user
# (nobody) with a fresh home: the program stripped, found with the README's PATH advice.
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
for tool in cpack dpkg dpkg-deb dpkg-query flock runuser readelf; do
  command -v "$tool" > /dev/null || skip "$tool is not available"
done
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"

# Two test runs at once on one machine would install and remove under each other.
exec 9> /tmp/pagetwin-package-test.lock
flock -w 600 9 || fail "another package test holds the lock"

installed() { dpkg-query -W -f='${Status}' pagetwin 2> /dev/null | grep -q 'install ok installed'; }
installed && skip "a pagetwin package is already installed here; leaving it alone"

readme=$(realpath "$2/../../README.md")
# The command lines of the README's install section, one a line, as a user pastes them.
readme_commands() { sed -n '/^## Installing$/,/^## [^I]/p' "$readme" | sed -n 's/^    //p'; }
root_package=$(readme_commands | grep -F 'dpkg -i' | grep -vF sudo)
user_install=$(readme_commands | grep -F 'cmake --install' | grep -F '"$HOME/.local"')
path_advice=$(readme_commands | grep '^export PATH=')
[ "$(wc -l <<< "$root_package")" = 1 ] && [ "$(wc -l <<< "$user_install")" = 1 ] && [ -n "$path_advice" ] ||
  fail "the README's install section lacks one of its commands"

work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/fresh"
# A link to the build: the commands follow it physically (bash -o physical), so that
# cpack's build step, which may configure again, sees the build's own path, not the link's.
ln -s "$build" "$work/fresh/build"
we_installed=0
# What the README's commands leave in the build directory: its packages, and the
# install's manifest, which the unprivileged user is given to write.
debs_before=$(ls "$build"/pagetwin_*.deb 2> /dev/null)
manifest=$build/install_manifest.txt
manifest_before=$([ -e "$manifest" ] && echo kept)
[ -n "$manifest_before" ] && cp -p "$manifest" "$work/manifest.kept"
cleanup() {
  [ "$we_installed" -eq 1 ] && installed && dpkg -r pagetwin > /dev/null 2>&1
  for made in "$build"/pagetwin_*.deb; do
    [ -e "$made" ] && ! grep -qxF "$made" <<< "$debs_before" && rm -f "$made"
  done
  if [ -n "$manifest_before" ]; then cp -p "$work/manifest.kept" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work/fresh" && bash -e -o physical -c "$root_package") > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "the README's '$root_package' failed as root"; }
we_installed=1
build_real=$(realpath "$build")
grep -qxF "# For build in directory: $build_real" "$build/CMakeCache.txt" ||
  fail "'$root_package' left the build configured for another path: $(sed -n 2p "$build/CMakeCache.txt")"
debs=("$build"/pagetwin_*.deb)
[ -f "${debs[0]}" ] || fail "'$root_package' made no pagetwin_*.deb in build"
deb=${debs[0]}

# What the package says of itself.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pagetwin ] || fail "package name is '$(field Package)'"
[ "$(field Section)" = utils ] || fail "section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
# The size every other text gives.
[[ "$(field Description)" == *"at least 80 × 24."* ]] || fail "the description does not say 80 × 24: $(field Description)"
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

installed || fail "dpkg does not list pagetwin as installed"
! readelf -S /usr/bin/pagetwin | grep -qE '\.(symtab|debug_info)\b' || fail "the packaged program is not stripped"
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
echo "ok: '$root_package' as root: $(basename "$deb") installed, pagetwin --version ($version) ran, removed"

# As a user who built the tree: the build is theirs to write, here only the manifest
# that the install writes into it.
home=$work/home
mkdir -p "$home"
chown nobody "$home"
: > "$manifest"
chown nobody "$manifest"
as_user() {
  (cd "$work/fresh" && runuser -u nobody -- env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    bash -e -o physical -c "$1")
}
as_user "$user_install" > "$work/user.log" 2>&1 ||
  { cat "$work/user.log" >&2; fail "the README's '$user_install' failed as an unprivileged user"; }
[ "$(stat -c %U "$home/.local/bin/pagetwin")" = nobody ] || fail "the user's install is not the user's"
! readelf -S "$home/.local/bin/pagetwin" | grep -qE '\.(symtab|debug_info)\b' || fail "the user's program is not stripped"
found=$(as_user "$path_advice; command -v pagetwin && pagetwin --version") || fail "the user's pagetwin did not run"
[ "$found" = "$home/.local/bin/pagetwin"$'\n'"$version" ] || fail "after '$path_advice' the user's shell gives: $found"
if command -v man > /dev/null; then
  page=$(as_user "$path_advice; man -w pagetwin")
  [ "$page" = "$home/.local/share/man/man1/pagetwin.1" ] || fail "after '$path_advice' man finds '$page'"
fi
echo "ok: '$user_install' and '$path_advice' as nobody: stripped, on the PATH${page:+, its manual page found}"
