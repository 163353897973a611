// "File Associations": the image types Pelora reads, each with a check box.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace mavrel {

class AssociationDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AssociationDialog(QWidget* parent);
    // The MIME types whose box is checked.
    [[nodiscard]] QStringList chosenTypes() const;

  private:
    void checkAll(bool checked);

    QListWidget* list_;
};

}  // namespace mavrel
