// The viewer's calls into libpondel.so, the dialog library beside the
// program (loaded by name for one call and freed right after), and what the
// viewer does with the answers: Rename (F2) and Slide Set.
#pragma once

#include <QString>
#include <string>

#include "viewer/EditCommands.h"

class QWidget;

namespace pelora {

// Rename File over `name` (a file name, the file system's bytes); 0 when the
// library or its entry is missing, else the end code (1 OK, 2 Cancel).
[[nodiscard]] int AskNewFileName(const QString& libraryFolder, std::string& name, QWidget* parent);
// Slide Show Setting for the program's profile; 0 when missing, 1 Start, 2 Cancel.
[[nodiscard]] int AskSlideSettings(const QString& libraryFolder, QWidget* parent);

// Why `name` cannot be the file's new name in its folder ("" when it can):
// empty, "." and "..", or a name with a '/' would fail or move the file.
[[nodiscard]] QString RefusedFileName(const std::string& name);

struct RenameResult {
    bool renamed = false;
    std::string path;  // the file's path now
    QString message;   // why not, when not renamed and not unchanged
};
// Renames `path` within its folder to `newName` through the file engine,
// never replacing a file that exists.
[[nodiscard]] RenameResult RenameInFolder(const std::string& path, const std::string& newName);

// Rename (F2): asks for the current file's new name, renames it and shows
// the new name in the list, the document and the title; tells failures in a
// message box.
void RenameCommand(const EditTarget& target, const QString& libraryFolder);

}  // namespace pelora
