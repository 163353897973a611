// The file operations' primitives, without questions: each returns 0 or the
// errno of what failed (ECANCELED when stopped). Paths are bytes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelora::fileops {

// Told each chunk written; false stops the copy.
using CopyStep = std::function<bool(int64_t bytes)>;

// Where a copy failed: the source being copied and the folder it went to.
struct CopyFailure {
    std::string source;
    std::string targetFolder;
};

[[nodiscard]] std::string SystemError(int code);
[[nodiscard]] std::string NameOf(const std::string& path);
[[nodiscard]] std::string FolderOf(const std::string& path);
// Whether anything, even a dangling link, has this name.
[[nodiscard]] bool Exists(const std::string& path);
[[nodiscard]] bool IsFolder(const std::string& path);  // not through links
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b);
// `path` is `folder` or lies inside it (by name).
[[nodiscard]] bool IsWithin(const std::string& path, const std::string& folder);
// The names in a folder but "." and "..", sorted.
[[nodiscard]] int ListFolder(const std::string& folder, std::vector<std::string>& names);
// The bytes of the regular files at or below `path`.
[[nodiscard]] int64_t SizeOfTree(const std::string& path);

// rename() that never replaces: EEXIST when `to` exists.
[[nodiscard]] int RenameNoReplace(const std::string& from, const std::string& to);
// Copies a file, a symbolic link or a whole folder to `to`, which must not
// exist (except a file when `replaceFile`: then it is replaced at once, when
// the copy is complete). Files go through a temporary name, are flushed to
// disk and keep their permissions and modification time. On failure nothing
// of the copy is left and `failure` names the file.
[[nodiscard]] int CopyTree(const std::string& from, const std::string& to, bool replaceFile,
                           const CopyStep& step, CopyFailure& failure);
// Flushes a folder's entries (names renamed into it) to disk.
[[nodiscard]] int SyncFolder(const std::string& folder);
// Removes a file, link or folder with its contents; the first error, having
// removed what it could.
[[nodiscard]] int RemoveTree(const std::string& path);
// Creates the folder and its missing parents.
[[nodiscard]] int MakeFolders(const std::string& path);

}  // namespace pelora::fileops
