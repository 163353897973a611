// File lists on the clipboard and in drags, in the formats desktop file
// managers speak: text/uri-list, x-special/gnome-copied-files (first line
// "copy" or "cut") and application/x-kde-cutselection ("1" for a cut).
// Paths keep their bytes: a name that is not UTF-8 travels percent-encoded.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelora {

struct FileDrop {
    std::vector<std::string> paths;
    bool cut = false;
};

// "file:///a%20b.jpg" for "/a b.jpg".
[[nodiscard]] QByteArray FileUri(const std::string& path);
// The local path of a file URI (empty host or "localhost"); none for other
// URIs or a path that is not absolute.
[[nodiscard]] std::optional<std::string> PathOfUri(QByteArray uri);

[[nodiscard]] std::unique_ptr<QMimeData> MakeFileMimeData(const std::vector<std::string>& paths,
                                                          bool cut);
// The local files the data names, and whether they were cut; none when it
// names no local file.
[[nodiscard]] std::optional<FileDrop> ReadFileMimeData(const QMimeData* data);
[[nodiscard]] bool HoldsFiles(const QMimeData* data);

}  // namespace pelora
