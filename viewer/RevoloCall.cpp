#include "viewer/RevoloCall.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace pelora {

using RevoloEntry = int (*)(const void* record, int* angle, uint32_t* colour, QWidget* parent);

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

RevoloAnswer CallRevolo(const QString& folder, const ImageRecord& image, QWidget* parent) {
    RevoloAnswer answer;
    QLibrary library(QDir(folder).filePath(kRevoloLibrary));
    auto entry = reinterpret_cast<RevoloEntry>(library.resolve("Revolo"));
    if (entry == nullptr) return answer;
    answer.called = true;
    answer.flags = entry(&image, &answer.angle, &answer.colour, parent) & 0xFF;
    library.unload();
    return answer;
}

}  // namespace pelora
