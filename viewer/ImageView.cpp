/*
 * Draws the image document in a widget and turns mouse, keyboard, drop and menu input into
 * document, zoom and folder-list actions. The ZoomModel decides the display size and scroll. After
 * each change of client size, zoom or picture, relayout says whether the bitmap stays, is rescaled
 * in memory or is decoded again, and applyRelayout passes that on to the document. documentChanged
 * answers the document's changed signal: it lays out, may start a transition effect from the
 * screen captured in showItem, and asks for neighbour preloads. While a CTransitionPlayer runs,
 * paintEvent draws only its canvas, and each shown frame is announced to the top window with a
 * WM_VIEW_UPDATED event.
 */
#include "viewer/ImageView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QUrl>
#include <chrono>

#include "browser/FolderImageList.h"
#include "controls/ShockwaveFlash.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "platform/FileOperation.h"
#include "platform/FilePath.h"
#include "viewer/AdjustColorDialog.h"
#include "viewer/StillDraw.h"
#include "viewer/ViewMessages.h"

namespace pelora {
namespace {

// Fills the bands around the picture and the whole client when there is no bitmap.
const QColor kGray(128, 128, 128);  // the stock gray brush

// 8-pixel squares of two neutral greys, behind transparent pixels.
const QBrush& Checkerboard() {
    // Built once on first use. In the 16x16 tile, pixel (9,3) gives 9/8 + 3/8 = 1, which is odd,
    // so it is the darker 153 grey.
    static const QBrush brush = [] {
        QImage tile(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                tile.setPixel(
                    x, y, ((x / 8 + y / 8) % 2) != 0 ? qRgb(153, 153, 153) : qRgb(204, 204, 204));
        return QBrush(tile);
    }();
    return brush;
}

// The first local file of a drop, as the file system's bytes (the URL's
// percent-encoding keeps names that are not UTF-8).
std::string DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        // Decoding the fully encoded path gives the raw bytes, so "%E9" becomes the single byte
        // 0xE9 even though it is not valid UTF-8.
        QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // URLs that are not local, or whose path is empty, are skipped in favour of later ones.
        if (!path.isEmpty()) return path.toStdString();
    }
    return {};
}

}  // namespace

CImageView::CImageView(CImageDocument& document, FolderImageList* list, QWidget* parent)
    : QWidget(parent), list_(list), document_(document) {
    setObjectName("ImgViewWnd");
    setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel itself
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    // The zoom model knows the client size before any picture is laid out.
    zoom_.setClientSize(width(), height());
    connect(&document_, &CImageDocument::changed, this, &CImageView::documentChanged);
    // A new animation frame keeps its size, so it is only repainted, with no relayout.
    connect(&document_, &CImageDocument::frameShown, this, [this] { update(); });
    connect(&slideTimer_, &QTimer::timeout, this, [this] { slideShow_.tick(); });
    // Each effect step repaints just the region it changed.
    connect(&transition_, &CTransitionPlayer::canvasChanged, this,
            [this](const QRegion& region) { update(region); });
    connect(&transition_, &CTransitionPlayer::finished, this, &CImageView::transitionFinished);
}

CImageView::~CImageView() = default;

ShownPicture CImageView::shown() const {
    ShownPicture shown;
    shown.file = document_.path();
    shown.path = DisplayPath(shown.file);
    // Sizes and depth are filled in only for a shown picture; otherwise they keep ShownPicture's
    // defaults.
    shown.loaded = document_.state() == DocumentState::Shown;
    shown.loadSeconds = document_.loadSeconds();
    if (shown.loaded) {
        shown.sourceWidth = document_.sourceWidth();
        shown.sourceHeight = document_.sourceHeight();
        shown.bitCount = document_.sourceBitCount();
    }
    return shown;
}

void CImageView::showItem(const std::string& path, uint16_t formatCode) {
    // The starting screen is captured before the document changes. A running effect is cut short
    // and its canvas is used; otherwise the current screen is composed.
    if (effectMode()) {
        // The effect under way ends after its step with the old picture whole.
        const bool wasRunning = transition_.running();
        transition_.cancel();
        startScreen_ = wasRunning ? transition_.canvas() : composeScreen();
        transitionWanted_ = true;
    } else {
        transition_.abort();
        transitionWanted_ = false;
    }
    // The source is cleared, so nothing counts as laid out until documentChanged sets the new
    // size.
    zoom_.resetForNewImage();
    zoom_.setSource(0, 0);
    rubberBand_ = QRect();
    notice_.clear();
    // A cache hit makes the document emit changed at once, so documentChanged may run inside this
    // call.
    document_.open(path, formatCode, zoom_);
    CShockwaveFlash::ShowIn(this, path, document_.formatCode(), "swf");
}

