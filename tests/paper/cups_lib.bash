# What the paper tests share: their skip and fail, the CUPS text filter and the
# generic PDF printer's PPD (skipped where either is missing), a scratch directory,
# and the papers with their options as the README gives them for lp.
#
#   source cups_lib.bash TOOL...   (TOOL...: the further tools a test needs)

# The scripts that source this file read its papers.
# shellcheck disable=SC2034
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

PATH=$PATH:/usr/sbin:/usr/lib/cups
# The text filter renders the page files alone: it has no use for printers announced
# on the network, and asking the bus for them costs it a second a run.
unset DBUS_SYSTEM_BUS_ADDRESS
command -v cupsfilter > /dev/null || skip "cupsfilter is not installed (Debian package cups)"
for t in "$@"; do
  case $t in
    python3) command -v python3 > /dev/null || skip "python3 is not installed" ;;
    *) command -v "$t" > /dev/null || skip "$t is not installed (Debian package poppler-utils)" ;;
  esac
done
ppd=$(find /usr/share/ppd /usr/share/cups/model -name 'Generic-PDF_Printer-PDF.ppd*' 2>/dev/null | head -n 1)
[ -n "$ppd" ] || skip "the generic PDF printer's PPD of cups-filters is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

letter="Letter|-o media=Letter -o page-top=0 -o page-bottom=0"
a4="A4|-o media=A4 -o page-top=0 -o page-bottom=50 -o page-left=9 -o page-right=9"
a4_whole="A4 without a bottom margin|-o media=A4 -o page-top=0 -o page-bottom=0 -o page-left=9 -o page-right=9"
