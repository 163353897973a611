/*
 * Reverses a recorded operation's entries newest first. Copies are sent to the Trash; every other
 * kind is moved back from current to original. A failed entry keeps only the first reason and the
 * loop goes on; a cancel stops before the next entry.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/FileOperation.h"
#include "platform/FileTransfer.h"
#include "platform/Trash.h"

namespace pelora {
namespace {

using namespace fileops;

// Puts `current` back at `original`, which must be free: by rename, or
// across file systems by a complete copy before the removal.
int MoveBack(const std::string& current, const std::string& original) {
    // Missing parents are recreated first. Only EXDEV falls back to copying; on copy failure the
    // partial original is removed and current is kept.
    if (int error = MakeFolders(FolderOf(original))) return error;
    int error = RenameNoReplace(current, original);
    if (error != EXDEV) return error;
    CopyFailure where;
    error = CopyTree(current, original, false, {}, where);
    if (error == 0) error = SyncFolder(FolderOf(original));
    if (error != 0) {
        (void)RemoveTree(original);
        return error;
    }
    return RemoveTree(current);
}

}  // namespace

std::string UndoRecord::description() const {
    // An empty record gives an empty text.
    if (entries.empty()) return {};
    switch (kind) {
        case FileOpKind::Copy:
            return "Undo Copy";
        case FileOpKind::Move:
            return "Undo Move";
        case FileOpKind::Trash:
        case FileOpKind::Delete:
            return "Undo Delete";
        case FileOpKind::Rename:
            return "Undo Rename";
    }
    return {};
}

FileOpReport RunUndo(const UndoRecord& record, FileOpCallbacks& callbacks) {
    FileOpReport report;
    report.undo.kind = record.kind;
    const auto failed = [&report](std::string reason) {
        // Later failures keep the first reason; the loop still continues.
        if (report.outcome == FileOpOutcome::Failed) return;
        report.outcome = FileOpOutcome::Failed;
        report.reason = std::move(reason);
    };
    const int64_t total = int64_t(record.entries.size());
    int64_t done = 0;
    for (auto entry = record.entries.rbegin(); entry != record.entries.rend(); ++entry) {
        if (callbacks.cancel != nullptr && callbacks.cancel->load()) {
            // Only a report still Done becomes Aborted, so an earlier failure is not hidden.
            if (report.outcome == FileOpOutcome::Done) report.outcome = FileOpOutcome::Aborted;
            break;
        }
        // done counts entries before this one, so progress runs 0 to total-1.
        if (callbacks.progress) callbacks.progress(done++, total, entry->current);
        if (record.kind == FileOpKind::Copy) {
            // A copy already gone needs no undoing.
            if (!Exists(entry->current)) continue;
            TrashedItem trashed;
            if (int error = MoveToTrash(entry->current, trashed)) {
                failed("Could not move " + NameOf(entry->current) +
                       " to the Trash: " + SystemError(error));
                continue;
            }
            report.removed.push_back(entry->current);
            continue;
        }
        // A name taken since the operation is never overwritten; the entry stays where it is.
        if (Exists(entry->original)) {
            failed("Could not put " + NameOf(entry->current) + " back as " + entry->original +
                   ": a file of that name is there now.");
            continue;
        }
        if (int error = MoveBack(entry->current, entry->original)) {
            failed("Could not put " + NameOf(entry->current) + " back as " + entry->original +
                   ": " + SystemError(error));
            continue;
        }
        // After the item leaves the Trash its trash info file is removed, ignoring the result.
        if (!entry->trashInfo.empty()) ::unlink(entry->trashInfo.c_str());
        report.created.push_back(entry->original);
        report.removed.push_back(entry->current);
    }
    return report;
}

}  // namespace pelora
