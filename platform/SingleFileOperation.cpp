// The viewer's one-file operations, and the free name of "keep both".
#include <cerrno>
#include <cstdio>

#include "platform/FileOperation.h"
#include "platform/FileTransfer.h"
#include "platform/Trash.h"

namespace pelora {

using namespace fileops;

std::string FreeNameFor(const std::string& path) {
    const std::string folder = FolderOf(path);
    const std::string name = NameOf(path);
    // The extension is the part after the last dot, but a leading dot
    // starts a name ('.hidden'), not an extension.
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int n = 2;; ++n) {
        std::string candidate = folder + "/" + stem + " (" + std::to_string(n) + ")" + extension;
        if (!Exists(candidate)) return candidate;
    }
}

FileOpResult DeleteToTrash(const std::string& path) {
    TrashedItem trashed;
    return MoveToTrash(path, trashed) == 0 ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult CopyFileTo(const std::string& from, const std::string& to) {
    if (SameFile(from, to) || IsFolder(from) || IsFolder(to)) return FileOpResult::Failed;
    CopyFailure where;
    return CopyTree(from, to, true, {}, where) == 0 ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult MoveFileTo(const std::string& from, const std::string& to) {
    if (!Exists(from) || SameFile(from, to) || IsFolder(to)) return FileOpResult::Failed;
    // Within one file system a rename moves it whole (replacing the target,
    // which the user agreed to); across file systems: copy, then delete.
    if (std::rename(from.c_str(), to.c_str()) == 0) return FileOpResult::Done;
    if (errno != EXDEV) return FileOpResult::Failed;
    if (CopyFileTo(from, to) != FileOpResult::Done || SyncFolder(FolderOf(to)) != 0)
        return FileOpResult::Failed;
    return RemoveTree(from) == 0 ? FileOpResult::Done : FileOpResult::Failed;
}

}  // namespace pelora
