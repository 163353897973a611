// "Tip of the Day": one tip, "Show tips at startup", Next Tip and Close. The
// tip shown next is kept in the profile ("tipNext" in section "Info"), so
// each opening goes on where the last one stopped, wrapping at the end.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tip {

class TipDialog : public QDialog {
    Q_OBJECT
  public:
    TipDialog(QStringList tips, bool showAtStart, QWidget* parent);
    [[nodiscard]] bool showAtStart() const;

  private:
    void showNextTip();

    QStringList tips_;
    QLabel* text_;
    QCheckBox* showAtStart_;
    QPushButton* next_;
};

}  // namespace tip
