/*
 * Carries out one copy, move, trash, delete or rename request synchronously through a private
 * Engine that RunFileOperation builds and runs once. run checks that the targets pair with the
 * sources, sums the work to be done, then handles the sources in order until one step fails or the
 * cancel flag is seen. Copy and move go through transfer, which settles conflicts through the
 * conflict callback, merges folders when replacing, renames where it can and otherwise falls back
 * to copyAcross. Every step writes what it created, what it removed and how to undo it into one
 * report, which is returned after a failure or abort too.
 */
#include "platform/FileOperation.h"

#include <cerrno>
#include <optional>

#include "platform/FileTransfer.h"
#include "platform/Trash.h"

namespace pelora {
namespace {

using namespace fileops;

// The verb in failure sentences; Move and Trash both read "move".
const char* VerbOf(FileOpKind kind) {
    switch (kind) {
        case FileOpKind::Copy:
            return "copy";
        case FileOpKind::Move:
            return "move";
        case FileOpKind::Trash:
            return "move";
        case FileOpKind::Delete:
            return "delete";
        case FileOpKind::Rename:
            return "rename";
    }
    return "";
}

// Runs one request; stops at the first failure or at a cancel.
class Engine {
  public:
    // The undo record takes the kind at once, so a report returned by an early fail or abort still
    // names its operation.
    Engine(const FileOpRequest& request, FileOpCallbacks& callbacks)
        : request_(request), callbacks_(callbacks) {
        report_.undo.kind = request.kind;
    }

    FileOpReport run() {
        const FileOpKind kind = request_.kind;
        const size_t count = request_.sources.size();
        const bool paired =
            kind == FileOpKind::Copy || kind == FileOpKind::Move || kind == FileOpKind::Rename;
        // Copy, Move and Rename need exactly one target per source, Trash and Delete none; two
        // sources with one target fail here before anything on disk is touched.
        if ((paired && request_.targets.size() != count) || (!paired && !request_.targets.empty()))
            return fail("Could not start the operation: the targets do not match the sources.");
        if (kind == FileOpKind::Rename && count != 1)
            return fail("Could not rename: give one file and its new name.");
        const bool bytes = kind == FileOpKind::Copy || kind == FileOpKind::Move;
        // total_ is summed before any work so every progress call shares one denominator: bytes of
        // each tree for Copy and Move, one per item otherwise.
        for (const std::string& source : request_.sources)
            total_ += bytes ? SizeOfTree(source) : 1;
        // Steps report failure only through report_.outcome, so this condition is what ends the
        // loop at the first Failed or Aborted step.
        for (size_t i = 0; i < count && report_.outcome == FileOpOutcome::Done; ++i) {
            const std::string& source = request_.sources[i];
            if (cancelled()) break;
            switch (kind) {
                case FileOpKind::Copy:
                case FileOpKind::Move:
                    transferTop(source, request_.targets[i]);
                    break;
                case FileOpKind::Trash:
                    trash(source);
                    break;
                case FileOpKind::Delete:
                    remove(source);
                    break;
                case FileOpKind::Rename:
                    rename(source, request_.targets[i]);
                    break;
            }
        }
        // A cancel seen at the top of the loop leaves the outcome Done; this turns it into
        // Aborted, while a Failed outcome keeps its reason.
        if (cancelled() && report_.outcome == FileOpOutcome::Done)
            report_.outcome = FileOpOutcome::Aborted;
        // report_ is moved out, so run is good for one call only.
        return std::move(report_);
    }

  private:
    enum class Step { Done, Skipped, Stop };

    // Without a cancel pointer the operation cannot be cancelled.
    bool cancelled() const { return callbacks_.cancel != nullptr && callbacks_.cancel->load(); }
    void advance(int64_t amount, const std::string& current) {
        done_ += amount;
        if (callbacks_.progress) callbacks_.progress(done_, total_, current);
    }
    // For errors found before any work; stop and abort mark failures in the middle and let the
    // caller unwind.
    FileOpReport fail(std::string reason) {
        report_.outcome = FileOpOutcome::Failed;
        report_.reason = std::move(reason);
        return std::move(report_);
    }
    Step stop(const std::string& reason) {
        report_.outcome = FileOpOutcome::Failed;
        report_.reason = reason;
        return Step::Stop;
    }
    Step abort() {
        report_.outcome = FileOpOutcome::Aborted;
        return Step::Stop;
    }
    // "Could not copy a.jpg to /mnt/x: No space left on device"
    Step failTransfer(const std::string& source, const std::string& folder, int error) {
        if (error == ECANCELED) return abort();
        return stop("Could not " + std::string(VerbOf(request_.kind)) + " " + NameOf(source) +
                    " to " + folder + ": " + SystemError(error));
    }

