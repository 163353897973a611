/*
 * Draws the filestrip as a scroll area over a FolderImageList, with FileStripGeometry placing
 * everything. The list reports its changes through the listener calls, which scroll to the current
 * item, relayout, repaint a cell, or restart the thumbnail worker. Every relayout and every scroll
 * aims the worker at the cells in the viewport. Painting fills the background, then the
 * perforations, then each cell that meets the area with its highlight, picture or icon, and
 * number. Resting on a cell starts a timer that shows a tip built by FileStripTipText; clicks,
 * keys, scrolling and leaving the viewport hide it.
 */
#include "browser/FileStripWnd.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <filesystem>

#include "browser/ThumbTip.h"
#include "platform/FilePath.h"
#include "platform/ShellNamespace.h"

namespace pelora {

namespace {

const QColor kBackground(74, 74, 74);
const QColor kHighlight(170, 181, 212);
const QColor kNumber(255, 255, 51);
constexpr int kTipDelayMs = 200;
constexpr int kIconLeft = 26;
constexpr int kIconTop = 21;
constexpr int kIconSize = 32;
constexpr int kPerforationRadius = 6;

// A shell item for a plain file, so that file's icon can stand in for a missing picture.
QIcon FileIcon(const std::string& path) {
    shell::ShellItem item;
    item.id = path;
    item.name = std::filesystem::path(path).filename().string();
    item.icon = shell::ItemIcon::File;
    return shell::IconOfItem(item);
}

}  // namespace

QString FileStripTipText(const FolderImageList& list, int position) {
    // A position outside 1..count gives an empty tip.
    if (position < 1 || position > list.count()) return {};
    const ImageListItem& item = list.itemAt(position);
    const std::filesystem::path path(item.path);
    std::string folder = path.parent_path().string();
    // The folder always ends in '/'. "/a/b.jpg" gives "/a/", and a file in the root keeps "/".
    if (folder.empty() || folder.back() != '/') folder += '/';
    return QStringLiteral("Name: ") + DisplayPath(path.filename().string()) +
           QStringLiteral("\nDimension: ") +
           QString::asprintf("%dx%dx%d bits", item.thumbnail.imageWidth, item.thumbnail.imageHeight,
                             item.thumbnail.bitCount) +
           QStringLiteral("\nPath: ") + DisplayPath(folder) + QStringLiteral("\nPosition: ") +
           QString::asprintf("%d of %d", position, list.count());
}

CFileStripWnd::CFileStripWnd(FolderImageList& list, ThumbStore& store, QWidget* parent)
    : QAbstractScrollArea(parent), list_(list), worker_(store, list) {
    setObjectName(QStringLiteral("FileStrip"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    // Tracking lets mouseMoveEvent see the pointer with no button held, which the hover tip needs.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Both bars start off; relayout turns the one along the strip on when the content is longer
    // than the strip.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(kTipDelayMs);
    connect(&tipTimer_, &QTimer::timeout, this, &CFileStripWnd::showPendingTip);
    connect(&worker_, &StripWorker::passFinished, this, &CFileStripWnd::thumbnailPassFinished);
    // Removed again in the destructor, so the list never calls a destroyed strip.
    list_.addListener(this);
    relayout();
}

CFileStripWnd::~CFileStripWnd() {
    list_.removeListener(this);
}

void CFileStripWnd::setOrientation(StripOrientation orientation) {
    if (orientation == layout_.orientation) return;
    // Read before the switch, because scrollPosition reads whichever bar lies along the strip.
    const int scroll = scrollPosition();
    lengthBar()->setValue(0);
    layout_.orientation = orientation;
    // The other dimension is free again: the dock gives the strip its length.
    if (orientation == StripOrientation::Horizontal) {
        // A vertical strip's relayout fixed the width; lifting that limit lets the dock set the
        // length.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    relayout();
    // The new bar clamps the old value to its own range.
    lengthBar()->setValue(scroll);
    showCurrent();
    viewport()->update();
}

QScrollBar* CFileStripWnd::lengthBar() const {
    return layout_.horizontal() ? horizontalScrollBar() : verticalScrollBar();
}

int CFileStripWnd::scrollPosition() const {
    return lengthBar()->value();
}

int CFileStripWnd::visibleLength() const {
    // The widget's size, not the viewport's.
    return layout_.horizontal() ? width() : height();
}

int CFileStripWnd::thickness() const {
    return layout_.thickness(visibleLength(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CFileStripWnd::relayout() {
    layout_.count = list_.count();
    const int visible = visibleLength();
    const bool scrolls = layout_.contentLength() > visible;
    const Qt::ScrollBarPolicy policy = scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (layout_.horizontal()) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(policy);
        // Fixed across the strip, with room for the scroll bar while it shows.
        setFixedHeight(thickness());
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(policy);
        setFixedWidth(thickness());
    }
    QScrollBar* bar = lengthBar();
    bar->setRange(0, layout_.maxScroll(visible));
    bar->setSingleStep(FileStripGeometry::kLineStep);
    // At least 1, because a zero page step would make paging a no-op while the strip has no
    // length.
    bar->setPageStep(std::max(1, visible));
    // The visible cells may have changed with the count or the size, so the worker is aimed again.
    aim();
}

void CFileStripWnd::showCurrent() {
    const int wanted = layout_.scrollToShow(list_.position(), scrollPosition(), visibleLength());
    lengthBar()->setValue(wanted);
}

void CFileStripWnd::aim() {
    const FileStripGeometry::Span span = layout_.cellsMeeting(viewport()->rect(), scrollPosition());
    worker_.aimAt(span.first, span.last);
}

void CFileStripWnd::startThumbnails() {
    worker_.start();
}

void CFileStripWnd::stopThumbnails() {
    worker_.stop();
}

// ---- The list's news

void CFileStripWnd::currentItemShown(const std::string&, uint16_t) {
    // Brings the new current item into view.
    showCurrent();
}

void CFileStripWnd::listChanged() {
    hideTip();
    relayout();
    viewport()->update();
    // A changed list needs thumbnails for its new items.
    worker_.start();
}

void CFileStripWnd::itemChanged(int position) {
    updateCell(position);
}

void CFileStripWnd::thumbnailWanted(int) {
    worker_.start();
}

void CFileStripWnd::updateCell(int position) {
    // Grown by the frame, so the highlight around the cell is repainted too.
    const int grow = FileStripGeometry::kFrame;
    viewport()->update(
        layout_.cellRect(position, scrollPosition()).adjusted(-grow, -grow, grow, grow));
}

// ---- Painting

void CFileStripWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int scroll = scrollPosition();
    painter.fillRect(area, kBackground);
    // An empty list unless the strip is horizontal.
    const std::vector<QRect> holes = layout_.perforations(area, scroll);
    if (!holes.empty()) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        // Shrunk by one pixel so the outline stays inside the hole's rectangle.
        for (const QRect& hole : holes)
            painter.drawRoundedRect(hole.adjusted(0, 0, -1, -1), kPerforationRadius,
                                    kPerforationRadius);
        painter.setBrush(Qt::NoBrush);
    }
    const FileStripGeometry::Span span = layout_.cellsMeeting(area, scroll);
    // Only cells whose highlight meets the area are painted; an empty span skips the loop.
    for (int position = span.first; position <= span.last; ++position)
        paintCell(painter, position, scroll);
}

void CFileStripWnd::paintCell(QPainter& painter, int position, int scroll) {
    const QRect cell = layout_.cellRect(position, scroll);
    const int grow = FileStripGeometry::kFrame;
    const QRect framed = cell.adjusted(-grow, -grow, grow, grow);
    const ImageListItem& item = list_.itemAt(position);
    // The current cell with focus gets a filled 2-pixel frame; without focus it gets a 1-pixel
    // outline.
    if ((item.flags & kItemCurrent) != 0 && hasFocus()) {
        painter.fillRect(framed, kHighlight);
        painter.fillRect(framed.adjusted(2, 2, -2, -2), kBackground);
    } else if ((item.flags & kItemCurrent) != 0) {
        painter.fillRect(framed, kBackground);
        painter.setPen(kHighlight);
        painter.drawRect(framed.adjusted(1, 1, -2, -2));
    } else {
        painter.fillRect(framed, kBackground);
    }

    const ItemThumbnail& thumb = item.thumbnail;
    // Drawn only when the pixel count equals width × height, so the image never reads past the
    // buffer.
    if ((item.flags & kItemPictureIsBitmap) != 0 && thumb.width > 0 && thumb.height > 0 &&
        thumb.pixels.size() == size_t(thumb.width) * size_t(thumb.height)) {
        // The QImage uses the thumbnail's pixels without copying them, at 4 bytes per pixel, and
        // is used only while `thumb` lives.
        const QImage picture(reinterpret_cast<const uchar*>(thumb.pixels.data()), thumb.width,
                             thumb.height, thumb.width * 4, QImage::Format_RGB32);
        // Centred in the cell. A 60-pixel-wide picture starts 10 pixels in.
        const int x = cell.left() + (FileStripGeometry::kCellWidth - thumb.width) / 2;
        const int y = cell.top() + (FileStripGeometry::kCellHeight - thumb.height) / 2;
        // One pixel around the picture: dark on the top and left, light on the bottom and right.
        const QRect bevel(x - 1, y - 1, thumb.width + 2, thumb.height + 2);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(bevel.topLeft(), bevel.topRight());
        painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(bevel.bottomLeft(), bevel.bottomRight());
        painter.drawLine(bevel.topRight(), bevel.bottomRight());
        painter.drawImage(x, y, picture);
    } else if (item.thumbnailMade) {
        FileIcon(item.path).paint(
            &painter, QRect(cell.left() + kIconLeft, cell.top() + kIconTop, kIconSize, kIconSize));
    }

    painter.setPen(kNumber);
    const QString number = QString::number(position);
    // The number is elided if it is wider than the cell.
    painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(number, Qt::ElideRight, cell.width()));
}

// ---- Mouse, keys and focus

void CFileStripWnd::mousePressEvent(QMouseEvent* event) {
    hideTip();
    // Buttons other than the left one go to the base class.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int position = layout_.hitTest(event->position().toPoint(), scrollPosition());
    // A click between or past the cells leaves the selection alone.
    if (position > 0) list_.select(position);
    event->accept();
}

void CFileStripWnd::mouseMoveEvent(QMouseEvent* event) {
    const int position = layout_.hitTest(event->position().toPoint(), scrollPosition());
    if (position == 0) {
        hideTip();
        return;
    }
    // Moving within the same cell neither restarts the timer nor moves the tip.
    if (position == tipPosition_) return;  // shown, or on its way
    if (tip_) tip_->hide();
    tipPosition_ = position;
    // The tip is placed at the pointer as it was when it reached the cell.
    tipPointer_ = event->globalPosition().toPoint();
    tipTimer_.start();
}

void CFileStripWnd::keyPressEvent(QKeyEvent* event) {
    hideTip();
    QAbstractScrollArea::keyPressEvent(event);
}

void CFileStripWnd::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The current cell's highlight depends on focus, so it is repainted on each focus change.
    updateCell(list_.position());
}

void CFileStripWnd::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    updateCell(list_.position());
}

void CFileStripWnd::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    // Done after relayout, so the current item is kept in view against the new range.
    showCurrent();
}

