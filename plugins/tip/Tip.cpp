// The entry point the program calls: the program's folder (where tips.txt
// lies), the window to centre on, and the current show-at-start flag; the
// new flag is returned.
#include <QDir>
#include <QFile>
#include <QWidget>

#include "TipDialog.h"
#include "TipList.h"

extern "C" __attribute__((visibility("default"))) int ShowTip(const char* folder, QWidget* parent,
                                                              int showAtStart) {
    const QString path =
        folder == nullptr ? QString() : QDir(QFile::decodeName(folder)).filePath("tips.txt");
    tip::TipDialog dialog(path.isEmpty() ? QStringList() : tip::ReadTips(path), showAtStart != 0,
                          parent);
    dialog.exec();
    return dialog.showAtStart() ? 1 : 0;
}
