#!/bin/sh
# Installs the Debian packages that Pagetwin needs, only those not installed yet.
#
#   tools/install-deps.sh build   the program alone: compiler, CMake, ncurses, libcups
#   tools/install-deps.sh test    and what the test suite and the benchmark use
#   tools/install-deps.sh         and what the rest of CI uses (the fuzz targets' clang, clang-format, shellcheck)
#
# As root it runs apt-get itself, otherwise through sudo. With nothing missing it
# changes nothing and needs neither.
set -eu

build_packages="cmake g++ make libncurses-dev libcups2-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core"
# groff checks the manual page, tmux and ncurses-term drive the real terminal, the
# CUPS text filter and poppler render page files as a printer would get them, the
# print tests start a private CUPS server and read its jobs back with ipptool, and
# announce a driverless printer on a private bus (avahi, dbus); the sheet tests draw
# CJK text from a face beside the main one.
test_packages="libgtest-dev libbenchmark-dev tmux ncurses-term groff-base cups-filters poppler-utils cups cups-client cups-ipp-utils avahi-daemon dbus python3 fonts-wqy-microhei"
# The shell scripts go through shellcheck.
ci_packages="clang libclang-rt-14-dev clang-format shellcheck"

case "${1:-ci}" in
  build) packages=$build_packages ;;
  test) packages="$build_packages $test_packages" ;;
  ci) packages="$build_packages $test_packages $ci_packages" ;;
  *)
    echo "usage: $0 [build|test|ci]" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query > /dev/null 2>&1 || ! command -v apt-get > /dev/null 2>&1; then
  echo "$0: not a Debian system (no dpkg-query or apt-get); install the equivalents of: $packages" >&2
  exit 0
fi

missing=
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2> /dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=
elif command -v sudo > /dev/null 2>&1; then
  as_root=sudo
else
  echo "$0: these Debian packages are missing:$missing" >&2
  echo "$0: installing them needs root, and sudo is not installed: run this script as root" >&2
  exit 1
fi

echo "$0: installing:$missing"
# Recommended packages stay out: the CUPS filters would bring a whole print service.
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086 # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
