#!/usr/bin/env bash
# Runs the tests whose code uses threads from a ThreadSanitizer build: the
# job queue, decode thread, document, viewer window, application shell,
# thumbnail store and maker, folder pane, address box, file list pane,
# thumbnail worker, preview pane, file operations and their commands, folder
# watcher, search and filestrip.
# Usage: scripts/thread-tests.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
suites=(JobQueue DecodeThread DecodeJob ImageDocument ViewerWindow ThumbStoreTest ThumbMakerTest
  AppShell FolderTree FolderAddressBox FileListPane ThumbWorkerTest PreviewPane FileOperationRunner
  FileCommands FolderWatcher FileSearch SearchPane FileStripWnd FileStripFrame)
pattern=$(IFS='|'; echo "${suites[*]}")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R "^($pattern)\."
