/*
 * Shows one check box per entry of ImageTypes, all checked at first, with buttons that check or
 * clear every box and with OK and Cancel to end the dialog. Each item's label is only for reading.
 * Its MIME type is stored apart under Qt::UserRole, and chosenTypes collects those stored types
 * once the dialog has been accepted.
 */
#include "AssociationDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "DesktopEntry.h"

namespace mavrel {

AssociationDialog::AssociationDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("File Associations");
    auto* label = new QLabel("Open these image types with Pelora:");
    list_ = new QListWidget;
    list_->setObjectName("types");
    for (const ImageType& type : ImageTypes()) {
        auto* item = new QListWidgetItem(QString("%1 (%2)").arg(type.name, type.mime), list_);
        // The MIME type is kept as item data so that chosenTypes never has to parse it back out of
        // the "name (mime)" label.
        item->setData(Qt::UserRole, QString(type.mime));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    auto* all = new QPushButton("Select &All");
    auto* none = new QPushButton("&Clear All");
    connect(all, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { checkAll(false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName("buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(list_, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(420, 460);
}

// Walks the rows in order, so the result keeps the order of ImageTypes, and it is empty when every
// box is cleared.
QStringList AssociationDialog::chosenTypes() const {
    QStringList types;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (item->checkState() == Qt::Checked) types.append(item->data(Qt::UserRole).toString());
    }
    return types;
}

void AssociationDialog::checkAll(bool checked) {
    for (int row = 0; row < list_->count(); ++row)
        list_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace mavrel
