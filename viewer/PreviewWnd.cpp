#include "viewer/PreviewWnd.h"

#include <QPainter>
#include <algorithm>

#include "controls/ShockwaveFlash.h"
#include "image/FormatCode.h"
#include "viewer/AnimationPlayer.h"
#include "viewer/StillDraw.h"

namespace pelora {
namespace {

const QColor kGrey(128, 128, 128);

QEvent::Type LoadedType() {
    static const int type = QEvent::registerEventType();
    return QEvent::Type(type);
}

using LoadedEvent = JobDoneEvent<PreviewRequest, PreviewResult>;

}  // namespace

CPreviewWnd::CPreviewWnd(QWidget* parent, Decode decode)
    : QWidget(parent),
      loader_(
          this, LoadedType(),
          [decode = std::move(decode)](const PreviewRequest& request, const std::atomic<bool>&) {
              return decode(request);
          },
          PreviewKey, "preview") {
    setObjectName("PreviewWnd");
    setMinimumHeight(40);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);  // paints every pixel itself
}

CPreviewWnd::~CPreviewWnd() = default;

CShockwaveFlash* CPreviewWnd::flash() const {
    return CShockwaveFlash::Of(this);
}

bool CPreviewWnd::animating() const {
    return player_ && player_->running();
}

void CPreviewWnd::showFile(const std::string& path) {
    if (path == path_) return;
    path_ = path;
    previewKind_ = FormatFromPath(path);
    // The movie of the file before goes; a movie gets a control of its own.
    if (CShockwaveFlash::ShowIn(this, path, uint16_t(previewKind_)) != nullptr ||
        !PreviewDraws(previewKind_)) {
        release();
        update();
        emit pictureChanged();
        return;
    }
    // The picture shown so far stays until this one is handed over.
    request();
}

void CPreviewWnd::request() {
    PreviewRequest request;
    request.path = path_;
    request.formatCode = uint16_t(previewKind_);
    request.box = QSize(std::max(width(), 1), std::max(height(), 1));
    awaited_ = PreviewKey(request);
    loader_.postNewest(std::move(request));
}

void CPreviewWnd::release() {
    loader_.cancelAllWaiting();
    awaited_.clear();
    player_.reset();
    picture_ = QImage();
    source_ = QSize();
    decodedFor_ = QSize();
}

bool CPreviewWnd::event(QEvent* event) {
    if (event->type() != LoadedType()) return QWidget::event(event);
    const auto* done = static_cast<LoadedEvent*>(event);
    // A request superseded by a newer one: its picture is not wanted.
    if (awaited_.empty() || PreviewKey(done->request) != awaited_) return true;
    awaited_.clear();
    adopt(done->result, done->request.box);
    // The pane grew while the file was decoding.
    if (needsMorePixels()) request();
    return true;
}

void CPreviewWnd::adopt(const PreviewResult& result, QSize box) {
    player_.reset();
    if (!result.complete) {
        release();
    } else {
        picture_ = result.bitmap;
        source_ = result.source;
        decodedFor_ = box;
        if (result.animated) startAnimation(result.picture);
    }
    update();
    emit pictureChanged();
}

void CPreviewWnd::startAnimation(std::shared_ptr<const LoadedPicture> picture) {
    player_ =
        std::make_unique<CAnimationPlayer>(std::move(picture), FittedPreviewSize(source_, size()));
    if (!player_->playable()) {
        player_.reset();
        return;
    }
    connect(player_.get(), &CAnimationPlayer::frameReady, this, [this](const QImage& frame) {
        picture_ = frame;
        update();
        emit pictureChanged();
    });
    if (isVisible()) player_->start();
}

// A still picture is decoded again when the pane would show it larger than
// its bitmap; an animation keeps its whole record and is only scaled.
bool CPreviewWnd::needsMorePixels() const {
    if (picture_.isNull() || player_) return false;
    const QSize fitted = FittedPreviewSize(source_, size());
    return fitted.width() > picture_.width() || fitted.height() > picture_.height();
}

void CPreviewWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kGrey);
    if (picture_.isNull() || !PreviewDraws(previewKind_)) return;
    DrawStill(painter, rect(), picture_, 3, 0, 0, 0, 0);
}

void CPreviewWnd::resizeEvent(QResizeEvent*) {
    // A movie's control follows the pane by itself.
    if (player_) {
        player_->setDisplaySize(FittedPreviewSize(source_, size()));
    } else if (needsMorePixels()) {
        request();
    }
}

void CPreviewWnd::showEvent(QShowEvent*) {
    if (player_ && !player_->running()) player_->start();
}

void CPreviewWnd::hideEvent(QHideEvent*) {
    if (CShockwaveFlash* movie = flash()) movie->stop();
    // Nothing plays where nobody sees it.
    if (player_) player_->stop();
}

}  // namespace pelora
