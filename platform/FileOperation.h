// File operations on single files for the viewer's Delete, Copy to and Move
// to. Nothing of the user's is lost: a copy is written under a temporary name
// and renamed into place; a move across file systems deletes the source only
// after the copy succeeded. Paths are the file system's bytes.
#pragma once

#include <string>

namespace pelora {

enum class FileOpResult { Done, Failed };

// To the freedesktop Trash (the home Trash, or the one at the top of the
// file's own file system), with the information the desktop needs to
// restore it.
[[nodiscard]] FileOpResult DeleteToTrash(const std::string& path);
// Replaces an existing target (the save dialog already asked).
[[nodiscard]] FileOpResult CopyFileTo(const std::string& from, const std::string& to);
[[nodiscard]] FileOpResult MoveFileTo(const std::string& from, const std::string& to);

}  // namespace pelora
