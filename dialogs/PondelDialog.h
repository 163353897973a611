// The library's small dialog framework: each dialog is an object with a
// template number and three hooks. init runs before the dialog shows;
// command runs for every control event (control identifier, notification
// code) and OK (1) and Cancel (2) then end the dialog with their identifier
// as its end code; notify runs for the notifications of sliders and spins.
// Qt's object tree already finds the object behind a window, so there is no
// table of windows to objects.
#pragma once

#include <QDialog>

class QAbstractButton;

namespace pondel {

class PondelDialog : public QDialog {
    Q_OBJECT
  public:
    PondelDialog(int templateId, QWidget* parent);

    [[nodiscard]] int templateId() const { return templateId_; }
    // Runs init and the modal dialog; returns 1 (OK) or 2 (Cancel).
    int run();

  protected:
    // Notification codes passed to command.
    enum Code { kClicked = 0, kChanged = 1, kLostFocus = 2 };

    virtual void init() {}
    virtual void command(int control, int code) {}
    virtual void notify(int control, int code) {}

    // Forwards a control event to command; ends the dialog on 1 and 2.
    void dispatch(int control, int code = kClicked);
    // `button`'s clicks reach command as `control`.
    void bindButton(QAbstractButton* button, int control);

    void accept() override { dispatch(1); }
    void reject() override { dispatch(2); }

  private:
    int templateId_;
};

}  // namespace pondel
