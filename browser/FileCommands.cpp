/*
 * Turns list commands into FileOpRequests, queues them in waiting_ and runs them one at a time
 * through the shared FileOperation. enqueue starts the next request only while none of ours runs
 * and the operation is not busy. The finished signal then carries out the Pending's After step,
 * gives focus back to the host and starts the next request. An undo is queued as a Pending with no
 * sources, and startNext recognises it that way; while a request that touches the list runs, the
 * host's folder watcher is switched off.
 */
#include "browser/FileCommands.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>

#include "browser/FileClipboard.h"
#include "browser/FileListCommands.h"
#include "browser/TransferPlan.h"
#include "platform/FilePath.h"
#include "platform/ShellNamespace.h"

namespace pelora {

FileCommands::FileCommands(FileOperation& operations, FileCommandHost host, QWidget* owner)
    : QObject(owner), operations_(operations), host_(std::move(host)), owner_(owner) {
    // The default picker and delete confirmation open real dialogs; both are public members, so a
    // test can replace them.
    pickFolder = [this](const QString& title) {
        const QString folder = QFileDialog::getExistingDirectory(owner_, title);
        return folder.isEmpty() ? std::string() : PathBytes(folder);
    };
    confirmDelete = [this](const std::vector<std::string>& paths, bool permanently) {
        return ConfirmDelete(owner_, paths, permanently);
    };
    // finished arrives for every operation run by this FileOperation, including those started by
    // other lists' commands.
    connect(&operations_, &FileOperation::finished, this, &FileCommands::onFinished);
}

bool FileCommands::canPaste() {
    return HoldsFiles(QGuiApplication::clipboard()->mimeData());
}

void FileCommands::run(int id) {
    switch (id) {
        case ID_LIST_COPY:
        case ID_LIST_CUT:
            putOnClipboard(id == ID_LIST_CUT);
            break;
        case ID_LIST_PASTE:
            paste();
            break;
        case ID_LIST_COPY_TO:
        case ID_LIST_MOVE_TO:
            copyOrMoveTo(id == ID_LIST_COPY_TO);
            break;
        case ID_LIST_DELETE:
            // Holding Shift when the command runs chooses permanent deletion over the trash.
            remove(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
            break;
        case ID_LIST_UNDO:
            if (operations_.canUndo()) {
                // The undone files are back where they were: the list reads again.
                Pending pending;
                pending.after = After::Refresh;
                enqueue(std::move(pending));
            }
            break;
        default:
            break;
    }
}

void FileCommands::putOnClipboard(bool cut) {
    const std::vector<std::string> paths = host_.selectedPaths();
    if (paths.empty()) return;
    QGuiApplication::clipboard()->setMimeData(MakeFileMimeData(paths, cut).release());
}

void FileCommands::paste() {
    const std::string folder = host_.folder();
    const auto files = ReadFileMimeData(QGuiApplication::clipboard()->mimeData());
    if (folder.empty() || !files) return;
    // The copy flag is the inverse of the clipboard's cut flag, so a cut pastes as a move; a plan
    // left with no sources queues nothing.
    TransferPlan plan = PlanTransfer(files->paths, folder, !files->cut);
    if (plan.sources.empty()) return;
    Pending pending;
    pending.request.kind = files->cut ? FileOpKind::Move : FileOpKind::Copy;
    pending.request.sources = std::move(plan.sources);
    pending.request.targets = std::move(plan.targets);
    pending.after = files->cut ? After::EndCut : After::AddFiles;
    enqueue(std::move(pending));
}

void FileCommands::copyOrMoveTo(bool copy) {
    const std::vector<std::string> paths = host_.selectedPaths();
    if (paths.empty()) return;
    const std::string folder = pickFolder(copy ? "Select a destination directory to copy..."
                                               : "Select a destination directory to move...");
    // Focus goes back to the list even when the picker was cancelled.
    if (host_.focus) host_.focus();
    if (folder.empty()) return;
    Pending pending;
    pending.request.kind = copy ? FileOpKind::Copy : FileOpKind::Move;
    for (const std::string& path : paths) {
        // The target keeps the source's last path component; a path with no '/' gives npos + 1 =
        // 0, which is the whole path.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        pending.request.sources.push_back(path);
        pending.request.targets.push_back(shell::JoinPath(folder, name));
    }
    pending.after = copy ? After::Nothing : After::MovedAway;
    enqueue(std::move(pending));
}

void FileCommands::remove(bool permanently) {
    const std::vector<std::string> paths = host_.selectedPaths();
    if (paths.empty() || !confirmDelete(paths, permanently)) return;
    Pending pending;
    pending.request.kind = permanently ? FileOpKind::Delete : FileOpKind::Trash;
    pending.request.sources = paths;
    pending.after = After::MovedAway;
    enqueue(std::move(pending));
}

void FileCommands::transfer(const std::vector<std::string>& paths, const std::string& folder,
                            bool copy, bool refreshAfter) {
    TransferPlan plan = PlanTransfer(paths, folder, copy);
    if (plan.sources.empty()) return;
    Pending pending;
    pending.request.kind = copy ? FileOpKind::Copy : FileOpKind::Move;
    pending.request.sources = std::move(plan.sources);
    pending.request.targets = std::move(plan.targets);
    pending.after = refreshAfter ? After::Refresh : After::Nothing;
    // A drop on the tree leaves the list to its watcher.
    pending.touchesList = refreshAfter;
    enqueue(std::move(pending));
}

void FileCommands::enqueue(Pending pending) {
    waiting_.push_back(std::move(pending));
    if (!running_) startNext();
}

void FileCommands::watch(bool enabled) {
    // Both toggles read current_, so startNext sets current_ before switching the watcher off, and
    // onFinished switches it on before current_ is replaced.
    if (current_.touchesList && host_.setWatchEnabled) host_.setWatchEnabled(enabled);
}

void FileCommands::startNext() {
    // The operations serve every list of the frame: one at a time.
    while (!waiting_.empty() && !running_ && !operations_.busy()) {
        current_ = std::move(waiting_.front());
        waiting_.pop_front();
        // Only the Undo command queues a Pending without sources; every other path either checks
        // for an empty plan or starts from a non-empty selection.
        const bool undo = current_.request.sources.empty();
        watch(false);
        // If the start is refused, the watcher comes back on at once and the loop moves on to the
        // next waiting request, because running_ is still false.
        running_ = undo ? operations_.startUndo() : operations_.start(current_.request);
        if (!running_) watch(true);
    }
}

void FileCommands::onFinished(const FileOpRequest&, const FileOpReport& report) {
    // running_ is false when our queue was held back by another list's operation; its finish is
    // the moment the shared operation becomes free.
    if (!running_) {  // another list's operation: ours may go now
        startNext();
        return;
    }
    running_ = false;
    watch(true);
    // Added files are shown after any outcome, whereas movedAway and clearing a cut wait for Done.
    const bool done = report.outcome == FileOpOutcome::Done;
    switch (current_.after) {
        case After::AddFiles:
            if (host_.addFiles) host_.addFiles(report.created);
            break;
        case After::EndCut:
            if (host_.addFiles) host_.addFiles(report.created);
            // A cut is pasted once, as file managers do.
            if (done) QGuiApplication::clipboard()->clear();
            break;
        case After::MovedAway:
            if (done && host_.movedAway) host_.movedAway();
            break;
        case After::Refresh:
            if (host_.refresh) host_.refresh();
            break;
        case After::Nothing:
            break;
    }
    if (host_.focus) host_.focus();
    // The next queued request starts only after this one's follow-up has run.
    startNext();
}

}  // namespace pelora
