/*
 * Shows a model's rows as a grid of fixed cells laid out by ThumbGrid, and paints, scrolls,
 * hit-tests and selects them itself rather than through the base view. relayout refreshes grid_
 * and the scroll ranges whenever rows change or the base asks for geometry. Every geometry query
 * depends on that, because rows beyond grid_.itemCount get no rect. A left press fills press_,
 * which later moves and the release read: a press on a row can end as a deferred selection change
 * or a drag request, and a press on empty space grows a rubber band that auto-scrolls vertically.
 * Hover tips and the visible-range report each wait on a single-shot timer, so only a pause in
 * movement makes them fire.
 */
#include "browser/ThumbView.h"

#include <QApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cstdlib>

#include "browser/FileListModel.h"
#include "browser/ThumbTip.h"

namespace pelora {

namespace {

// Fills the viewport behind the cells, and is also the colour the band's focus frame is drawn
// against.
const QColor kBackground(138, 138, 128);
const QColor kCell(236, 233, 216);
const QColor kSelectedFocused(49, 106, 197);
// Used only for the upper part of a selected cell. A selected caption band without focus uses
// kCell instead.
const QColor kSelectedUnfocused(187, 181, 158);

// Single step of both scroll bars and therefore of each auto-scroll tick: 10 px every 50 ms, which
// is 200 px per second.
constexpr int kLine = 10;
// The horizontal page step is fixed, while the vertical page step follows the viewport height set
// in relayout.
constexpr int kHorizontalPage = 50;
// A drag needs more than 6 px on either axis, so 7 px is the first distance that counts.
constexpr int kDragDistance = 6;
constexpr int kAutoScrollMs = 50;
constexpr int kTipDelayMs = 200;
constexpr int kVisibleRangeDelayMs = 60;
constexpr int kIconSize = 32;
constexpr int kIconOffset = 24;  // the icon is placed as if 24 pixels wide

}  // namespace

ThumbView::ThumbView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    // Mouse tracking delivers button-less moves, which drive the hover tip.
    viewport()->setMouseTracking(true);
    // paintEvent fills every exposed area itself, so automatic filling would only paint it twice.
    viewport()->setAutoFillBackground(false);
    // Times New Roman where it is installed, else a serif with its metrics,
    // else whatever serif the system has.
    QFont font(QStringLiteral("Times New Roman"));
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("Nimbus Roman"), QStringLiteral("Tinos")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(15);
    setFont(font);
    horizontalScrollBar()->setSingleStep(kLine);
    verticalScrollBar()->setSingleStep(kLine);

    // The auto-scroll timer repeats. The tip and visible-range timers below are single-shot and
    // restart on each new trigger.
    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &ThumbView::autoScrollTick);
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(kTipDelayMs);
    connect(&tipTimer_, &QTimer::timeout, this, &ThumbView::showPendingTip);
    visibleTimer_.setSingleShot(true);
    visibleTimer_.setInterval(kVisibleRangeDelayMs);
    connect(&visibleTimer_, &QTimer::timeout, this, &ThumbView::flushVisibleRange);
}

ThumbView::~ThumbView() = default;

void ThumbView::setModel(QAbstractItemModel* model) {
    // Drops every connection from the old model to this view, so a model no longer shown cannot
    // call relayout.
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    // Stays null for any other model class. Without it no hover tip and no image size line are
    // shown.
    files_ = qobject_cast<FileListModel*>(model);
    if (model != nullptr) {
        // The base view lays out later; the grid must know the rows at once.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &ThumbView::relayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ThumbView::relayout);
    }
    // Runs even for a null model, so the grid falls back to zero items.
    relayout();
}

