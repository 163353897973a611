// The tree view of the folder pane. It tells its pane which key moved the
// selection, and which keys are held, for the keyboard navigation delay.
#pragma once

#include <QTreeView>

namespace pelora {

class FolderTreeCtrl : public QTreeView {
    Q_OBJECT
  public:
    explicit FolderTreeCtrl(QWidget* parent = nullptr);

    // The key being handled now, 0 outside a key press: a selection change
    // made while it is set came from the keyboard.
    [[nodiscard]] int keyInProgress() const { return keyInProgress_; }

  signals:
    void keyPressed(int key);
    void keyReleased(int key, bool autoRepeat);
    void focusLost();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int keyInProgress_ = 0;
};

}  // namespace pelora
