/*
 * Converts between local paths and file URIs, and writes a path list in three clipboard formats at
 * once. Reading prefers the gnome list, whose first line says copy or cut, and falls back to the
 * URI list with the KDE cut flag. Both lists pass through PathsOfLines and PathOfUri, which keep
 * only absolute local paths, so an empty result means there is nothing to paste.
 */
#include "browser/FileClipboard.h"

#include <QList>

#include "platform/FilePath.h"

namespace pelora {
namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kKdeCut = QStringLiteral("application/x-kde-cutselection");

std::vector<std::string> PathsOfLines(const QList<QByteArray>& lines) {
    std::vector<std::string> paths;
    // Splitting CRLF text on '\n' leaves a '\r' at each line end and an empty last piece; trimming
    // removes the first, and the empty check skips the second.
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;  // RFC 2483 comments
        if (auto path = PathOfUri(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

}  // namespace

QByteArray FileUri(const std::string& path) {
    // Unreserved characters and '/' stay; every other byte is %XX.
    return "file://" + QByteArray::fromStdString(path).toPercentEncoding("/");
}

std::optional<std::string> PathOfUri(QByteArray uri) {
    if (!uri.startsWith("file:")) return std::nullopt;
    QByteArray rest = uri.mid(5);
    if (rest.startsWith("//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0) return std::nullopt;
        const QByteArray host = rest.left(slash);
        if (!host.isEmpty() && host != "localhost") return std::nullopt;
        rest = rest.mid(slash);
    }
    if (const qsizetype end = rest.indexOf('?'); end >= 0) rest.truncate(end);
    if (const qsizetype end = rest.indexOf('#'); end >= 0) rest.truncate(end);
    // Query and fragment are cut off before decoding, so an encoded %3F or %23 stays part of the
    // name; a path that decodes to hold a NUL byte is refused.
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    if (!path.startsWith('/') || path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

std::unique_ptr<QMimeData> MakeFileMimeData(const std::vector<std::string>& paths, bool cut) {
    // The gnome list starts with the verb and adds each URI on a line of its own, while the URI
    // list ends every line with CRLF.
    QByteArray uris, gnome = cut ? "cut" : "copy";
    QString text;
    for (const std::string& path : paths) {
        const QByteArray uri = FileUri(path);
        uris += uri + "\r\n";
        gnome += '\n' + uri;
        if (!text.isEmpty()) text += '\n';
        text += DisplayPath(path);
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(kUriList, uris);
    data->setData(kGnomeFiles, gnome);
    data->setData(kKdeCut, cut ? "1" : "0");
    data->setText(text);
    return data;
}

std::optional<FileDrop> ReadFileMimeData(const QMimeData* data) {
    if (data == nullptr) return std::nullopt;
    FileDrop drop;
    if (data->hasFormat(kGnomeFiles)) {
        QList<QByteArray> lines = data->data(kGnomeFiles).split('\n');
        if (!lines.isEmpty()) {
            drop.cut = lines.front().trimmed() == "cut";
            lines.removeFirst();
            drop.paths = PathsOfLines(lines);
        }
    }
    if (drop.paths.empty() && data->hasFormat(kUriList)) {
        drop.paths = PathsOfLines(data->data(kUriList).split('\n'));
        drop.cut = data->data(kKdeCut).trimmed() == "1";
    }
    if (drop.paths.empty()) return std::nullopt;
    return drop;
}

bool HoldsFiles(const QMimeData* data) {
    return ReadFileMimeData(data).has_value();
}

}  // namespace pelora