QModelIndex ThumbView::rowIndex(int row) const {
    // Column 0 under the root index. Without a model the index is invalid, which makes every row
    // query fail.
    return model() != nullptr ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

bool ThumbView::rowSelected(int row) const {
    return selectionModel() != nullptr && selectionModel()->isSelected(rowIndex(row));
}

QItemSelection ThumbView::rowsSelection(int first, int last) const {
    if (model() == nullptr || first > last) return {};
    // Spans every column so a row is selected whole. A column count of 0 is treated as a single
    // column.
    const int lastColumn = std::max(0, model()->columnCount(rootIndex()) - 1);
    return QItemSelection(rowIndex(first), model()->index(last, lastColumn, rootIndex()));
}

QItemSelection ThumbView::spanSelection(const ThumbGrid::Span& span) const {
    QItemSelection selection;
    // A span is a block of grid rows and columns; each grid row becomes one run of model rows.
    if (span.empty()) return selection;
    for (int row = span.firstRow; row <= span.lastRow; ++row) {
        const int first = row * grid_.perRow + span.firstColumn;
        // Clamped so a short last grid row selects nothing past the items. Example: perRow 5,
        // itemCount 12, span rows 1–2, columns 1–3 gives 6–8 and 11–11. A start past the items,
        // such as 11 with itemCount 10, gives an empty run through rowsSelection.
        const int last = std::min(grid_.itemCount - 1, row * grid_.perRow + span.lastColumn);
        selection.merge(rowsSelection(first, last), QItemSelectionModel::Select);
    }
    return selection;
}

// ---- Geometry and scrolling

void ThumbView::relayout() {
    // Scroll ranges are content size minus viewport size, never below zero. Content 1000 px high
    // in a 400 px viewport gives 0–600.
    const int count = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    const QSize client = viewport()->size();
    grid_.layout(client.width(), client.height(), count,
                 style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, grid_.contentWidth - client.width()));
    across->setPageStep(kHorizontalPage);
    across->setSingleStep(kLine);
    QScrollBar* down = verticalScrollBar();
    down->setRange(0, std::max(0, grid_.contentHeight - client.height()));
    down->setPageStep(std::max(1, client.height()));
    down->setSingleStep(kLine);
    viewport()->update();
    scheduleVisibleRange();
}

void ThumbView::updateGeometries() {
    // Any geometry update the base requests, such as on a resize, rebuilds the grid and scroll
    // ranges first.
    relayout();
    QAbstractItemView::updateGeometries();
}

void ThumbView::reset() {
    QAbstractItemView::reset();
    anchor_ = QPersistentModelIndex();
    press_ = {};
    endBand();
    hideTip();
    // visibleRows never returns {0, -2}, not even when nothing is visible ({0, -1}), so the next
    // flush always emits.
    reported_ = {0, -2};  // report the new rows even when the range is the same
    relayout();
}

int ThumbView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int ThumbView::verticalOffset() const {
    return verticalScrollBar()->value();
}

void ThumbView::scrollContentsBy(int dx, int dy) {
    // Shifts the pixels already painted; only the exposed strip is repainted.
    viewport()->scroll(dx, dy);
    scheduleVisibleRange();
}

QRect ThumbView::visualRect(const QModelIndex& index) const {
    // Rows the grid does not hold yet, and indexes from other models, have no rect.
    if (!index.isValid() || index.model() != model() || index.row() >= grid_.itemCount) return {};
    return grid_.cellRect(index.row(), horizontalOffset(), verticalOffset());
}

QModelIndex ThumbView::indexAt(const QPoint& point) const {
    // hitTest gives a negative row for points between or outside cells.
    const int row = grid_.hitTest(point, horizontalOffset(), verticalOffset());
    return row >= 0 ? rowIndex(row) : QModelIndex();
}