void CFileStripWnd::scrollContentsBy(int, int) {
    hideTip();
    // Scroll deltas are ignored; the whole viewport is repainted at its new offset.
    viewport()->update();
    aim();
}

bool CFileStripWnd::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip:
            // Qt's own tooltip events are swallowed here.
            return true;  // the strip shows its own tip
        case QEvent::Leave:
            hideTip();
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Hover tip

void CFileStripWnd::showPendingTip() {
    tipTimer_.stop();
    if (tipPosition_ < 1 || tipPosition_ > list_.count()) return;
    // No tip is shown while another program has the focus.
    if (QApplication::activeWindow() == nullptr) return;  // only while the program has the focus
    if (!tip_) {
        // The tip window is made the first time a tip is due, with the strip's font.
        tip_ = std::make_unique<TipWindow>(this);
        tip_->setFont(font());
    }
    tip_->showText(FileStripTipText(list_, tipPosition_), tipPointer_);
}

void CFileStripWnd::hideTip() {
    tipTimer_.stop();
    // Clearing the position makes the next hover over the same cell start the timer again.
    tipPosition_ = 0;
    if (tip_) tip_->hide();
}

bool CFileStripWnd::tipShown() const {
    return tip_ && tip_->isVisible();
}

QString CFileStripWnd::tipText() const {
    return tip_ ? tip_->text() : QString();
}

}  // namespace pelora
