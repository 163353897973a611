#!/bin/sh
# libpondel.so exports exactly its three entries.
set -eu
lib="$1"
found=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$found" != "Print RenameFilePondel SlideShow " ]; then
  echo "libpondel.so exports: $found" >&2
  exit 1
fi
echo "libpondel.so exports: $found"