void ThumbView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.row() >= grid_.itemCount) return;
    // Example: perRow 4 and model row 9 give grid row 2, column 1.
    const int row = index.row() / grid_.perRow;
    const int column = index.row() % grid_.perRow;
    const int top = row * ThumbGrid::kStrideY, bottom = top + ThumbGrid::kStrideY;
    const int height = viewport()->height();
    int sy = verticalOffset();
    switch (hint) {
        case PositionAtTop:
            sy = top;
            break;
        case PositionAtBottom:
            sy = bottom - height;
            break;
        case PositionAtCenter:
            // Centres the cell's full stride in the viewport.
            sy = top - (height - ThumbGrid::kStrideY) / 2;
            break;
        case EnsureVisible:
            if (top < sy)
                sy = top;
            else if (bottom > sy + height)
                sy = std::min(top, bottom - height);
            break;
    }
    // QScrollBar clamps the value to its range, so a negative PositionAtBottom result ends at 0.
    verticalScrollBar()->setValue(sy);
    const int left = column * ThumbGrid::kStrideX, right = left + ThumbGrid::kStrideX;
    int sx = horizontalOffset();
    // Horizontal scrolling ignores the hint and only brings the column into view.
    if (left < sx)
        sx = left;
    else if (right > sx + viewport()->width())
        sx = std::min(left, right - viewport()->width());
    horizontalScrollBar()->setValue(sx);
}

std::pair<int, int> ThumbView::visibleRows() const {
    const ThumbGrid::Span span =
        grid_.cellsMeeting(viewport()->rect(), horizontalOffset(), verticalOffset());
    // first > last signals no visible cells.
    if (span.empty()) return {0, -1};
    return {grid_.firstIndex(span), grid_.lastIndex(span)};
}

void ThumbView::scheduleVisibleRange() {
    // Restarting the single-shot timer means the report waits until 60 ms pass with no scroll or
    // relayout.
    visibleTimer_.start();
}

void ThumbView::flushVisibleRange() {
    // Stopping first lets a direct call cancel a pending timeout.
    visibleTimer_.stop();
    const std::pair<int, int> range = visibleRows();
    if (range == reported_) return;
    reported_ = range;
    emit visibleRangeChanged(range.first, range.second);
}

QModelIndex ThumbView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = grid_.itemCount;
    if (count == 0) return {};
    const QModelIndex current = currentIndex();
    // Without a current item, any move lands on the first row.
    if (!current.isValid()) return rowIndex(0);
    const int row = current.row();
    const int perRow = grid_.perRow;
    // Counts whole cells that fit in the viewport, at least 1.
    const int pageRows = std::max(1, viewport()->height() / ThumbGrid::kStrideY);
    int target = row;
    switch (action) {
        case MoveLeft:
        case MovePrevious:
            // Left and right move in model order, so they wrap to the neighbouring grid row.
            target = row - 1;
            break;
        case MoveRight:
        case MoveNext:
            target = row + 1;
            break;
        case MoveUp:
            target = row - perRow;
            break;
        case MoveDown:
            target = row + perRow;
            break;
        case MoveHome:
            target = 0;
            break;
        case MoveEnd:
            target = count - 1;
            break;
        case MovePageUp:
            target = row - pageRows * perRow;
            break;
        case MovePageDown:
            target = row + pageRows * perRow;
            break;
    }
    // Up and down stay in the column unless there is no row beyond.
    if ((action == MoveUp || action == MoveDown) && (target < 0 || target >= count)) target = row;
    // Other moves clamp to the ends. With perRow 5 and count 12, MoveDown from 8 would reach 13
    // and stays at 8. MovePageDown by 2 rows from 8 would reach 18 and clamps to 11.
    return rowIndex(std::clamp(target, 0, count - 1));
}

void ThumbView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    if (selectionModel() == nullptr) return;
    const ThumbGrid::Span span =
        grid_.cellsMeeting(rect.normalized(), horizontalOffset(), verticalOffset());
    selectionModel()->select(spanSelection(span), flags | QItemSelectionModel::Rows);
}

