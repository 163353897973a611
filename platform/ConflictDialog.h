// The question asked when a copy or move finds its target taken: Replace,
// Skip, Keep both or Cancel, optionally for all remaining conflicts.
#pragma once

#include <QDialog>
#include <string>

#include "platform/FileOperation.h"

class QCheckBox;
class QPushButton;

namespace pelora {

// "A file named 'a.jpg' already exists in '/x'." with both files' sizes and dates.
[[nodiscard]] QString ConflictQuestion(const std::string& source, const std::string& target);

class ConflictDialog : public QDialog {
    Q_OBJECT
  public:
    ConflictDialog(QWidget* parent, const std::string& source, const std::string& target);
    // Cancel, unless a choice button was pressed.
    [[nodiscard]] ConflictAnswer answer() const;
    [[nodiscard]] QPushButton* button(ConflictChoice choice) const;
    [[nodiscard]] QCheckBox* forAllBox() const { return forAll_; }

  private:
    void choose(ConflictChoice choice);

    QPushButton* buttons_[4] = {};
    QCheckBox* forAll_ = nullptr;
    ConflictChoice choice_ = ConflictChoice::Cancel;
};

// Shows the dialog modally and returns the answer.
[[nodiscard]] ConflictAnswer AskConflict(QWidget* parent, const std::string& source,
                                         const std::string& target);

}  // namespace pelora