    // An answer given with forAll is kept and returned for every later conflict without asking
    // again; with no conflict callback the default answer is Cancel.
    ConflictAnswer ask(const std::string& source, const std::string& target) {
        if (forAll_) return *forAll_;
        ConflictAnswer answer;
        if (callbacks_.conflict) answer = callbacks_.conflict(source, target);
        if (answer.forAll) forAll_ = answer;
        return answer;
    }

    // Only top-level items go into created and removed; a skipped or failed item returns early,
    // and a merged Move whose source folder still holds skipped items is not listed as removed.
    void transferTop(const std::string& source, const std::string& target) {
        std::string placed;
        if (transfer(source, target, placed) != Step::Done) return;
        if (Exists(placed)) report_.created.push_back(placed);
        if (request_.kind == FileOpKind::Move && !Exists(source)) report_.removed.push_back(source);
    }

    // Copies or moves one item; `placed` is its final name. A folder onto
    // an existing folder, when replacing, merges item by item.
    Step transfer(const std::string& source, std::string target, std::string& placed) {
        const bool move = request_.kind == FileOpKind::Move;
        if (cancelled()) return abort();
        // errno is read at once, before later calls can change it.
        if (!Exists(source)) {
            const int missing = errno;
            return failTransfer(source, FolderOf(target), missing);
        }
        // A folder cannot go into itself or its own subtree, e.g. moving /a to /a/b/a.
        if (IsFolder(source) && IsWithin(target, source))
            return stop("Could not " + std::string(VerbOf(request_.kind)) + " " + NameOf(source) +
                        " into itself.");
        bool replace = false;
        if (Exists(target)) {
            const ConflictAnswer answer = ask(source, target);
            switch (answer.choice) {
                case ConflictChoice::Cancel:
                    return abort();
                case ConflictChoice::Skip:
                    // A skipped item still counts towards progress so the bar can reach its end.
                    advance(SizeOfTree(source), source);
                    return Step::Skipped;
                case ConflictChoice::KeepBoth:
                    target = FreeNameFor(target);
                    break;
                case ConflictChoice::Replace:
                    replace = true;
                    break;
            }
        }
        // Set before the replace checks so transferTop sees the final name, including a keep-both
        // name.
        placed = target;
        if (replace) {
            // Replacing a file with itself would otherwise remove the only copy.
            if (SameFile(source, target))
                return stop("Could not " + std::string(VerbOf(request_.kind)) + " " +
                            NameOf(source) + ": the source and the target are the same file.");
            const bool fromFolder = IsFolder(source), toFolder = IsFolder(target);
            if (fromFolder && toFolder) return merge(source, target);
            // A file over a folder fails with EISDIR, a folder over a file with ENOTDIR.
            if (fromFolder != toFolder)
                return failTransfer(source, FolderOf(target), toFolder ? EISDIR : ENOTDIR);
        }
        if (move) {
            // Replacing uses plain rename, which overwrites; otherwise RenameNoReplace, so a
            // target appearing after the Exists check is not overwritten. EXDEV (another file
            // system) falls through to copyAcross.
            const int error = replace ? (::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno)
                                      : RenameNoReplace(source, target);
            if (error == 0) {
                report_.undo.entries.push_back({source, target, {}});
                // Sized from the target because the source path no longer exists.
                advance(SizeOfTree(target), source);
                return Step::Done;
            }
            if (error != EXDEV) return failTransfer(source, FolderOf(target), error);
        }
        return copyAcross(source, target, replace);
    }