QRegion ThumbView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    // Only visible rows contribute, so a large selection costs only what is on screen.
    const auto [first, last] = visibleRows();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) continue;
        const int from = std::max(range.top(), first), to = std::min(range.bottom(), last);
        for (int row = from; row <= to; ++row)
            region += grid_.cellRect(row, horizontalOffset(), verticalOffset());
    }
    return region;
}

void ThumbView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                            const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (!topLeft.isValid() || !bottomRight.isValid()) return;
    // Repaints only the changed cells that are on screen, for example when a thumbnail arrives.
    const auto [first, last] = visibleRows();
    const int from = std::max(topLeft.row(), first), to = std::min(bottomRight.row(), last);
    for (int row = from; row <= to; ++row)
        viewport()->update(grid_.cellRect(row, horizontalOffset(), verticalOffset()));
}

// ---- Painting

void ThumbView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Fills before the model check, so a view without a model still clears its area.
    painter.fillRect(area, kBackground);
    if (model() == nullptr) return;
    painter.setFont(font());
    const bool focused = hasFocus();
    const ThumbGrid::Span span = grid_.cellsMeeting(area, horizontalOffset(), verticalOffset());
    // Taking the smaller count keeps painting inside both the grid and the model.
    const int count = std::min(grid_.itemCount, model()->rowCount(rootIndex()));
    for (int row = span.firstRow; !span.empty() && row <= span.lastRow; ++row) {
        for (int column = span.firstColumn; column <= span.lastColumn; ++column) {
            const int index = row * grid_.perRow + column;
            // Later columns in this grid row are past the end too. Every later grid row then
            // breaks at once.
            if (index >= count) break;
            drawCell(painter, index, focused);
        }
    }
    // The band is drawn last so its frame lies over the cells. band_ is in content coordinates, so
    // it is shifted back by the scroll offset.
    if (banding_) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = band_.translated(-offset());
        option.backgroundColor = kBackground;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ThumbView::drawCell(QPainter& painter, int row, bool focused) const {
    // From top to bottom a cell holds the thumbnail or icon area, an optional image size line, and
    // a caption band of kCaptionHeight with a 1 px frame.
    const QRect cell = grid_.cellRect(row, horizontalOffset(), verticalOffset());
    const QModelIndex index = rowIndex(row);
    const bool selected = rowSelected(row);
    const QPalette& colours = palette();
    const int left = cell.left(), top = cell.top();
    // QRect's bottom is inclusive, hence the +1. A cell at top 0, 100 high, with a 20 px caption
    // gives a band covering 80–99.
    const QRect band(left, cell.bottom() - ThumbGrid::kCaptionHeight + 1, cell.width(),
                     ThumbGrid::kCaptionHeight);

    painter.fillRect(QRect(left, top, cell.width(), cell.height() - ThumbGrid::kCaptionHeight),
                     selected ? (focused ? kSelectedFocused : kSelectedUnfocused) : kCell);

    const QImage thumb = index.data(FileListModel::ThumbRole).value<QImage>();
    if (!thumb.isNull()) {
        const int w = thumb.width(), h = thumb.height();
        // Centres the image in the thumbnail box and then moves it 3 px right and down. An image
        // exactly kThumbWidth wide starts 3 px inside the cell.
        const int x = left + (ThumbGrid::kThumbWidth - w) / 2 + 3;
        const int y = top + (ThumbGrid::kThumbHeight - h) / 2 + 3;
        const QColor shadow = colours.color(QPalette::Dark);
        const QColor light = colours.color(QPalette::Light);
        // A 1 px sunken frame just outside the image: dark above and left, light below and right.
        // The right edge is one pixel taller, so the light colour owns the lower-right corner.
        painter.fillRect(QRect(x - 1, y - 1, w + 2, 1), shadow);  // top
        painter.fillRect(QRect(x - 1, y, 1, h), shadow);          // left
        painter.fillRect(QRect(x - 1, y + h, w + 1, 1), light);   // bottom
        painter.fillRect(QRect(x + w, y, 1, h + 1), light);       // right
        painter.drawImage(x, y, thumb);
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // A 32 px icon centred as though 24 px wide sits 4 px right and 4 px below the box centre.
        icon.paint(&painter,
                   QRect(left + (ThumbGrid::kThumbWidth - kIconOffset) / 2,
                         top + (ThumbGrid::kThumbHeight - kIconOffset) / 2, kIconSize, kIconSize));
    }

    const int kind = index.data(FileListModel::KindRole).toInt();
    // Unselected captions take their colour from the item's kind.
    painter.fillRect(band, selected ? (focused ? kSelectedFocused : kCell) : CaptionColour(kind));
    // White text only on the focused selection colour.
    painter.setPen(selected && focused ? Qt::white : Qt::black);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, band.width()));
    // The size line needs a thumbnail and a FileListModel, for example "4000x3000x24b".
    if (!thumb.isNull() && files_ != nullptr) {
        const FileItem& item = files_->row(row);
        const QString dimensions = QStringLiteral("%1x%2x%3b")
                                       .arg(item.imageWidth)
                                       .arg(item.imageHeight)
                                       .arg(item.bitCount);
        // A serif wider than Times would cut "4000x3000x24b": narrow it.
        const int room = cell.width() - 2;
        const int wide = painter.fontMetrics().horizontalAdvance(dimensions);
        painter.save();
        if (wide > room) {
            QFont narrow = painter.font();
            // Stretch is a percentage with a floor of 50. Room 98 px for 120 px of text gives 81;
            // 250 px of text would give 39, which rises to 50.
            narrow.setStretch(std::max(50, room * 100 / wide));
            painter.setFont(narrow);
        }
        painter.drawText(QRect(left, band.top() - ThumbGrid::kDimensionsHeight, cell.width(),
                               ThumbGrid::kDimensionsHeight),
                         Qt::AlignCenter | Qt::TextSingleLine, dimensions);
        // restore brings back the normal font for the caption text of the cells after this one.
        painter.restore();
    }
    const QColor face = colours.color(QPalette::Button);
    const QColor light = colours.color(QPalette::Light);
    // Frames the caption band with the button face colour on top and left and light on bottom and
    // right.
    painter.fillRect(QRect(band.left(), band.top(), band.width(), 1), face);
    painter.fillRect(QRect(band.left(), band.top(), 1, band.height()), face);
    painter.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), light);
    painter.fillRect(QRect(band.right(), band.top(), 1, band.height()), light);
}

