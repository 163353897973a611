#include "viewer/ImageView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include "browser/FolderImageList.h"
#include "image/FormatCode.h"
#include "platform/FileOperation.h"
#include "viewer/StillDraw.h"
#include "viewer/ViewMessages.h"

namespace pelora {
namespace {

const QColor kGray(128, 128, 128);  // the stock gray brush

// Formats that have no still picture to copy to the window.
bool DrawsNothing(uint16_t code) {
    return code == 0 || code == 11 || code == 12 || code == 17 || code == 23 || code == 27 ||
           code > 31;
}

}  // namespace

CImageView::CImageView(FolderImageList* list, QWidget* parent)
    : QWidget(parent), list_(list), decoder_(this) {
    setObjectName("ImgViewWnd");
    setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel itself
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    zoom_.setClientSize(width(), height());
}

CImageView::~CImageView() = default;

void CImageView::showItem(const QString& path, uint16_t formatCode) {
    zoom_.resetForNewImage();
    rubberBand_ = QRect();
    shown_.path = path;
    formatCode_ = formatCode != 0 ? formatCode : FormatFromPath(path.toStdString());
    // A picture asked for before this one and not started yet is not wanted any more.
    if (awaitedSerial_ != 0) decoder_.cancelShow(awaitedSerial_);
    if (path.isEmpty()) {
        awaitedSerial_ = 0;
        releasePicture();
        update();
        notifyFrame();
        return;
    }
    if (const DecodeResult* cached = cache_.find(path, zoom_)) {
        awaitedSerial_ = 0;
        adoptResult(*cached);
        return;
    }
    requestDecode();
}

void CImageView::requestDecode() {
    DecodeRequest request;
    request.path = shown_.path;
    request.formatCode = formatCode_;
    request.zoom = zoom_;
    request.serial = nextSerial_++;
    awaitedSerial_ = request.serial;
    awaited_ = request;
    decoder_.requestShow(request);
}

bool CImageView::event(QEvent* event) {
    if (event->type() != EventType(WM_VIEW_DECODED)) return QWidget::event(event);
    const DecodeResult& result = static_cast<DecodedEvent*>(event)->result;
    cache_.insert(result);
    if (awaitedSerial_ == 0) return true;
    bool answers = result.request.preload ? SameDecode(result.request, awaited_)
                                          : result.request.serial == awaitedSerial_;
    if (answers) {
        // A preload that finished just after the cache was asked also counts;
        // the show request it made unnecessary is dropped if not yet started.
        if (result.request.preload) decoder_.cancelShow(awaitedSerial_);
        awaitedSerial_ = 0;
        adoptResult(result);
    }
    return true;
}

void CImageView::adoptResult(const DecodeResult& result) {
    shown_.loadSeconds = result.loadSeconds;
    if (!result.complete) {
        releasePicture();
        update();
        notifyFrame();
        return;
    }
    bitmap_ = result.bitmap;
    shown_.loaded = true;
    shown_.sourceWidth = result.sourceWidth;
    shown_.sourceHeight = result.sourceHeight;
    shown_.bitCount = result.bitCount;
    zoom_.setSource(result.sourceWidth, result.sourceHeight);
    // The client may have changed while the file was decoding.
    applyRelayout(zoom_.relayout(bitmap_.width(), bitmap_.height()));
    update();
    notifyFrame();
    schedulePreloads();
}

void CImageView::releasePicture() {
    bitmap_ = QImage();
    shown_.loaded = false;
    shown_.sourceWidth = shown_.sourceHeight = shown_.bitCount = 0;
    zoom_.setSource(0, 0);
}

void CImageView::schedulePreloads() {
    if (!preloadEnabled_ || list_ == nullptr || list_->count() < 2 || list_->position() < 1) return;
    ZoomModel next = zoom_;
    next.resetForNewImage();  // as the neighbour will be shown
    std::deque<DecodeRequest> requests;
    for (int position : {list_->nextPosition(), list_->previousPosition()}) {
        QString path = QString::fromStdString(list_->pathAt(position));
        if (position == list_->position() || path.isEmpty()) continue;
        if (!requests.empty() && requests.front().path == path) continue;
        if (cache_.find(path, next) != nullptr) continue;
        DecodeRequest request;
        request.path = path;
        request.zoom = next;
        request.preload = true;
        requests.push_back(std::move(request));
    }
    decoder_.requestPreloads(std::move(requests));
}

void CImageView::applyRelayout(RelayoutAction action) {
    if (action == RelayoutAction::Rescale) {
        bitmap_ = bitmap_.scaled(zoom_.displayWidth(), zoom_.displayHeight(), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
    } else if (action == RelayoutAction::Redecode) {
        requestDecode();
    }
}

void CImageView::afterZoomCommand() {
    RelayoutAction action = zoom_.relayout(bitmap_.width(), bitmap_.height());
    applyRelayout(action);
    if (action == RelayoutAction::NothingLoaded || action == RelayoutAction::Redecode) return;
    update();
    notifyFrame();
}

void CImageView::notifyFrame() {
    ViewEvent updated(WM_VIEW_UPDATED);
    QCoreApplication::sendEvent(window(), &updated);
}

void CImageView::zoomIn() {
    zoom_.zoomIn();
    afterZoomCommand();
}

void CImageView::zoomOut() {
    zoom_.zoomOut();
    afterZoomCommand();
}

void CImageView::zoomTo(int percent) {
    zoom_.zoomTo(percent);
    afterZoomCommand();
}

void CImageView::actualSize() {
    zoom_.actualSize();
    afterZoomCommand();
}

void CImageView::bestFit() {
    zoom_.bestFit();
    afterZoomCommand();
}

void CImageView::zoomLock() {
    zoom_.lock();
}

void CImageView::first() {
    if (list_) list_->select(1);
}

void CImageView::previous() {
    if (list_) list_->step(StepDirection::Previous);
}

void CImageView::next() {
    if (list_) list_->step(StepDirection::Next);
}

void CImageView::last() {
    if (list_) list_->select(list_->count());
}

void CImageView::deleteCurrent(bool askFirst) {
    if (list_ == nullptr || list_->position() < 1) return;
    QString path = QString::fromStdString(list_->currentPath());
    if (askFirst &&
        QMessageBox::question(this, "Delete File",
                              QString("Are you sure you want to move '%1' to the Trash?")
                                  .arg(QFileInfo(path).fileName())) != QMessageBox::Yes)
        return;
    if (DeleteToTrash(path) != FileOpResult::Done) {
        QMessageBox::warning(this, "Delete File", QString("Cannot delete %1.").arg(path));
        return;
    }
    cache_.remove(path);
    list_->removeCurrent();
}

void CImageView::transferCurrent(TransferKind kind) {
    if (list_ == nullptr || list_->position() < 1) return;
    QString from = QString::fromStdString(list_->currentPath());
    QString title = kind == TransferKind::Copy ? "Copy to" : "Move to";
    QString to = QFileDialog::getSaveFileName(this, title, from, "All Files (*.*)");
    if (to.isEmpty()) return;
    FileOpResult done = kind == TransferKind::Copy ? CopyFileTo(from, to) : MoveFileTo(from, to);
    if (done != FileOpResult::Done) {
        QMessageBox::warning(this, title, QString("Cannot transfer %1 to %2.").arg(from, to));
        return;
    }
    if (kind == TransferKind::Move) {
        cache_.remove(from);
        list_->removeCurrent();
    }
}

void CImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect client(0, 0, zoom_.clientWidth(), zoom_.clientHeight());
    if (bitmap_.isNull() || DrawsNothing(formatCode_)) {
        painter.fillRect(rect(), kGray);
        return;
    }
    // Still pictures, and for now the first frame of an animation.
    StillDrawing drawing = StillDrawGeometry(bitmap_.size(), client, 2, 0, 0,
                                             uint16_t(zoom_.scrollX()), uint16_t(zoom_.scrollY()));
    QRegion bands = QRegion(rect()).subtracted(QRegion(drawing.target));
    for (const QRect& band : bands)
        painter.fillRect(band, kGray);
    painter.drawImage(drawing.target, bitmap_, drawing.source);
    if (!rubberBand_.isEmpty()) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(rubberBand_.adjusted(0, 0, -1, -1));
    }
}

