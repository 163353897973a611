#!/usr/bin/env bash
# Lists the code symbols each library beside the program exports (nm -D
# --defined-only) and checks they are exactly its entry points, with no
# data shown.
# Usage: plugin_exports_test.sh PROGRAM_FOLDER
set -euo pipefail
folder=$1

# library, then its entry points.
exports=(
  "libRevolo.so Revolo"
  "libpondel.so Print RenameFilePondel SlideShow"
  "libtip.so ShowTip"
  "libMavrel.so FileAssociate"
  "libCapture.so CapScreen CapSelect CapObject CapDefiniteArea CapStatus"
)

failed=0
for row in "${exports[@]}"; do
  read -r library expected <<<"$row"
  path="$folder/$library"
  if [ ! -f "$path" ]; then
    echo "FAIL: $path is missing" >&2
    failed=1
    continue
  fi
  actual=$(nm -D --defined-only "$path" | awk '$2 ~ /^[TtWwi]$/ {print $3}' |
    grep -vxE '_init|_fini' | sort | tr '\n' ' ' | sed 's/ $//')
  expected=$(tr ' ' '\n' <<<"$expected" | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$actual" = "$expected" ]; then
    echo "$library: $actual"
  else
    echo "FAIL: $library exports '$actual', not '$expected'" >&2
    failed=1
  fi
  data=$(nm -D --defined-only "$path" |
    awk '$2 ~ /^[DdBbRrVu]$/ && $3 !~ /^(_edata|_end|__bss_start)$/ {print $3}')
  if [ -n "$data" ]; then
    echo "FAIL: $library shows data: $data" >&2
    failed=1
  fi
done
exit "$failed"