// ---- Mouse

void ThumbView::mousePressEvent(QMouseEvent* event) {
    hideTip();
    if (model() == nullptr || selectionModel() == nullptr) return;
    const QPoint point = event->position().toPoint();
    const int hit = grid_.hitTest(point, horizontalOffset(), verticalOffset());
    const auto rows = QItemSelectionModel::Rows;
    // Right press: empty space clears the selection, and an unselected row becomes the only
    // selection and current. A row already selected keeps the whole selection.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        if (hit < 0) {
            selectionModel()->clearSelection();
        } else if (!rowSelected(hit)) {
            selectionModel()->setCurrentIndex(rowIndex(hit),
                                              QItemSelectionModel::ClearAndSelect | rows);
        }
        return;
    }
    // Other buttons do nothing beyond hiding the tip.
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    press_ = {};
    press_.active = true;
    press_.onRow = hit >= 0;
    // Stored in content coordinates so the band's start stays on its cell while auto-scroll moves
    // the view.
    press_.start = point + offset();
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    // Shift takes precedence over Control. The range runs from the anchor, or from the hit row
    // when there is none, and replaces the selection. The anchor stays put, so repeated
    // shift-clicks pivot on it.
    if (shift && hit >= 0) {
        const int anchor = anchor_.isValid() ? anchor_.row() : hit;
        selectionModel()->select(rowsSelection(std::min(anchor, hit), std::max(anchor, hit)),
                                 QItemSelectionModel::ClearAndSelect | rows);
        selectionModel()->setCurrentIndex(rowIndex(hit), QItemSelectionModel::NoUpdate);
    } else if (!shift && !control) {
        // Pressing on a row already selected defers narrowing to the release, so dragging a
        // multi-selection keeps it all.
        if (hit < 0 || !rowSelected(hit))
            selectionModel()->clearSelection();
        else
            press_.dropOthers = true;
        if (hit >= 0) {
            anchor_ = rowIndex(hit);
            selectionModel()->setCurrentIndex(rowIndex(hit), QItemSelectionModel::Select | rows);
        }
    } else if (control && hit >= 0) {
        anchor_ = rowIndex(hit);
    }
}

