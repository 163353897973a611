/*
 * Shows a one-line edit for a file name and keeps name_ in step with it. The constructor copies
 * the caller's text in, init loads it into the edit, and each user edit is copied back as UTF-8.
 */
#include "dialogs/RenameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

namespace pondel {

namespace {
constexpr int kRenameTemplate = 103;
constexpr int kNameEdit = 1015;
}  // namespace

RenameDialog::RenameDialog(const char* name, size_t capacity, QWidget* parent)
    : PondelDialog(kRenameTemplate, parent) {
    setWindowTitle("Rename File");
    // The caller's text is read up to capacity bytes, then copied into the fixed name_ buffer.
    const std::string text = TextOfBuffer(name, capacity);
    CopyToBuffer(name_, sizeof name_, text.data(), text.size());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("New File Name:"));
    edit_ = new QLineEdit;
    edit_->setObjectName("name");
    edit_->setMinimumWidth(320);
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // OK and Cancel are bound to control numbers 1 and 2.
    bindButton(buttons->button(QDialogButtonBox::Ok), 1);
    bindButton(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    connect(edit_, &QLineEdit::textEdited, this, [this] { dispatch(kNameEdit, kChanged); });
}

void RenameDialog::init() {
    // Selecting all lets typing replace the old name at once.
    edit_->setText(QString::fromUtf8(name_));
    edit_->selectAll();
}

void RenameDialog::command(int control, int code) {
    if (control != kNameEdit) return;
    const QByteArray text = edit_->text().toUtf8();
    // This runs on each user keystroke, so name() follows the edit as typed.
    CopyToBuffer(name_, sizeof name_, text.constData(), size_t(text.size()));
}

}  // namespace pondel