void CImageView::setNotice(const QString& text) {
    notice_ = text;
    update();
}

void CImageView::documentChanged() {
    // A failed load has released its picture, so the bitmap is null and the null branch below
    // repaints with this notice.
    if (document_.state() == DocumentState::Failed) {
        notice_ = QString("%1 cannot be shown: %2.")
                      .arg(QFileInfo(DisplayPath(document_.path())).fileName(),
                           ResultText(document_.result()));
    }
    const QImage& bitmap = document_.bitmap();
    // Nothing to draw, whether the state is Empty, Failed or NoPicture, or Loading with no earlier
    // picture. A wanted transition is dropped so it cannot fire later.
    if (bitmap.isNull()) {
        transitionWanted_ = false;
        zoom_.setSource(0, 0);
        update();
        notifyFrame();
        return;
    }
    zoom_.setSource(document_.sourceWidth(), document_.sourceHeight());
    // The client may have changed while the file was decoding.
    RelayoutAction action = zoom_.relayout(bitmap.width(), bitmap.height());
    bool interim = document_.state() == DocumentState::Loading;
    // A picture shown while another one loads is only stretched, never decoded again.
    if (interim && action == RelayoutAction::Redecode) action = RelayoutAction::Rescale;
    applyRelayout(action);
    // The decoded result arrives later through another changed signal, and the effect and preloads
    // wait for it.
    if (action == RelayoutAction::Redecode) return;
    // Effects and preloads are for the picture asked for, never for an interim one.
    if (!interim) startTransitionIfWanted();
    update();
    notifyFrame();
    if (!interim) schedulePreloads();
}

