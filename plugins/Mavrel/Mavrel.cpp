// The entry point the program calls: the program's folder (where pelora
// lies) and the window to centre on. Nothing changes unless the user presses
// OK: then pelora.desktop is written to the user's applications folder and
// made the default for the chosen types with xdg-mime.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include "AssociationDialog.h"
#include "DesktopEntry.h"

namespace {

constexpr char kDesktopName[] = "pelora.desktop";

bool WriteDesktopEntry(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(text.toUtf8());
    return file.commit();
}

// The first failing step, or empty.
QString Associate(const QString& program, const QStringList& types) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    if (!QDir().mkpath(folder)) return "Cannot make the folder " + folder + ".";
    const QString path = folder + '/' + kDesktopName;
    if (!WriteDesktopEntry(path, mavrel::DesktopEntryText(program, types)))
        return "Cannot write " + path + ".";
    if (types.isEmpty()) return QString();
    QProcess xdgMime;
    xdgMime.start("xdg-mime", QStringList{"default", kDesktopName} + types);
    if (!xdgMime.waitForFinished(30000) || xdgMime.exitStatus() != QProcess::NormalExit ||
        xdgMime.exitCode() != 0) {
        const QString why = xdgMime.error() == QProcess::FailedToStart
                                ? QString("xdg-mime is not installed.")
                                : QString::fromLocal8Bit(xdgMime.readAllStandardError()).trimmed();
        return "xdg-mime did not set the default application. " + why;
    }
    return QString();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FileAssociate(const char* folder,
                                                                     QWidget* parent) {
    if (folder == nullptr) return;
    mavrel::AssociationDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString program = QDir(QFile::decodeName(folder)).absoluteFilePath("pelora");
    const QString failure = Associate(program, dialog.chosenTypes());
    if (!failure.isEmpty()) QMessageBox::warning(parent, "File Associations", failure);
}
