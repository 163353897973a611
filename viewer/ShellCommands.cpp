#include "viewer/ShellCommands.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibrary>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include "resources/Icons.h"

namespace pelora {
namespace {

// Resolves `entry` in the program folder's library `name` (e.g. "tip" for
// libtip.so); null when either is missing. The library stays loaded while
// `library` lives.
QFunctionPointer Resolve(QLibrary& library, const char* name, const char* entry) {
    library.setFileName(ApplicationFolder() + "lib" + name + ".so");
    if (!library.load()) return nullptr;
    return library.resolve(entry);
}

}  // namespace

QString ApplicationFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + '/';
}

void OpenHelp() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(ApplicationFolder() + "help/index.html"));
}

void OpenHome() {
    QFile link(ApplicationFolder() + "home.url");
    if (!link.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream lines(&link);
    while (!lines.atEnd()) {
        QString line = lines.readLine().trimmed();
        if (line.startsWith("URL=", Qt::CaseInsensitive)) {
            QDesktopServices::openUrl(QUrl(line.mid(4).trimmed()));
            return;
        }
    }
}

void ShowAbout(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle("About Pelora");
    auto* icon = new QLabel;
    icon->setPixmap(ViewerWindowIcon().pixmap(48, 48));
    auto* text = new QLabel("<b>Pelora</b><br>Version 2.0");
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    dialog.exec();
}

int ShowTipOfTheDay(QWidget* parent, int showAtStart) {
    using ShowTip = int (*)(const char* folder, QWidget* parent, int showAtStart);
    QLibrary library;
    auto call = reinterpret_cast<ShowTip>(Resolve(library, "tip", "ShowTip"));
    if (call == nullptr) return showAtStart;
    const QByteArray folder = QFile::encodeName(ApplicationFolder());
    const int result = call(folder.constData(), parent, showAtStart);
    library.unload();
    return result;
}

void RunFileAssociations(QWidget* parent) {
    using FileAssociate = void (*)(const char* folder, QWidget* parent);
    QLibrary library;
    auto call = reinterpret_cast<FileAssociate>(Resolve(library, "Mavrel", "FileAssociate"));
    if (call == nullptr) return;
    const QByteArray folder = QFile::encodeName(ApplicationFolder());
    call(folder.constData(), parent);
    library.unload();
}

}  // namespace pelora