void CImageView::schedulePreloads() {
    // Needs a list of at least two entries with a current position.
    if (!preloadEnabled_ || list_ == nullptr || list_->count() < 2 || list_->position() < 1) return;
    ZoomModel next = zoom_;
    next.resetForNewImage();  // as the neighbour will be shown
    std::vector<std::string> paths;
    // A random slide show's next picture first: it is the one wanted next.
    for (int position :
         {slideShow_.upcomingRandom(), list_->nextPosition(), list_->previousPosition()}) {
        // Positions below 1 mean there is none, such as no random show or no neighbour.
        if (position < 1) continue;
        if (position == list_->position()) continue;
        const std::string& path = list_->pathAt(position);
        // Duplicates are dropped: in a two-picture list, next and previous are the same file.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    }
    document_.preload(paths, next);
}

void CImageView::applyRelayout(RelayoutAction action) {
    // Unchanged and NothingLoaded need no work on the document.
    if (action == RelayoutAction::Rescale) {
        document_.rescale(zoom_.displayWidth(), zoom_.displayHeight());
    } else if (action == RelayoutAction::Redecode) {
        document_.reload(zoom_);
    }
}

// Callers take the anchor before changing the zoom. It is applied after relayout so that the point
// under it stays where it was.
void CImageView::afterZoomCommand(const ZoomModel::Anchor& anchor) {
    const QImage& bitmap = document_.bitmap();
    RelayoutAction action = zoom_.relayout(bitmap.width(), bitmap.height());
    zoom_.keepAnchor(anchor);
    applyRelayout(action);
    // A redecode repaints when its result arrives through documentChanged.
    if (action == RelayoutAction::NothingLoaded || action == RelayoutAction::Redecode) return;
    update();
    notifyFrame();
}

ZoomModel::Anchor CImageView::centreAnchor() const {
    return zoom_.anchorAt(zoom_.clientWidth() / 2, zoom_.clientHeight() / 2);
}

void CImageView::notifyFrame() {
    // Sent synchronously to the top-level window, which handles it before this call returns.
    ViewEvent updated(WM_VIEW_UPDATED);
    QCoreApplication::sendEvent(window(), &updated);
}

void CImageView::zoomIn() {
    zoomAt(true, centreAnchor());
}

void CImageView::zoomOut() {
    zoomAt(false, centreAnchor());
}

void CImageView::zoomAt(bool in, const ZoomModel::Anchor& anchor) {
    if (!zoom_.loaded()) return;
    // The zoom model returns false at its limit; the status line then states the current percent.
    if (!(in ? zoom_.zoomIn() : zoom_.zoomOut())) {
        emit statusMessage(
            in ? QString("Zoom In: %1% is as far as this picture goes.").arg(zoom_.percent())
               : QString("Zoom Out: %1% is the smallest size.").arg(zoom_.percent()));
        return;
    }
    afterZoomCommand(anchor);
}

void CImageView::zoomAtPoint(bool in, QPoint point) {
    zoomAt(in, zoom_.anchorAt(point.x(), point.y()));
}

void CImageView::zoomTo(int percent) {
    ZoomModel::Anchor anchor = centreAnchor();
    zoom_.zoomTo(percent);
    afterZoomCommand(anchor);
}

void CImageView::actualSize() {
    ZoomModel::Anchor anchor = centreAnchor();
    zoom_.actualSize();
    afterZoomCommand(anchor);
}

void CImageView::bestFit() {
    ZoomModel::Anchor anchor = centreAnchor();
    zoom_.bestFit();
    afterZoomCommand(anchor);
}

void CImageView::zoomLock() {
    zoom_.lock();
}

void CImageView::first() {
    // Any manual navigation stops the slide show. Positions start at 1, so first is 1 and last is
    // count().
    slideShow_.stop();
    if (list_) list_->select(1);
}

void CImageView::previous() {
    slideShow_.stop();
    if (list_) list_->step(StepDirection::Previous);
}

void CImageView::next() {
    slideShow_.stop();
    if (list_) list_->step(StepDirection::Next);
}

void CImageView::last() {
    slideShow_.stop();
    if (list_) list_->select(list_->count());
}

void CImageView::deleteCurrent(bool askFirst) {
    if (list_ == nullptr || list_->position() < 1) return;
    const std::string path = list_->currentPath();
    const QString shown = DisplayPath(path);
    if (askFirst &&
        QMessageBox::question(this, "Delete File",
                              QString("Are you sure you want to move '%1' to the Trash?")
                                  .arg(QFileInfo(shown).fileName())) != QMessageBox::Yes)
        return;
    // The entry leaves the list only after the file reached the Trash.
    if (DeleteToTrash(path) != FileOpResult::Done) {
        QMessageBox::warning(this, "Delete File", QString("Cannot delete %1.").arg(shown));
        return;
    }
    list_->removeCurrent();
}

void CImageView::transferCurrent(TransferKind kind) {
    if (list_ == nullptr || list_->position() < 1) return;
    const std::string from = list_->currentPath();
    QString title = kind == TransferKind::Copy ? "Copy to" : "Move to";
    // A save dialog picks the destination, starting from the current file's name.
    QString chosen =
        QFileDialog::getSaveFileName(this, title, DisplayPath(from), "All Files (*.*)");
    if (chosen.isEmpty()) return;
    // The chosen name is turned into the file system's bytes before the copy or move.
    const std::string to = PathBytes(chosen);
    FileOpResult done = kind == TransferKind::Copy ? CopyFileTo(from, to) : MoveFileTo(from, to);
    if (done != FileOpResult::Done) {
        QMessageBox::warning(this, title,
                             QString("Cannot transfer %1 to %2.").arg(DisplayPath(from), chosen));
        return;
    }
    // A copy leaves the list as it is; a move removes the current entry.
    if (kind == TransferKind::Move) list_->removeCurrent();
}

bool CImageView::event(QEvent* event) {
    if (event->type() == EventType(WM_VIEW_ADJUST_PREVIEW)) {
        auto* preview = static_cast<AdjustPreviewEvent*>(event);
        // The dialog's two packed arguments go unchanged to previewColours.
        document_.previewColours(preview->wParam, preview->lParam);
        return true;
    }
    return QWidget::event(event);
}

void CImageView::adjustColour() {
    if (document_.record() == nullptr) return;
    CAdjustColorDlg dialog(this, this);
    const bool keep = dialog.exec() == QDialog::Accepted;
    // Called whether or not the dialog was accepted; without a preview under way it does nothing.
    document_.endColourPreview(keep);
}

void CImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (transition_.running()) {
        // The effect's canvas only, as far as its steps have come. One
        // draw over the painter's clip: the thin strips of the interlaced
        // effects cost a call each otherwise.
        const QRect part = event->region().boundingRect();
        painter.drawImage(part, transition_.canvas(), part);
        return;
    }
    // The client comes from the zoom model, while the bands below cover the widget's whole rect.
    QRect client(0, 0, zoom_.clientWidth(), zoom_.clientHeight());
    const QImage& bitmap = document_.bitmap();
    if (bitmap.isNull()) {
        painter.fillRect(rect(), kGray);
        if (document_.state() == DocumentState::Empty) paintHint(painter);
        paintNotice(painter);
        return;
    }
    // The display bitmap, or an animation's current frame, one to one.
    StillDrawing drawing = StillDrawGeometry(bitmap.size(), client, 2, 0, 0,
                                             uint16_t(zoom_.scrollX()), uint16_t(zoom_.scrollY()));
    // With opaque painting set, every pixel outside the picture must be filled here.
    QRegion bands = QRegion(rect()).subtracted(QRegion(drawing.target));
    for (const QRect& band : bands)
        painter.fillRect(band, kGray);
    // Transparent pixels over a neutral checkerboard, not over whatever the
    // window held before.
    if (bitmap.hasAlphaChannel()) painter.fillRect(drawing.target, Checkerboard());
    painter.drawImage(drawing.target, bitmap, drawing.source);
    if (!rubberBand_.isEmpty()) {
        // XOR keeps the dotted band visible on any colour. The rect shrinks by one because a
        // one-pixel pen reaches one pixel past the right and bottom edges.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.drawRect(rubberBand_.adjusted(0, 0, -1, -1));
    }
    paintNotice(painter);
}

