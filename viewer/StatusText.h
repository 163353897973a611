// The texts of the viewer frame's title, status panes and open dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

namespace pelora {

struct ShownPicture;
class FolderImageList;

// "1,234,567 Bytes": a comma before the last three digits and before the
// last six, no further ones.
[[nodiscard]] QString FileSizeText(qint64 bytes);

[[nodiscard]] QString ViewerTitle(const QString& path);

// Panes 0 to 5: position, path, file size, dimensions, zoom, decode time.
[[nodiscard]] std::array<QString, 6> StatusPaneTexts(const FolderImageList& list,
                                                     const ShownPicture& shown, int percent);

// The open dialog's filter in the resource's "text|patterns|...||" form.
extern const char kOpenFilter[];
// A "text|patterns|" filter as QFileDialog name filters.
[[nodiscard]] QStringList QtNameFilters(const QString& filter);

// The path on the command line: the arguments after the program's name
// (as the bytes the shell gave), joined by spaces, one pair of surrounding
// quotes removed, made absolute and normal.
[[nodiscard]] std::string CommandLinePath(const std::vector<std::string>& arguments);

}  // namespace pelora