void CImageView::resizeEvent(QResizeEvent*) {
    zoom_.setClientSize(width(), height());
    RelayoutAction action = zoom_.relayout(bitmap_.width(), bitmap_.height());
    applyRelayout(action);
    if (action == RelayoutAction::Unchanged || action == RelayoutAction::Rescale) notifyFrame();
}

void CImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    anchor_ = event->position().toPoint();
    setFocus();
    if (zoom_.largerThanClient()) {
        setCursor(Qt::ClosedHandCursor);
    } else if (!rubberBand_.isEmpty()) {
        rubberBand_ = QRect();
        update();
    }
}

void CImageView::mouseMoveEvent(QMouseEvent* event) {
    if (fullScreen_) return QWidget::mouseMoveEvent(event);
    QPoint point = event->position().toPoint();
    if (zoom_.largerThanClient()) {
        if (!dragging_) {
            setCursor(Qt::OpenHandCursor);
            return;
        }
        setCursor(Qt::ClosedHandCursor);
        QPoint delta = anchor_ - point;
        anchor_ = point;
        if (zoom_.pan(delta.x(), delta.y())) repaint();
        return;
    }
    unsetCursor();
    if (dragging_) {
        rubberBand_ = QRect(anchor_, point).normalized();
        update();
    }
}

void CImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    if (zoom_.largerThanClient()) setCursor(Qt::OpenHandCursor);
}

void CImageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && fullScreen_) {
        emit fullScreenToggleRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CImageView::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu_ == nullptr) return;
    QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(2, 14))
                                                               : event->globalPos();
    contextMenu_->exec(at);
}

}  // namespace pelora