void CImageView::paintHint(QPainter& painter) {
    painter.setPen(QColor(235, 235, 235));
    painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                     "Open an image with File > Open (Ctrl+O),\nor drop an image file here.");
}

void CImageView::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void CImageView::dropEvent(QDropEvent* event) {
    std::string path = DroppedFile(event->mimeData());
    if (path.empty()) return;
    event->acceptProposedAction();
    emit openRequested(path);
}

void CImageView::paintNotice(QPainter& painter) {
    if (notice_.isEmpty()) return;
    QFontMetrics metrics(font());
    // The notice band is one text line high plus 8 pixels, in translucent black across the top.
    const int height = metrics.height() + 8;
    QRect band(0, 0, width(), height);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(band, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    // Elided in the middle to fit the width less 8-pixel margins on both sides.
    painter.drawText(band.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(notice_, Qt::ElideMiddle, width() - 16));
}

void CImageView::resizeEvent(QResizeEvent*) {
    if (transition_.running()) {
        // Any pending effect is dropped with it.
        transition_.abort();  // its canvas no longer fits
        transitionPending_ = false;
    }
    zoom_.setClientSize(width(), height());
    const QImage& bitmap = document_.bitmap();
    RelayoutAction action = zoom_.relayout(bitmap.width(), bitmap.height());
    applyRelayout(action);
    // A redecode notifies when its result is shown; NothingLoaded has nothing to announce.
    if (action == RelayoutAction::Unchanged || action == RelayoutAction::Rescale) notifyFrame();
}

void CImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    anchor_ = event->position().toPoint();
    setFocus();
    // On a larger picture, a press starts panning; otherwise it clears any rubber band, and
    // dragging draws a new one.
    if (zoom_.largerThanClient()) {
        setCursor(Qt::ClosedHandCursor);
    } else if (!rubberBand_.isEmpty()) {
        rubberBand_ = QRect();
        update();
    }
}

void CImageView::mouseMoveEvent(QMouseEvent* event) {
    // Full screen has neither panning nor a rubber band.
    if (fullScreen_) return QWidget::mouseMoveEvent(event);
    QPoint point = event->position().toPoint();
    if (zoom_.largerThanClient()) {
        if (!dragging_) {
            setCursor(Qt::OpenHandCursor);
            return;
        }
        setCursor(Qt::ClosedHandCursor);
        // The pan is the opposite of the mouse motion: dragging 10 pixels right gives a delta of
        // -10. repaint draws at once so panning follows the mouse.
        QPoint delta = anchor_ - point;
        anchor_ = point;
        if (zoom_.pan(delta.x(), delta.y())) repaint();
        return;
    }
    unsetCursor();
    if (dragging_) {
        // Normalised so that a drag up and to the left still gives a positive size.
        rubberBand_ = QRect(anchor_, point).normalized();
        update();
    }
}

void CImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    if (zoom_.largerThanClient()) setCursor(Qt::OpenHandCursor);
}

void CImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    dragging_ = false;
    slideShow_.stop();
    emit doubleClicked();
}