void ThumbView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Without an active left press, movement only drives the hover tip.
    if (!press_.active || !event->buttons().testFlag(Qt::LeftButton)) {
        hover(point, event->globalPosition().toPoint());
        return;
    }
    if (!press_.onRow) {
        updateBand(point);
        return;
    }
    // Measured in content coordinates, so auto-scroll changes count as movement. The signal fires
    // once per press.
    const QPoint moved = point + offset() - press_.start;
    if (!press_.dragRequested &&
        (std::abs(moved.x()) > kDragDistance || std::abs(moved.y()) > kDragDistance)) {
        press_.dragRequested = true;
        emit dragRequested();
    }
}

void ThumbView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !press_.active) return;
    // Reset before any selection call, so a nested event sees no press.
    const Press press = press_;
    press_ = {};
    endBand();
    if (press.dragRequested || selectionModel() == nullptr) return;
    const int hit =
        grid_.hitTest(event->position().toPoint(), horizontalOffset(), verticalOffset());
    // Releasing on empty space leaves the selection as the press and band left it.
    if (hit < 0) return;
    const auto rows = QItemSelectionModel::Rows;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        selectionModel()->select(rowIndex(hit), QItemSelectionModel::Toggle | rows);
        // Current moves only onto a row the toggle selected.
        if (rowSelected(hit))
            selectionModel()->setCurrentIndex(rowIndex(hit), QItemSelectionModel::NoUpdate);
    } else if (press.dropOthers) {
        // Narrows to the row under the release point, completing a plain press on a selected row
        // that never became a drag.
        selectionModel()->select(rowIndex(hit), QItemSelectionModel::ClearAndSelect | rows);
    }
}

void ThumbView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons and empty space count as an ordinary press, so the second click still selects
    // or clears.
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        mousePressEvent(event);
        return;
    }
    hideTip();
    // Clearing press_ makes the release after the double click do nothing.
    press_ = {};
    // Kept as a persistent index because slots on doubleClicked may change the model; activated is
    // emitted only if the row survives.
    const QPersistentModelIndex kept = index;
    emit doubleClicked(kept);
    if (kept.isValid()) emit activated(kept);
}

// ---- Rubber band

void ThumbView::updateBand(QPoint pointer) {
    // Kept so auto-scroll ticks can rebuild the band from the same viewport point.
    lastPointer_ = pointer;
    const QRect client = viewport()->rect();
    const QPoint clamped(std::clamp(pointer.x(), client.left(), client.right()),
                         std::clamp(pointer.y(), client.top(), client.bottom()));
    const QRect old = band_.translated(-offset());
    // The far corner is clamped into the viewport, so the band never extends past what is shown.
    band_ = QRect(press_.start, clamped + offset()).normalized();
    banding_ = true;
    // Both the old and new band rects are repainted with a 1 px margin for the frame.
    viewport()->update(old.adjusted(-1, -1, 1, 1));
    viewport()->update(band_.translated(-offset()).adjusted(-1, -1, 1, 1));

    // Rows whose cell meets the band are selected, the others not, except a
    // selected row whose cell holds the start point.
    QItemSelection selection = spanSelection(grid_.cellsMeeting(band_, 0, 0));
    const ThumbGrid::Span start = grid_.cellsMeeting(QRect(press_.start, QSize(1, 1)), 0, 0);
    for (int row = grid_.firstIndex(start); row <= grid_.lastIndex(start); ++row)
        if (grid_.inSpan(start, row) && rowSelected(row))
            selection.merge(rowsSelection(row, row), QItemSelectionModel::Select);
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Uses the unclamped pointer: above the viewport scrolls up, below scrolls down, and
    // horizontal overflow is ignored.
    autoScrollStep_ = pointer.y() < client.top() ? -1 : pointer.y() > client.bottom() ? 1 : 0;
    if (autoScrollStep_ == 0)
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start();
}

