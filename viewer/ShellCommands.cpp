/*
 * Implements the shell commands the frames share, as free functions with no shared state. Help and
 * Home open files from the program folder through the desktop's handlers. About builds a small
 * modal dialog. Tip of the Day and File Associations each load an outside library for a single
 * call and pass it the program folder in the file system's byte encoding.
 */
#include "viewer/ShellCommands.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/OutsideLibrary.h"
#include "resources/Icons.h"

namespace pelora {

void OpenHelp(QWidget* parent) {
    const QString index = ProgramFolder() + "help/index.html";
    // A missing help file is reported with its full path, and nothing is opened.
    if (!QFileInfo::exists(index)) {
        QMessageBox::information(parent, "Pelora", "The help file " + index + " is missing.");
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}

void OpenHome() {
    QFile link(ProgramFolder() + "home.url");
    // A missing or unreadable home.url ends the command silently.
    if (!link.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    QTextStream lines(&link);
    // The URL key of the [InternetShortcut] section, spaces around '='
    // allowed as in any INI file.
    bool inShortcut = true;
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.startsWith('[')) {
            inShortcut = line.compare("[InternetShortcut]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inShortcut || equals < 0) continue;
        // The key is compared case-insensitively after trimming, so "url = x" matches.
        if (line.left(equals).trimmed().compare("URL", Qt::CaseInsensitive) != 0) continue;
        const QString url = line.mid(equals + 1).trimmed();
        if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
        // The first URL key ends the search even when its value is empty, in which case nothing
        // opens.
        return;
    }
}

void ShowAbout(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle("About Pelora");
    // These widgets, created without a parent, become the dialog's children once its layout is
    // installed, so the dialog frees them.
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
    OutsideLibrary library("tip");
    auto call = library.entry<ShowTip>("ShowTip");
    // When the library or its entry point is missing, the caller's flag is returned unchanged.
    if (call == nullptr) return showAtStart;
    // QFile::encodeName converts the folder to the local file-name encoding. The bytes stay valid
    // while `folder` lives, which covers the call.
    const QByteArray folder = QFile::encodeName(ProgramFolder());
    return call(folder.constData(), parent, showAtStart);
}

void RunFileAssociations(QWidget* parent) {
    using FileAssociate = void (*)(const char* folder, QWidget* parent);
    OutsideLibrary library("Mavrel");
    auto call = library.entry<FileAssociate>("FileAssociate");
    if (call == nullptr) return;
    const QByteArray folder = QFile::encodeName(ProgramFolder());
    call(folder.constData(), parent);
}

}  // namespace pelora
