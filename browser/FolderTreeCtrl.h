// The tree view of the folder pane. It tells its pane which key moved the
// selection, and which keys are held, for the keyboard navigation delay.
// Files dropped on a folder go there: while a drag hovers, the folder under
// the pointer is marked, opens after a while, and the tree scrolls near its
// top and bottom edges.
#pragma once

#include <QPersistentModelIndex>
#include <QTimer>
#include <QTreeView>
#include <string>
#include <vector>

namespace pelora {

class FolderTreeCtrl : public QTreeView {
    Q_OBJECT
  public:
    explicit FolderTreeCtrl(QWidget* parent = nullptr);

    // The key being handled now, 0 outside a key press: a selection change
    // made while it is set came from the keyboard.
    [[nodiscard]] int keyInProgress() const { return keyInProgress_; }
    // The folder a drag over the tree is marked on; invalid when none.
    [[nodiscard]] QModelIndex dropTarget() const { return dropTarget_; }

  signals:
    void keyPressed(int key);
    void keyReleased(int key, bool autoRepeat);
    void focusLost();
    void filesDropped(const std::vector<std::string>& paths, const std::string& folder, bool copy);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

  private:
    // The folder under the pointer that takes files; empty when none.
    [[nodiscard]] std::string dropFolderAt(const QPoint& at, QModelIndex& index) const;
    void endDrag();

    int keyInProgress_ = 0;
    QPersistentModelIndex dropTarget_;
    QTimer expandTimer_;
    QTimer scrollTimer_;
    int scrollStep_ = 0;  // -1 up, 1 down, 0 none
};

}  // namespace pelora