void ThumbView::autoScrollTick() {
    // Stops by itself once the press ended, was on a row, or the pointer came back inside.
    if (!press_.active || press_.onRow || autoScrollStep_ == 0) {
        autoScroll_.stop();
        return;
    }
    verticalScrollBar()->triggerAction(autoScrollStep_ < 0 ? QAbstractSlider::SliderSingleStepSub
                                                           : QAbstractSlider::SliderSingleStepAdd);
    // Re-running with the last pointer extends the band into the rows just scrolled in.
    updateBand(lastPointer_);
}

void ThumbView::endBand() {
    autoScroll_.stop();
    autoScrollStep_ = 0;
    // Repaints where the band was, before clearing it, so its frame is erased.
    if (banding_) viewport()->update(band_.translated(-offset()).adjusted(-1, -1, 1, 1));
    banding_ = false;
    band_ = {};
}

// ---- Hover tip

void ThumbView::hover(QPoint pointer, QPoint global) {
    const int row = grid_.hitTest(pointer, horizontalOffset(), verticalOffset());
    if (row < 0) {
        hideTip();
        return;
    }
    // Motion inside a cell does not restart the 200 ms wait.
    if (row == tipRow_) return;  // already shown or on its way
    if (tip_) tip_->hide();
    tipRow_ = row;
    // The tip later appears at the global point where the pointer entered the cell.
    tipPointer_ = global;
    tipTimer_.start();
}

void ThumbView::showPendingTip() {
    tipTimer_.stop();
    // The row may have gone away during the wait. No tip is shown without a FileListModel.
    if (tipRow_ < 0 || files_ == nullptr || tipRow_ >= files_->count()) return;
    if (QApplication::activeWindow() == nullptr) return;  // only while the program has the focus
    if (!tip_) {
        // Created on first use with the view as its parent.
        tip_ = std::make_unique<TipWindow>(this);
        tip_->setFont(font());
    }
    tip_->showText(ThumbTipText(*files_, tipRow_), tipPointer_);
}

bool ThumbView::tipShown() const {
    return tip_ && tip_->isVisible();
}

void ThumbView::hideTip() {
    tipTimer_.stop();
    // -1 makes the next hover over the same row start a new wait.
    tipRow_ = -1;
    if (tip_) tip_->hide();
}

void ThumbView::keyPressEvent(QKeyEvent* event) {
    hideTip();
    QAbstractItemView::keyPressEvent(event);
}

void ThumbView::focusInEvent(QFocusEvent* event) {
    QAbstractItemView::focusInEvent(event);
    // Selection colours depend on focus, so the whole viewport repaints on focus changes.
    viewport()->update();
}

void ThumbView::focusOutEvent(QFocusEvent* event) {
    QAbstractItemView::focusOutEvent(event);
    viewport()->update();
}

bool ThumbView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            // Swallowed so the base view does not also show the model's tooltip.
            return true;  // the view shows its own tip
        case QEvent::Leave:
            hideTip();
            break;
        default:
            break;
    }
    return QAbstractItemView::viewportEvent(event);
}

}  // namespace pelora
