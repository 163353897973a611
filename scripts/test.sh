#!/usr/bin/env bash
# Sets up, builds and runs every test: the source format check, the full
# build, then everything again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the threaded tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== format"
scripts/check-format.sh

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== sanitizer build (address, undefined behaviour)"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELORA_SANITIZE=ON \
  -DPELORA_IMAGE_ONLY=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== thread sanitizer build of the threaded tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORA_THREAD_SANITIZE=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target pelora_viewer_tests pelora_image_tests \
  pelora_browser_tree_tests pelora_browser_list_tests pelora_browser_thumbs_tests \
  pelora_preview_tests pelora_file_operation_tests pelora_browser_search_tests \
  pelora_filestrip_tests

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under the address and undefined behaviour sanitizers"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== threaded tests under the thread sanitizer"
scripts/thread-tests.sh build-tsan
