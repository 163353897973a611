#include "viewer/ImageDocument.h"

#include <cstring>

#include "image/ColourAdjust.h"
#include "image/DisplayConversion.h"
#include "image/FormatCode.h"
#include "image/ImageRecord.h"
#include "viewer/AnimationPlayer.h"

namespace pelora {
namespace {

// Formats that have no picture to draw: unknown files and types without a codec.
bool DrawsNothing(uint16_t code) {
    return code == kFormatUnknown || code == 11 || code == 12 || code == kFormatJbig ||
           code == kFormatXpm || code == kFormatPic || code > kFormatPpm;
}

bool IsAnimation(const LoadedPicture& picture, uint16_t code) {
    const ImageRecord& image = picture.record.get();
    return (code == kFormatGif || code == kFormatAnimatedCursor) && image.imageCount > 1 &&
           image.firstFrame != nullptr;
}

// A record of its own with the same pixels, frames and sequence.
std::shared_ptr<LoadedPicture> CopyOf(const LoadedPicture& picture) {
    RecordSnapshot* snapshot = SnapshotCopy(picture.record.get(), picture.loadedBitCount);
    if (snapshot == nullptr) return nullptr;
    auto copy = std::make_shared<LoadedPicture>();
    copy->record = OwnedRecord(std::move(snapshot->image));
    FreeSnapshot(snapshot);
    copy->loadedBitCount = picture.loadedBitCount;
    copy->sourceBitCount = picture.sourceBitCount;
    return copy;
}

// A deep copy of `image` into `out` (which holds nothing yet).
bool DeepCopy(const ImageRecord& image, OwnedRecord& out) {
    RecordSnapshot* snapshot = SnapshotCopy(image, image.header.biBitCount);
    if (snapshot == nullptr) return false;
    out = OwnedRecord(std::move(snapshot->image));
    FreeSnapshot(snapshot);
    return true;
}

}  // namespace

CImageDocument::CImageDocument(QObject* parent, DecodeThread::Decode decode)
    : QObject(parent), decoder_(this, std::move(decode)) {}

CImageDocument::~CImageDocument() = default;

const ImageRecord* CImageDocument::record() const {
    return state_ == DocumentState::Shown && picture_ ? &picture_->record.get() : nullptr;
}

bool CImageDocument::animating() const {
    return player_ && player_->running();
}

void CImageDocument::open(const std::string& path, uint16_t formatCode, const ZoomModel& zoom) {
    stopAnimation();
    // A picture asked for before this one and not started yet is not wanted any more.
    if (awaitedSerial_ != 0) decoder_.cancelShow(awaitedSerial_);
    awaitedSerial_ = 0;
    path_ = path;
    formatCode_ = formatCode != 0 ? formatCode : FormatFromPath(path);
    edited_ = false;
    result_ = 0;
    loadSeconds_ = 0;
    if (path.empty()) {
        state_ = DocumentState::Empty;
        releasePicture();
    } else if (DrawsNothing(formatCode_)) {
        state_ = DocumentState::NoPicture;
        releasePicture();
    } else if (const DecodeResult* cached = cache_.find(path, zoom)) {
        adopt(*cached);
        return;
    } else {
        // The picture shown so far stays on screen until this one is ready.
        state_ = DocumentState::Loading;
        request(zoom);
    }
    emit changed();
}

void CImageDocument::fileRenamed(const std::string& from, const std::string& to) {
    if (path_ == from) path_ = to;
    if (shownPath_ == from) shownPath_ = to;
    cache_.remove(from);  // a later file of the old name is another picture
}

void CImageDocument::releasePicture() {
    picture_.reset();
    bitmap_ = QImage();
    shownPath_.clear();
    sourceWidth_ = sourceHeight_ = 0;
}

void CImageDocument::reload(const ZoomModel& zoom) {
    if (path_.empty() || state_ == DocumentState::NoPicture) return;
    if (previewBase_) {
        // A decode would replace the picture under the preview: scale it.
        rescale(zoom.displayWidth(), zoom.displayHeight());
        emit changed();
        return;
    }
    if (!edited_) {
        request(zoom);
        return;
    }
    // The file does not hold the edited picture: the record is the source.
    ZoomModel laidOut = zoom;
    laidOut.setSource(sourceWidth_, sourceHeight_);
    laidOut.layout();
    QImage shown =
        DisplayBitmap(picture_->record.get(), laidOut.displayWidth(), laidOut.displayHeight());
    if (shown.isNull()) return;
    bitmap_ = shown;
    emit changed();
}

void CImageDocument::close() {
    open(std::string(), 0, ZoomModel());
}

void CImageDocument::request(const ZoomModel& zoom) {
    DecodeRequest request;
    request.path = path_;
    request.formatCode = formatCode_;
    request.zoom = zoom;
    request.serial = nextSerial_++;
    awaitedSerial_ = request.serial;
    awaited_ = request;
    decoder_.requestShow(request);
}

void CImageDocument::preload(const std::vector<std::string>& paths, const ZoomModel& zoom) {
    std::vector<DecodeRequest> requests;
    for (const std::string& path : paths) {
        if (path.empty() || path == path_ || cache_.find(path, zoom) != nullptr) continue;
        if (DrawsNothing(FormatFromPath(path))) continue;
        DecodeRequest request;
        request.path = path;
        request.zoom = zoom;
        request.preload = true;
        requests.push_back(std::move(request));
    }
    decoder_.requestPreloads(std::move(requests));
}

bool CImageDocument::event(QEvent* event) {
    if (event->type() != EventType(WM_VIEW_DECODED)) return QObject::event(event);
    const DecodeResult& result = static_cast<DecodedEvent*>(event)->result;
    cache_.insert(result);
    if (awaitedSerial_ == 0) return true;
    // A preload of the same bitmap answers the request as well as its own
    // result; the show request it made unnecessary is dropped if not started.
    bool answers = result.request.preload ? SameDecode(result.request, awaited_)
                                          : result.request.serial == awaitedSerial_;
    if (answers) {
        if (result.request.preload) decoder_.cancelShow(awaitedSerial_);
        awaitedSerial_ = 0;
        adopt(result);
        return true;
    }
    // A picture asked for since and superseded while it was decoding is
    // still newer than the one on screen: while a key is held down, the
    // user sees every picture the decoder manages to finish.
    if (!result.request.preload && result.complete && result.request.serial > shownSerial_)
        showInterim(result);
    return true;
}

void CImageDocument::showInterim(const DecodeResult& result) {
    stopAnimation();
    picture_ = result.picture;
    bitmap_ = result.bitmap;
    shownPath_ = result.request.path;
    shownSerial_ = result.request.serial;
    sourceWidth_ = result.sourceWidth;
    sourceHeight_ = result.sourceHeight;
    emit changed();
}

void CImageDocument::adopt(const DecodeResult& result) {
    stopAnimation();
    result_ = result.result;
    loadSeconds_ = result.loadSeconds;
    if (!result.complete || !result.picture) {
        state_ = DocumentState::Failed;
        releasePicture();
        emit changed();
        return;
    }
    state_ = DocumentState::Shown;
    picture_ = result.picture;
    bitmap_ = result.bitmap;
    shownPath_ = result.request.path;
    if (result.request.serial > shownSerial_) shownSerial_ = result.request.serial;
    sourceWidth_ = result.sourceWidth;
    sourceHeight_ = result.sourceHeight;
    emit changed();
    startAnimation();
}

void CImageDocument::rescale(int width, int height) {
    if (bitmap_.isNull() || width <= 0 || height <= 0) return;
    if (previewBase_ && bitmap_.size() != QSize(width, height)) {
        QImage shown = DisplayBitmap(preview_->get(), width, height);
        if (!shown.isNull()) bitmap_ = shown;
    }
    if (bitmap_.size() != QSize(width, height))
        bitmap_ = bitmap_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (player_) player_->setDisplaySize(QSize(width, height));
}

bool CImageDocument::edit(const std::function<bool(ImageRecord&)>& change) {
    if (state_ != DocumentState::Shown || !picture_) return false;
    std::shared_ptr<LoadedPicture> copy = CopyOf(*picture_);
    if (!copy || !change(*copy->record)) return false;
    const ImageRecord& image = copy->record.get();
    if (image.state != Complete || image.bits == nullptr) return false;
    int width = image.sourceWidth > 0 ? image.sourceWidth : image.header.biWidth;
    int height = image.sourceHeight > 0 ? image.sourceHeight : image.header.biHeight;
    // At the record's own size; the view's next layout scales it to the display.
    QImage shown = DisplayBitmap(image, image.header.biWidth, image.header.biHeight);
    if (shown.isNull()) return false;
    stopAnimation();
    if (awaitedSerial_ != 0) decoder_.cancelShow(awaitedSerial_);
    awaitedSerial_ = 0;  // a decode of the file would undo the edit
    cache_.remove(path_);
    edited_ = true;
    picture_ = std::move(copy);
    sourceWidth_ = width;
    sourceHeight_ = height;
    bitmap_ = shown;
    emit changed();
    return true;
}

bool CImageDocument::previewColours(uint32_t modelAndA, uint32_t bAndC) {
    if (!previewBase_) {
        if (state_ != DocumentState::Shown || !picture_ || bitmap_.isNull()) return false;
        const ImageRecord& image = picture_->record.get();
        const int depth = image.header.biBitCount;
        // Palette pictures change through their palette, 24 and 32 bits pixel
        // by pixel; any other depth is adjusted at 24 bits.
        const bool asItIs =
            depth == 24 || depth == 32 || (depth <= 8 && image.header.biClrUsed != 0);
        auto base = std::make_unique<OwnedRecord>();
        if (asItIs) {
            if (!DeepCopy(image, *base)) return false;
        } else if (!ConvertedCopy(image, 24, image.header.biWidth, image.header.biHeight,
                                  base->get())) {
            return false;
        }
        auto copy = std::make_unique<OwnedRecord>();
        if (!DeepCopy(base->get(), *copy)) return false;
        stopAnimation();
        unadjustedBitmap_ = bitmap_;
        previewBase_ = std::move(base);
        preview_ = std::move(copy);
    } else {
        // Back to the unadjusted pixels and palette before the new adjustment.
        const ImageRecord& base = previewBase_->get();
        ImageRecord& copy = preview_->get();
        std::memcpy(copy.bits, base.bits,
                    size_t(RowStride(base.header.biWidth, base.header.biBitCount)) *
                        size_t(base.header.biHeight));
        std::memcpy(copy.palette, base.palette, sizeof copy.palette);
    }
    AdjustColoursPacked(&preview_->get(), modelAndA, bAndC);
    QImage shown = DisplayBitmap(preview_->get(), bitmap_.width(), bitmap_.height());
    if (!shown.isNull()) bitmap_ = shown;
    emit frameShown();
    return true;
}

void CImageDocument::endColourPreview(bool keep) {
    if (!previewBase_) return;
    std::unique_ptr<OwnedRecord> adjusted = std::move(preview_);
    previewBase_.reset();
    // The picture as it was, at the size shown now.
    const QSize size = bitmap_.size();
    bitmap_ = unadjustedBitmap_;
    unadjustedBitmap_ = QImage();
    if (bitmap_.size() != size && picture_) {
        QImage shown = DisplayBitmap(picture_->record.get(), size.width(), size.height());
        if (!shown.isNull()) bitmap_ = shown;
    }
    if (keep && edit([&](ImageRecord& image) {
            ReleaseRecord(image);
            image = adjusted->release();
            AttachFrames(image);
            return true;
        }))
        return;
    emit frameShown();
    startAnimation();
}

void CImageDocument::startAnimation() {
    if (!picture_ || !IsAnimation(*picture_, formatCode_)) return;
    player_ = std::make_unique<CAnimationPlayer>(picture_, bitmap_.size());
    if (!player_->playable()) {
        player_.reset();
        return;
    }
    connect(player_.get(), &CAnimationPlayer::frameReady, this, &CImageDocument::showFrame);
    player_->start();
}

void CImageDocument::stopAnimation() {
    player_.reset();
}

void CImageDocument::showFrame(const QImage& frame) {
    bitmap_ = frame;
    emit frameShown();
}

}  // namespace pelora
