// An edit with its up-down arrows, as the dialogs pair them: the arrows (and
// the arrow keys) only report steps, the owner applies its own rule and sets
// the text; typed text is read by the owner when editing finishes.
#pragma once

#include <QAbstractSpinBox>
#include <functional>

namespace pondel {

class StepEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit StepEdit(QWidget* parent = nullptr);

    std::function<void(bool up)> onStep;

    void setText(const QString& text);
    [[nodiscard]] QString currentText() const;
    // The user typed since the text was last set.
    [[nodiscard]] bool wasEdited() const;

    void stepBy(int steps) override;

  protected:
    [[nodiscard]] StepEnabled stepEnabled() const override;
};

}  // namespace pondel