void CImageView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && fullScreen_) {
        emit fullScreenToggleRequested();
        return;
    }
    // Arrows pan a picture larger than the window, else step through the images.
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (arrow && event->modifiers() == Qt::NoModifier) {
        if (zoom_.loaded() && zoom_.largerThanClient()) {
            // A tenth of the client, at least 16 pixels: an 800-wide client pans 80, a 100-wide
            // one 16.
            const int stepX = std::max(zoom_.clientWidth() / 10, 16);
            const int stepY = std::max(zoom_.clientHeight() / 10, 16);
            int dx = key == Qt::Key_Left ? -stepX : key == Qt::Key_Right ? stepX : 0;
            int dy = key == Qt::Key_Up ? -stepY : key == Qt::Key_Down ? stepY : 0;
            // Along an axis that fits there is nothing to pan: step instead.
            bool fitsAlong = dx != 0 ? zoom_.displayWidth() <= zoom_.clientWidth()
                                     : zoom_.displayHeight() <= zoom_.clientHeight();
            if (!fitsAlong) {
                if (zoom_.pan(dx, dy)) update();
                return;
            }
        }
        // Left and Up step back, Right and Down step forward.
        if (key == Qt::Key_Left || key == Qt::Key_Up) {
            previous();
        } else {
            next();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CImageView::contextMenuEvent(QContextMenuEvent* event) {
    if (contextMenu_ == nullptr) return;
    // From the keyboard, the menu opens at a fixed point near the view's top-left corner.
    QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(2, 14))
                                                               : event->globalPos();
    contextMenu_->exec(at);
}

void CImageView::setFullScreen(bool on) {
    fullScreen_ = on;
    // Leaving full screen drops any running, pending or wanted effect.
    if (!on) {
        transition_.abort();
        transitionPending_ = false;
        transitionWanted_ = false;
    }
}

int CImageView::imageCount() const {
    return list_ != nullptr ? list_->count() : 0;
}

void CImageView::stepImage(bool forward) {
    if (list_) list_->step(forward ? StepDirection::Next : StepDirection::Previous);
}

void CImageView::selectImage(int n) {
    if (list_) list_->select(n);
}

void CImageView::slideShowChanged() {
    // A random show has drawn its first picture: decode it ahead.
    if (slideShow_.upcomingRandom() >= 1 && zoom_.loaded()) schedulePreloads();
    emit slideShowStateChanged();
}

// What paintEvent draws for the picture: gray bands and the display bitmap.
QImage CImageView::composeScreen() const {
    // The same geometry and fill as paintEvent, without the notice or the rubber band.
    QImage screen(zoom_.clientWidth(), zoom_.clientHeight(), QImage::Format_RGB32);
    if (screen.isNull()) return {};
    screen.fill(kGray);
    const QImage& bitmap = document_.bitmap();
    if (bitmap.isNull()) return screen;
    StillDrawing drawing = StillDrawGeometry(bitmap.size(), screen.rect(), 2, 0, 0,
                                             uint16_t(zoom_.scrollX()), uint16_t(zoom_.scrollY()));
    QPainter painter(&screen);
    if (bitmap.hasAlphaChannel()) painter.fillRect(drawing.target, Checkerboard());
    painter.drawImage(drawing.target, bitmap, drawing.source);
    return screen;
}

// The new picture as the effect shows it: centred in the client, fitted
// where it is larger.
QImage CImageView::transitionPicture() const {
    QImage picture(zoom_.clientWidth(), zoom_.clientHeight(), QImage::Format_RGB32);
    const QImage& bitmap = document_.bitmap();
    if (picture.isNull() || bitmap.isNull()) return {};
    picture.fill(kGray);
    QPainter painter(&picture);
    // The checkerboard uses the same geometry arguments as DrawStill, so it lies exactly under the
    // drawn picture.
    if (bitmap.hasAlphaChannel())
        painter.fillRect(StillDrawGeometry(bitmap.size(), picture.rect(), 3, 0, 0, 0, 0).target,
                         Checkerboard());
    DrawStill(painter, picture.rect(), bitmap, 3, 0, 0, 0, 0);
    return picture;
}

void CImageView::startTransitionIfWanted() {
    // A wanted effect survives the Loading state and starts once the document shows its picture.
    if (!transitionWanted_ || document_.state() != DocumentState::Shown) return;
    transitionWanted_ = false;
    if (!effectMode()) return;
    if (transition_.running()) {
        // An effect that cannot be cut short: this picture's comes after it.
        transitionPending_ = true;
        return;
    }
    QImage picture = transitionPicture();
    if (picture.isNull()) return;
    int effect = fixedEffect_;
    // A negative fixed effect means one is picked from the steady clock's milliseconds each time.
    if (effect < 0) {
        auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        effect = EffectForTick(static_cast<unsigned long long>(ticks.count()));
    }
    transition_.start(startScreen_, picture, effect);
    // The start screen is released once the player has it.
    startScreen_ = QImage();
}

void CImageView::transitionFinished() {
    if (transitionPending_) {
        transitionPending_ = false;
        transitionWanted_ = true;
        // The pending effect starts from the finished canvas, so the two effects follow on without
        // a jump.
        startScreen_ = transition_.canvas();
        startTransitionIfWanted();
    }
    update();
}

}  // namespace pelora
