/*
 * Opens the pondel dialog library for single calls (new file name, slide show settings), checks a
 * proposed file name, and renames a file within its folder through the file operation engine.
 * RenameCommand ties these together: it takes the name part of the list's current path, asks for a
 * new one, renames, and then updates the list, the document and the window, in that order.
 */
#include "viewer/PondelCalls.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <cstring>

#include "browser/FolderImageList.h"
#include "dialogs/PondelInterface.h"
#include "platform/FileOperation.h"
#include "platform/FilePath.h"
#include "platform/OutsideLibrary.h"
#include "viewer/ImageDocument.h"
#include "viewer/ViewMessages.h"

namespace pelora {

namespace {
// The buffer holds the name plus its terminating zero, so at most 259 name bytes reach the dialog;
// longer names are cut.
constexpr size_t kNameBufferBytes = 260;
}  // namespace

int AskNewFileName(const QString& libraryFolder, std::string& name, QWidget* parent) {
    // The library object lives only for this call, so the entry pointer is never used after
    // return.
    OutsideLibrary library("pondel", libraryFolder);
    auto entry = library.entry<PondelRenameFile>("RenameFilePondel");
    if (entry == nullptr) return 0;
    // Zero-filled and copied with at most size-1 bytes, so the dialog always gets a terminated
    // string.
    char buffer[kNameBufferBytes] = {};
    std::memcpy(buffer, name.data(), std::min(name.size(), kNameBufferBytes - 1));
    const int code = entry(buffer, parent);
    // The name changes only on OK; strnlen stops at the buffer's end even if the dialog left no
    // terminating zero.
    if (code == pondel::kEndOk) name.assign(buffer, strnlen(buffer, kNameBufferBytes));
    return code;
}

int AskSlideSettings(const QString& libraryFolder, QWidget* parent) {
    OutsideLibrary library("pondel", libraryFolder);
    auto entry = library.entry<PondelSlideShow>("SlideShow");
    if (entry == nullptr) return 0;
    // The dialog is passed the program's profile name.
    return entry(pondel::kProfileName, parent);
}

QString RefusedFileName(const std::string& name) {
    if (name.empty()) return "Enter a file name.";
    // These would name the folder itself or its parent, not a file.
    if (name == "." || name == "..") return QString("\"%1\" is not a file name.").arg(name.c_str());
    if (name.find('/') != std::string::npos)
        return "A file name cannot contain \"/\": the file stays in its folder.";
    return {};
}

RenameResult RenameInFolder(const std::string& path, const std::string& newName) {
    RenameResult result;
    result.path = path;
    result.message = RefusedFileName(newName);
    if (!result.message.isEmpty()) return result;
    // The folder keeps its trailing slash, e.g. "/a/b.jpg" with "c.jpg" gives "/a/c.jpg"; a path
    // with no slash yields just the new name.
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string target = folder + newName;
    // Leaves renamed false and message empty, so the caller shows no box.
    if (target == path) return result;  // unchanged: nothing to do
    FileOpRequest request;
    request.kind = FileOpKind::Rename;
    request.sources = {path};
    request.targets = {target};
    FileOpCallbacks callbacks;  // no conflict answer: an existing target is never replaced
    const FileOpReport report = RunFileOperation(request, callbacks);
    // The engine's own reason is preferred; the fixed text is used only when it gives none.
    if (report.outcome != FileOpOutcome::Done) {
        result.message = report.reason.empty() ? QString("Could not rename the file.")
                                               : QString::fromStdString(report.reason);
        return result;
    }
    result.renamed = true;
    result.path = target;
    return result;
}

void RenameCommand(const EditTarget& target, const QString& libraryFolder) {
    // With a list position below 1 there is no current file to rename.
    if (target.list.position() < 1) return;
    const std::string path = target.list.currentPath();
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cancel, or 0 from a missing library or entry, ends the command without a message.
    if (AskNewFileName(libraryFolder, name, target.window) != pondel::kEndOk) return;
    const RenameResult result = RenameInFolder(path, name);
    if (!result.renamed) {
        if (!result.message.isEmpty())
            QMessageBox::warning(target.window, "Rename File", result.message);
        return;
    }
    // The document is told the old and new path; the event is sent synchronously, so the window
    // has refreshed before this returns.
    target.list.renameCurrent(result.path);
    target.document.fileRenamed(path, result.path);
    ViewEvent updated(WM_VIEW_UPDATED);
    QCoreApplication::sendEvent(target.window, &updated);
}

}  // namespace pelora
