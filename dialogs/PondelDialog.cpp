/*
 * Gives every dialog one route for control events: run calls init before exec, dispatch sends each
 * event to command, and identifiers 1 and 2 then end the dialog.
 */
#include "dialogs/PondelDialog.h"

#include <QAbstractButton>

namespace pondel {

PondelDialog::PondelDialog(int templateId, QWidget* parent)
    : QDialog(parent), templateId_(templateId) {}

int PondelDialog::run() {
    init();
    const int code = exec();
    // Any other exec result counts as Cancel, so callers see only 1 or 2.
    return code == 1 ? 1 : 2;
}

void PondelDialog::dispatch(int control, int code) {
    command(control, code);
    if (control == 1 || control == 2) done(control);
}

void PondelDialog::bindButton(QAbstractButton* button, int control) {
    connect(button, &QAbstractButton::clicked, this, [this, control] { dispatch(control); });
}

}  // namespace pondel
