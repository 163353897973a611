// The file list's thumbnail style: a grid of fixed cells (thumbnail, image
// size line, caption) painted, scrolled, hit-tested and selected by the view
// itself, over the list's own model and selection.
#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <QTimer>
#include <memory>

#include "browser/ThumbGrid.h"

namespace pelora {

class FileListModel;
class TipWindow;

class ThumbView : public QAbstractItemView {
    Q_OBJECT
  public:
    explicit ThumbView(QWidget* parent = nullptr);
    ~ThumbView() override;

    // A FileListModel; other models show without the image size line.
    void setModel(QAbstractItemModel* model) override;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    [[nodiscard]] const ThumbGrid& grid() const { return grid_; }
    // The rows whose cells are on screen; first > last when none is.
    [[nodiscard]] std::pair<int, int> visibleRows() const;

    // The view's timers, driven by hand in tests: the rubber band's
    // auto-scroll (50 ms), the hover tip (200 ms) and the debounced
    // visible-range report (60 ms).
    [[nodiscard]] bool autoScrollActive() const { return autoScroll_.isActive(); }
    void autoScrollTick();
    [[nodiscard]] bool tipPending() const { return tipTimer_.isActive(); }
    void showPendingTip();
    [[nodiscard]] const TipWindow* tipWindow() const { return tip_.get(); }
    [[nodiscard]] bool tipShown() const;
    void flushVisibleRange();

  signals:
    // The press was on a row and the pointer moved more than 6 pixels.
    void dragRequested();
    // The rows on screen changed (scroll, resize, rows); debounced.
    void visibleRangeChanged(int first, int last);

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void reset() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;

  private:
    struct Press {
        bool active = false;
        bool onRow = false;
        bool dropOthers = false;  // a plain press on a selected row
        bool dragRequested = false;
        QPoint start;  // content coordinates
    };

    void relayout();
    void scheduleVisibleRange();
    void drawCell(QPainter& painter, int row, bool focused) const;
    [[nodiscard]] QModelIndex rowIndex(int row) const;
    [[nodiscard]] bool rowSelected(int row) const;
    [[nodiscard]] QItemSelection rowsSelection(int first, int last) const;
    [[nodiscard]] QItemSelection spanSelection(const ThumbGrid::Span& span) const;
    [[nodiscard]] QPoint offset() const { return {horizontalOffset(), verticalOffset()}; }
    void updateBand(QPoint pointer);
    void endBand();
    void hover(QPoint pointer, QPoint global);
    void hideTip();

    FileListModel* files_ = nullptr;
    ThumbGrid grid_;
    Press press_;
    QPersistentModelIndex anchor_;
    bool banding_ = false;
    QRect band_;  // content coordinates
    QPoint lastPointer_;
    int autoScrollStep_ = 0;
    QTimer autoScroll_;
    QTimer tipTimer_;
    int tipRow_ = -1;
    QPoint tipPointer_;
    std::unique_ptr<TipWindow> tip_;
    QTimer visibleTimer_;
    std::pair<int, int> reported_{0, -2};
};

}  // namespace pelora
