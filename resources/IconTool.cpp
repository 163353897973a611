// Writes the program's icon as PNG files for the desktop's icon theme:
// FOLDER/<size>x<size>/apps/pelora.png for each size.
// Usage: pelora-icons FOLDER
#include <QDir>
#include <QString>
#include <cstdio>

#include "resources/ProgramIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelora-icons FOLDER\n");
        return 2;
    }
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder =
            QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1]), QString::number(size));
        if (!QDir().mkpath(folder) ||
            !pelora::ProgramIcon(size).save(folder + "/pelora.png", "PNG")) {
            std::fprintf(stderr, "pelora-icons: cannot write %s/pelora.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
