/*
 * Turns a spin box into an edit whose arrows only call the owner's onStep, while the owner sets
 * the text and checks for typing.
 */
#include "dialogs/StepEdit.h"

#include <QLineEdit>

namespace pondel {

StepEdit::StepEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setKeyboardTracking(true);
    setAccelerated(true);
}

void StepEdit::setText(const QString& text) {
    if (lineEdit()->text() != text) lineEdit()->setText(text);
    // Clearing the flag after every set means wasEdited reports only typing since this call.
    lineEdit()->setModified(false);
}

QString StepEdit::currentText() const {
    return lineEdit()->text();
}

bool StepEdit::wasEdited() const {
    return lineEdit()->isModified();
}

void StepEdit::stepBy(int steps) {
    if (!onStep) return;
    const bool up = steps > 0;
    // A multi-unit step, such as an accelerated one, calls onStep once per unit.
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        onStep(up);
}

QAbstractSpinBox::StepEnabled StepEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

}  // namespace pondel
