// File paths travel through the program as the bytes the file system gave
// (a name need not be valid UTF-8: old disks and archives hold Latin-1
// names); only text shown to the user is converted, and text the user typed
// is converted back.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace pelora {

// For titles, panes and messages; a byte that is not UTF-8 shows as U+FFFD.
[[nodiscard]] inline QString DisplayPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A path typed or picked by the user.
[[nodiscard]] inline std::string PathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace pelora
