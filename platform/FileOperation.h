// File operations on single files for the viewer's Delete, Copy to and Move
// to. Nothing of the user's is lost: a copy is written under a temporary name
// and renamed into place; a move across file systems deletes the source only
// after the copy succeeded.
#pragma once

#include <QString>

namespace pelora {

enum class FileOpResult { Done, Failed };

// To the freedesktop Trash, where the desktop can restore it from.
[[nodiscard]] FileOpResult DeleteToTrash(const QString& path);
// Replaces an existing target (the save dialog already asked).
[[nodiscard]] FileOpResult CopyFileTo(const QString& from, const QString& to);
[[nodiscard]] FileOpResult MoveFileTo(const QString& from, const QString& to);

}  // namespace pelora
