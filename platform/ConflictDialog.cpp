/*
 * Builds the question asked when a copy or move finds its target taken, describing the existing
 * and incoming entries by kind, size and modification time. It shows that text in a dialog with an
 * apply-to-all box and four choice buttons. Each button records its choice; Cancel rejects the
 * dialog and the others accept it. answer() turns any ending that is not an accept, such as
 * closing the window, into Cancel without apply-to-all.
 */
#include "platform/ConflictDialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelora {
namespace {

// Folders are described by date only. File sizes use the C locale, so the text is the same
// whatever the user's locale.
QString Described(const QFileInfo& info) {
    const QString date = info.lastModified().toString("yyyy-MM-dd HH:mm");
    if (info.isDir()) return QString("a folder, modified %1").arg(date);
    return QString("%1, modified %2").arg(QLocale::c().formattedDataSize(info.size()), date);
}

}  // namespace

QString ConflictQuestion(const std::string& source, const std::string& target) {
    const QFileInfo existing(QFile::decodeName(target.c_str()));
    const QFileInfo incoming(QFile::decodeName(source.c_str()));
    // The merge note appears only when both sides are folders. The word "folder" or "file" depends
    // on the existing entry alone.
    const bool folders = existing.isDir() && incoming.isDir();
    QString text = QString("A %1 named '%2' already exists in '%3'.")
                       .arg(existing.isDir() ? "folder" : "file", existing.fileName(),
                            existing.absolutePath());
    text += QString("\n\nExisting: %1\nNew: %2").arg(Described(existing), Described(incoming));
    if (folders) text += "\n\nReplace merges the two folders.";
    return text;
}

ConflictDialog::ConflictDialog(QWidget* parent, const std::string& source,
                               const std::string& target)
    : QDialog(parent) {
    setWindowTitle("File Exists");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(ConflictQuestion(source, target), this));
    forAll_ = new QCheckBox("&Apply to all remaining conflicts", this);
    layout->addWidget(forAll_);
    auto* row = new QHBoxLayout;
    const struct {
        ConflictChoice choice;
        const char* text;
    } kButtons[] = {{ConflictChoice::Replace, "&Replace"},
                    {ConflictChoice::Skip, "&Skip"},
                    {ConflictChoice::KeepBoth, "&Keep Both"},
                    {ConflictChoice::Cancel, "Cancel"}};
    for (const auto& entry : kButtons) {
        auto* button = new QPushButton(entry.text, this);
        // Indexed by the enum value, so the four choices must be 0 to 3 to fit buttons_.
        buttons_[int(entry.choice)] = button;
        row->addWidget(button);
        const ConflictChoice choice = entry.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] { choose(choice); });
    }
    // Skip is the default button, so pressing Enter skips.
    buttons_[int(ConflictChoice::Skip)]->setDefault(true);
    layout->addLayout(row);
}

void ConflictDialog::choose(ConflictChoice choice) {
    choice_ = choice;
    if (choice == ConflictChoice::Cancel)
        reject();
    else
        accept();
}

ConflictAnswer ConflictDialog::answer() const {
    if (result() != QDialog::Accepted) return {ConflictChoice::Cancel, false};
    return {choice_, forAll_->isChecked()};
}

QPushButton* ConflictDialog::button(ConflictChoice choice) const {
    return buttons_[int(choice)];
}

ConflictAnswer AskConflict(QWidget* parent, const std::string& source, const std::string& target) {
    ConflictDialog dialog(parent, source, target);
    dialog.exec();
    return dialog.answer();
}

}  // namespace pelora
