#!/usr/bin/env bash
# Print on the real pelora under Xvfb, with real key presses: Ctrl+P opens
# the print dialog of libpondel.so with "PDF file" chosen, Return prints,
# the save dialog takes the output path and Return; pdfinfo reads one A4
# page and pdftoppm renders the picture where the dialog's default layout
# puts it (fit to page width, centred: 190 mm wide at x 10 mm).
# Usage: xvfb_print_test.sh PELORA WORKDIR
set -euo pipefail
source "$(dirname "$0")/xvfb_lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
pelora=$1
work=$2
xvfb_require_ui_tools "$pelora" pdfinfo pdftoppm
[ -f "$(dirname "$pelora")/libpondel.so" ] || fail "no libpondel.so beside $pelora"

rm -rf "$work"
mkdir -p "$work/pictures" "$work/out"
fixture="$work/pictures/halves.bmp"
# 240 x 120: left half rgb(201,41,31), right half rgb(31,41,201).
/usr/bin/convert -size 120x120 xc:'rgb(201,41,31)' -size 120x120 xc:'rgb(31,41,201)' +append \
  -type TrueColor BMP3:"$fixture"
# No print server: the printer list is the PDF printer alone, preselected
# whatever printers this machine has.
export CUPS_SERVER="$work/no-cups-here.sock"

xvfb_start "$work"
pelora_start "$pelora" "$fixture" "$work"
viewer=$window
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
  xdotool key "$2"
}
wait_for_colour "red half" 201 41 31

press "$viewer" ctrl+p
wait_for_window "Print" || fail "Ctrl+P showed no Print dialog"
press "$window" Return  # Print is the default button
wait_for_window "Print to File" ||
  fail "no save dialog: was a printer other than \"PDF file\" preselected?"
dialog=$window
pdf="$work/out/printed.pdf"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$pdf"
xdotool key Return

for _ in $(seq 1 100); do
  pdfinfo "$pdf" >"$work/pdfinfo.txt" 2>/dev/null && break
  sleep 0.1
done
pdfinfo "$pdf" >"$work/pdfinfo.txt" || fail "no readable PDF at $pdf"
grep -Eq '^Pages: +1$' "$work/pdfinfo.txt" || fail "not one page: $(cat "$work/pdfinfo.txt")"
grep -q 'pts (A4)' "$work/pdfinfo.txt" || fail "not A4: $(cat "$work/pdfinfo.txt")"
grep -Eq '^Title: +halves\.bmp$' "$work/pdfinfo.txt" ||
  fail "the job is not named after the file: $(cat "$work/pdfinfo.txt")"
kill -0 "$pelora_pid" || fail "pelora ended while printing"

# 30 dots per inch: A4 is 248 x 351 pixels. The picture is 190 x 95 mm at
# (10, 101) mm: red over 10..105 mm, blue over 105..200 mm.
pdftoppm -r 30 -png -singlefile "$pdf" "$work/page"
# Centre of each half in pixels (mm x 30 / 25.4), and its area, 95 x 95 mm.
expect_half() {
  local what=$1 r=$2 g=$3 b=$4 x=$5 y=$6 found count cx cy
  found=$(/usr/bin/python3 "$here/find_colour.py" "$work/page.png" "$r" "$g" "$b" 2) ||
    fail "$what is not on the page ($work/page.png)"
  read -r count cx cy <<<"$found"
  echo "$what: $count pixels around ($cx,$cy)"
  [ $((cx - x)) -ge -2 ] && [ $((cx - x)) -le 2 ] && [ $((cy - y)) -ge -2 ] && [ $((cy - y)) -le 2 ] ||
    fail "$what is around ($cx,$cy), not ($x,$y)"
  [ "$count" -ge 11300 ] && [ "$count" -le 13900 ] || fail "$what covers $count pixels, not ~12590"
}
expect_half "red half" 201 41 31 67 175
expect_half "blue half" 31 41 201 180 175
echo "printed to $pdf as laid out"

# Again, taking the file the save dialog offers: the picture's name and
# folder with ".pdf".
press "$viewer" ctrl+p
wait_for_window "Print" || fail "the second Ctrl+P showed no Print dialog"
press "$window" Return
wait_for_window "Print to File" || fail "no save dialog the second time"
press "$window" Return
offered="$work/pictures/halves.pdf"
for _ in $(seq 1 100); do
  pdfinfo "$offered" >/dev/null 2>&1 && break
  sleep 0.1
done
pdfinfo "$offered" >/dev/null 2>&1 || fail "nothing written to the offered $offered"
echo "the offered file $offered written"
