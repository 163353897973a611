#!/usr/bin/env bash
# libCapture.so shows the program its four capture entries and CapStatus,
# and nothing else of its own code.
# Usage: capture_exports_test.sh LIBCAPTURE
set -euo pipefail
library=$1
[ -f "$library" ] || { echo "FAIL: no $library" >&2; exit 1; }
code=$(nm -D --defined-only "$library" | awk '$2 == "T" || $2 == "W" || $2 == "i" {print $3}' | sort | tr '\n' ' ')
echo "functions: $code"
expected="CapDefiniteArea CapObject CapScreen CapSelect CapStatus "
[ "$code" = "$expected" ] || { echo "FAIL: expected $expected" >&2; exit 1; }
data=$(nm -D --defined-only "$library" | awk '$2 ~ /^[DdBbRrVu]$/ && $3 !~ /^(_edata|_end|__bss_start)$/ {print $3}')
[ -z "$data" ] || { echo "FAIL: data shown: $data" >&2; exit 1; }
echo PASS
