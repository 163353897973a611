#include "platform/FileOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace pelora {

FileOpResult DeleteToTrash(const QString& path) {
    // Without an existing data folder Qt 6.4 builds the Trash relative to the
    // working folder; make sure the home Trash is there.
    QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!trash.isEmpty()) {
        QDir().mkpath(trash + "/Trash/files");
        QDir().mkpath(trash + "/Trash/info");
    }
    return QFile::moveToTrash(path) ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult CopyFileTo(const QString& from, const QString& to) {
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return FileOpResult::Failed;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return FileOpResult::Failed;
    QSaveFile target(to);  // temporary file, renamed over the target on commit
    if (!target.open(QIODevice::WriteOnly)) return FileOpResult::Failed;
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty() && source.error() != QFile::NoError) return FileOpResult::Failed;
        if (target.write(chunk) != chunk.size()) return FileOpResult::Failed;
    }
    return target.commit() ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult MoveFileTo(const QString& from, const QString& to) {
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())
        return FileOpResult::Failed;
    if (QFileInfo::exists(to) && !QFile::exists(from)) return FileOpResult::Failed;
    // rename() refuses to replace; the user already agreed to that.
    if (!QFileInfo::exists(to) && QFile::rename(from, to)) return FileOpResult::Done;
    if (CopyFileTo(from, to) != FileOpResult::Done) return FileOpResult::Failed;
    return QFile::remove(from) ? FileOpResult::Done : FileOpResult::Failed;
}

}  // namespace pelora
