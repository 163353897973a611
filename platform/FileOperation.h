// File operations over lists of paths: copy, move, delete to the Trash,
// delete permanently and rename, each undoable but the permanent delete.
// Nothing of the user's is lost: a copy is written under a temporary name in
// the target folder and renamed into place; a move across file systems
// removes the source only after the copy is complete and on disk; a failure
// removes what it half made. Paths are the file system's bytes. Plain C++:
// the window side runs these on a worker (platform/FileOperationRunner.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelora {

enum class FileOpKind { Copy, Move, Trash, Delete, Rename };
enum class FileOpOutcome {
    Done,     // every source handled (skipped ones count as handled)
    Aborted,  // the user cancelled; what was finished stays finished
    Failed,   // stopped at the first failure; `reason` says which and why
};
enum class ConflictChoice { Replace, Skip, KeepBoth, Cancel };
struct ConflictAnswer {
    ConflictChoice choice = ConflictChoice::Cancel;
    bool forAll = false;  // the same choice for every later conflict of the operation
};

struct FileOpRequest {
    FileOpKind kind = FileOpKind::Copy;
    std::vector<std::string> sources;  // absolute paths, file system bytes
    std::vector<std::string> targets;  // Copy/Move/Rename: one full target path per source
    bool isUndo = false;               // set on what the runner reports for an undo
};

// What undoes one step: Copy: `current` is the copy made (to the Trash);
// Move and Rename: `current` goes back to `original`; Trash: the Trash's
// `current` file goes back to `original` and its `trashInfo` is removed.
struct UndoEntry {
    std::string original;
    std::string current;
    std::string trashInfo;
};

struct UndoRecord {
    FileOpKind kind = FileOpKind::Copy;
    std::vector<UndoEntry> entries;  // in the order done; undone in reverse
    [[nodiscard]] bool empty() const { return entries.empty(); }
    // "Undo Copy", "Undo Move", "Undo Delete", "Undo Rename"; empty when empty.
    [[nodiscard]] std::string description() const;
};

struct FileOpReport {
    FileOpOutcome outcome = FileOpOutcome::Done;
    std::string reason;  // for Failed: a sentence naming the file and the error
    std::vector<std::string>
        created;  // targets now present (final names, after keep-both renaming)
    std::vector<std::string> removed;  // sources no longer present (moved, trashed, deleted)
    UndoRecord undo;                   // also for what was finished before an abort or failure
};

// Called on the thread that runs the operation.
struct FileOpCallbacks {
    // Copy and Move count bytes; Trash, Delete and Rename count items.
    std::function<void(int64_t doneBytes, int64_t totalBytes, const std::string& current)> progress;
    // Asked when a target exists; without it every conflict is a Cancel.
    std::function<ConflictAnswer(const std::string& source, const std::string& target)> conflict;
    const std::atomic<bool>* cancel = nullptr;  // seen between files and between chunks
};

// Plain and synchronous.
[[nodiscard]] FileOpReport RunFileOperation(const FileOpRequest& request,
                                            FileOpCallbacks& callbacks);
// Undoes the entries newest first; a place that is taken again is never
// overwritten: that entry fails and the others are still undone.
[[nodiscard]] FileOpReport RunUndo(const UndoRecord& record, FileOpCallbacks& callbacks);

// "name (2).ext", "name (3).ext", ...: the first of these that does not exist.
[[nodiscard]] std::string FreeNameFor(const std::string& path);

// Single files for the viewer.
enum class FileOpResult { Done, Failed };

// To the freedesktop Trash (the home Trash, or the one at the top of the
// file's own file system), with the information the desktop needs to
// restore it.
[[nodiscard]] FileOpResult DeleteToTrash(const std::string& path);
// Replaces an existing target (the save dialog already asked).
[[nodiscard]] FileOpResult CopyFileTo(const std::string& from, const std::string& to);
[[nodiscard]] FileOpResult MoveFileTo(const std::string& from, const std::string& to);

}  // namespace pelora
