#!/usr/bin/env bash
# Fuzzes one loader for a while: fuzz/run.sh FORMAT SECONDS (FORMAT thumbs:
# the thumbnail database; FORMAT exif: the EXIF reader and the thumbnail load
# of JPEG files)
# FORMAT is an extension (bmp, gif, ...) or a format code. The seed corpus is
# every file of that extension in the shared corpus; findings land in
# fuzz/findings/<code>/ and belong, once fixed, in fuzz/regressions/<code>/.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${1:?usage: fuzz/run.sh FORMAT SECONDS}
seconds=${2:-600}
shared=${PELORA_SHARED_DIR:-../shared}

if [ "$format" = thumbs ]; then
  # The thumbnail database: each input is the three database files.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELORA_FUZZ=ON -DPELORA_SANITIZE=ON >/dev/null
  cmake --build build-fuzz --target pelora_fuzz_thumbs
  seeds=fuzz/corpus-work/thumbs
  findings=fuzz/findings/thumbs
  mkdir -p "$seeds" "$findings"
  cp -n fuzz/seeds/thumbs/* "$seeds/" 2>/dev/null || true
  if [ -d fuzz/regressions/thumbs ]; then cp -n fuzz/regressions/thumbs/* "$seeds/" 2>/dev/null || true; fi
  echo "fuzzing the thumbnail database for $seconds s with $(ls "$seeds" | wc -l) seeds"
  ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
    build-fuzz/fuzz/pelora_fuzz_thumbs "$seeds" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 25
  exit 0
fi

if [ "$format" = exif ]; then
  # The EXIF reader: each input is a JPEG file; seeds are the corpus's JPEGs.
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELORA_FUZZ=ON -DPELORA_SANITIZE=ON >/dev/null
  cmake --build build-fuzz --target pelora_fuzz_exif
  seeds=fuzz/corpus-work/exif
  findings=fuzz/findings/exif
  mkdir -p "$seeds" "$findings"
  find "$shared/corpus" -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -size -512k \
    -exec cp -n {} "$seeds/" \; 2>/dev/null || true
  if [ -d fuzz/regressions/exif ]; then cp -n fuzz/regressions/exif/* "$seeds/" 2>/dev/null || true; fi
  echo "fuzzing the EXIF reader for $seconds s with $(ls "$seeds" | wc -l) seeds"
  ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
    build-fuzz/fuzz/pelora_fuzz_exif "$seeds" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 25
  exit 0
fi

declare -A codes=([bmp]=1 [gif]=2 [jpg]=3 [png]=4 [ico]=5 [tif]=6 [tga]=7 [pcx]=8 [wmf]=10
                  [cur]=13 [psd]=14 [ras]=15 [sgi]=16 [pict]=18 [pcd]=19 [rla]=20 [ani]=22
                  [xbm]=24 [emf]=25 [pix]=26 [pnm]=28)
declare -A extensions=([1]="bmp dib rle" [2]=gif [3]="jpg jpeg" [4]=png [5]=ico [6]="tif tiff"
                       [7]=tga [8]=pcx [10]=wmf [13]=cur [14]=psd [15]="ras im1" [16]="sgi rgb rgba bw"
                       [18]="pict pct" [19]=pcd [20]=rla [22]=ani [24]=xbm [25]=emf [26]=pix
                       [28]="pnm pbm pgm ppm")
if [[ $format =~ ^[0-9]+$ ]]; then code=$format; else code=${codes[$format]:?unknown format $format}; fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORA_FUZZ=ON -DPELORA_SANITIZE=ON >/dev/null
cmake --build build-fuzz --target pelora_fuzz_load

seeds=fuzz/corpus-work/$code
findings=fuzz/findings/$code
mkdir -p "$seeds" "$findings"
for ext in ${extensions[$code]:-}; do
  find "$shared/corpus" -type f -iname "*.$ext" -size -512k -exec cp -n {} "$seeds/" \; 2>/dev/null || true
done
if [ -d "fuzz/regressions/$code" ]; then cp -n fuzz/regressions/$code/* "$seeds/" 2>/dev/null || true; fi

echo "fuzzing format $code for $seconds s with $(ls "$seeds" | wc -l) seeds"
PELORA_FUZZ_FORMAT=$code ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
  build-fuzz/fuzz/pelora_fuzz_load "$seeds" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 25
