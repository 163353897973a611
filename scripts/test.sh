#!/usr/bin/env bash
# Sets up, builds and runs every test: the full build, then the codec layer
# and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

jobs=$(nproc)

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== sanitizer build of the codec layer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DPELORA_SANITIZE=ON -DPELORA_IMAGE_ONLY=ON >/dev/null
cmake --build build-sanitize -j "$jobs"

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== tests under the sanitizers"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