    // A copy, or a move between file systems: the source goes only once the
    // copy is complete and on disk.
    Step copyAcross(const std::string& source, const std::string& target, bool replace) {
        CopyFailure where;
        // Returning false stops CopyTree when cancelled; failTransfer turns ECANCELED into an
        // abort rather than a failure.
        const auto step = [this](int64_t bytes) {
            if (cancelled()) return false;
            if (bytes > 0) advance(bytes, current_);
            return true;
        };
        // The lambda names the progress item through current_, set before the copy starts.
        current_ = source;
        int error = CopyTree(source, target, replace, step, where);
        // `where` names the file and folder that actually failed, which inside a tree may lie
        // deeper than source.
        if (error != 0) return failTransfer(where.source, where.targetFolder, error);
        if (request_.kind == FileOpKind::Copy) {
            report_.undo.entries.push_back({source, target, {}});
            return Step::Done;
        }
        // The target folder is synced before the source goes; if that fails the new copy is
        // removed and the source stays untouched.
        error = SyncFolder(FolderOf(target));
        if (error != 0) {
            (void)RemoveTree(target);
            return failTransfer(source, FolderOf(target), error);
        }
        // Recorded before removing the source, so a failed removal still leaves the finished copy
        // undoable.
        report_.undo.entries.push_back({source, target, {}});
        error = RemoveTree(source);
        if (error != 0)
            return stop("Could not remove " + NameOf(source) + " after copying it to " +
                        FolderOf(target) + ": " + SystemError(error));
        return Step::Done;
    }

    // Children go through transfer one by one; a Skipped child does not stop the merge, only a
    // Stop does.
    Step merge(const std::string& source, const std::string& target) {
        std::vector<std::string> names;
        if (int error = ListFolder(source, names)) return failTransfer(source, target, error);
        for (const std::string& name : names) {
            std::string placed;
            if (transfer(source + "/" + name, target + "/" + name, placed) == Step::Stop)
                return Step::Stop;
        }
        if (request_.kind == FileOpKind::Move)
            (void)::rmdir(source.c_str());  // unless skips remain
        return Step::Done;
    }

    // The Trash entry keeps the info file's path so an undo can remove it along with restoring the
    // file.
    void trash(const std::string& source) {
        TrashedItem trashed;
        const int error = MoveToTrash(source, trashed);
        if (error != 0) {
            stop("Could not move " + NameOf(source) + " to the Trash: " + SystemError(error));
            return;
        }
        report_.removed.push_back(source);
        report_.undo.entries.push_back({source, trashed.file, trashed.info});
        advance(1, source);
    }

    // A permanent delete records no undo entry.
    void remove(const std::string& source) {
        if (!Exists(source)) {
            const int missing = errno;
            stop("Could not delete " + NameOf(source) + ": " + SystemError(missing));
            return;
        }
        const int error = RemoveTree(source);
        if (error != 0) {
            stop("Could not delete " + NameOf(source) + ": " + SystemError(error));
            return;
        }
        report_.removed.push_back(source);
        advance(1, source);
    }

    void rename(const std::string& source, const std::string& target) {
        const std::string head = "Could not rename " + NameOf(source) + " to " + NameOf(target);
        // Renaming to the same path does nothing and records nothing.
        if (source == target) return;
        // The new name must stay in the source's folder and be non-empty; "/p/a.jpg" to "/p/"
        // fails here.
        if (FolderOf(source) != FolderOf(target) || NameOf(target).empty()) {
            stop(head + ": the new name must be in the same folder.");
            return;
        }
        if (!Exists(source)) {
            const int missing = errno;
            stop(head + ": " + SystemError(missing));
            return;
        }
        // A name that differs only in case may name the same file already.
        int error = SameFile(source, target)
                        ? (::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno)
                        : RenameNoReplace(source, target);
        // EEXIST means another file already holds the new name.
        if (error == EEXIST) {
            stop(head + ": " + NameOf(target) + " already exists.");
            return;
        }
        if (error != 0) {
            stop(head + ": " + SystemError(error));
            return;
        }
        report_.created.push_back(target);
        report_.removed.push_back(source);
        report_.undo.entries.push_back({source, target, {}});
        advance(1, target);
    }

    // References: the Engine must not outlive the request and callbacks it was built with.
    const FileOpRequest& request_;
    FileOpCallbacks& callbacks_;
    FileOpReport report_;
    std::optional<ConflictAnswer> forAll_;
    int64_t done_ = 0, total_ = 0;
    std::string current_;
};

}  // namespace

// A fresh Engine per call, so a remembered for-all answer never carries into another operation.
FileOpReport RunFileOperation(const FileOpRequest& request, FileOpCallbacks& callbacks) {
    return Engine(request, callbacks).run();
}

}  // namespace pelora
