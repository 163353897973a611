// The filestrip window: the thumbnails of the folder image list in a row or
// a column like a film, the current one highlighted, each with its position
// number. A click selects; the strip scrolls to keep the current cell in
// sight. Its worker fills the thumbnails whenever the list changes.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <memory>

#include "browser/FileStripGeometry.h"
#include "browser/FolderImageList.h"
#include "browser/StripWorker.h"

namespace pelora {

class ThumbStore;
class TipWindow;

// The hover text of item `position`: name, dimension, folder and position.
[[nodiscard]] QString FileStripTipText(const FolderImageList& list, int position);

class CFileStripWnd : public QAbstractScrollArea, private FolderImageListener {
    Q_OBJECT
  public:
    CFileStripWnd(FolderImageList& list, ThumbStore& store, QWidget* parent = nullptr);
    ~CFileStripWnd() override;

    // Horizontal when docked at the top or bottom, vertical at the sides.
    void setOrientation(StripOrientation orientation);
    [[nodiscard]] StripOrientation orientation() const { return layout_.orientation; }
    [[nodiscard]] const FileStripGeometry& stripLayout() const { return layout_; }
    [[nodiscard]] int scrollPosition() const;
    // Across the strip: 111, plus a scroll bar while the cells do not fit.
    [[nodiscard]] int thickness() const;

    // A thumbnail pass over the items that have none; stopThumbnails ends
    // it at the next item (a refused close or double click waits for that).
    void startThumbnails();
    void stopThumbnails();
    [[nodiscard]] bool makingThumbnails() const { return worker_.busy(); }
    [[nodiscard]] const StripWorker& worker() const { return worker_; }

    [[nodiscard]] bool tipShown() const;
    [[nodiscard]] QString tipText() const;

  signals:
    void thumbnailPassFinished();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void currentItemShown(const std::string& path, uint16_t formatCode) override;
    void listChanged() override;
    void itemChanged(int position) override;
    void thumbnailWanted(int position) override;

    [[nodiscard]] QScrollBar* lengthBar() const;
    [[nodiscard]] int visibleLength() const;
    void relayout();
    void showCurrent();
    void aim();
    void updateCell(int position);
    void paintCell(QPainter& painter, int position, int scroll);
    void showPendingTip();
    void hideTip();

    FolderImageList& list_;
    FileStripGeometry layout_;
    StripWorker worker_;
    std::unique_ptr<TipWindow> tip_;
    QTimer tipTimer_;
    int tipPosition_ = 0;
    QPoint tipPointer_;
};

}  // namespace pelora
