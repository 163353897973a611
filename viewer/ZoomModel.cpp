/*
 * Derives the shown size and position of a picture from its source size, the client size, the zoom
 * mode and an optional explicit percentage. Setters record sizes and mode; layout then computes
 * the display size and clamps the scroll. It must run after setSource or setClientSize and before
 * the display size, imageLeft or imageTop are read. relayout tells the caller whether its bitmap
 * can be rescaled or must be decoded again. The anchor pair keeps a picture point under the cursor
 * across a zoom.
 */
#include "viewer/ZoomModel.h"

#include <algorithm>
#include <cmath>

namespace pelora {

void ZoomModel::setMode(int mode) {
    mode_ = (mode == ZOOM_BEST_FIT || mode == ZOOM_LOCK) ? mode : ZOOM_ACTUAL;
}

void ZoomModel::setClientSize(int width, int height) {
    clientWidth_ = std::max(width, 0);
    clientHeight_ = std::max(height, 0) + 1;
}

void ZoomModel::setPercent(int percent) {
    // Without a bound, repeated Zoom In would ask for a bitmap no one can allocate.
    int64_t limit = 1 << 20;
    if (sourceWidth_ > 0 && sourceHeight_ > 0) {
        double byArea =
            std::sqrt(double(kMaxDisplayPixels) / (double(sourceWidth_) * sourceHeight_));
        double bySide = double(kMaxDisplaySide) / std::max(sourceWidth_, sourceHeight_);
        // Example: a 4000 x 3000 source gives byArea about 2.36 and bySide about 8.19, so the
        // limit is 236 %. The floor of 100 always allows actual size.
        limit = std::max<int64_t>(100, int64_t(std::min(byArea, bySide) * 100));
    }
    percent_ = int(std::clamp<int64_t>(percent, kMinPercent, limit));
    explicitZoom_ = true;
}

bool ZoomModel::zoomIn() {
    const int before = percent_;
    // At a few percent the 20 % step truncates to nothing: one point at least.
    setPercent(std::max(int(percent_ * 1.2), percent_ + 1));
    return percent_ != before;
}

bool ZoomModel::zoomOut() {
    const int before = percent_;
    // At 1 % the requested 0 is clamped back to 1, and zoomOut returns false.
    setPercent(std::min(int(percent_ * 0.8), percent_ - 1));
    return percent_ != before;
}

void ZoomModel::zoomTo(int percent) {
    setPercent(percent);
}

void ZoomModel::actualSize() {
    percent_ = 100;
    mode_ = ZOOM_ACTUAL;
    explicitZoom_ = false;
}

void ZoomModel::bestFit() {
    mode_ = ZOOM_BEST_FIT;
    explicitZoom_ = false;
}

void ZoomModel::lock() {
    mode_ = ZOOM_LOCK;
    explicitZoom_ = false;
}

// Mode and percent are kept, so under Lock the next picture opens at the same percentage.
void ZoomModel::resetForNewImage() {
    explicitZoom_ = false;
    scrollX_ = 0;
    scrollY_ = 0;
}

void ZoomModel::setSource(int width, int height) {
    sourceWidth_ = std::max(width, 0);
    sourceHeight_ = std::max(height, 0);
    if (!loaded()) displayWidth_ = displayHeight_ = 0;
}

void ZoomModel::layout() {
    if (!loaded()) return;
    if (explicitZoom_ || mode_ == ZOOM_LOCK) {
        displayWidth_ = int(int64_t(percent_) * sourceWidth_ / 100);
        displayHeight_ = int(int64_t(percent_) * sourceHeight_ / 100);
    } else if (mode_ == ZOOM_BEST_FIT &&
               (clientWidth_ < sourceWidth_ || clientHeight_ < sourceHeight_)) {
        double cw = std::max(clientWidth_, 1), ch = std::max(clientHeight_, 1);
        float r = float(std::max(sourceWidth_ / cw, sourceHeight_ / ch));
        percent_ = std::max(int(100 / r), kMinPercent);
        displayWidth_ = int(sourceWidth_ / r - 1);
        displayHeight_ = int(sourceHeight_ / r - 1);
    } else {
        percent_ = 100;
        displayWidth_ = sourceWidth_;
        displayHeight_ = sourceHeight_;
    }
    // A tiny client could fit a picture to nothing; keep one pixel to draw.
    displayWidth_ = std::max(displayWidth_, 1);
    displayHeight_ = std::max(displayHeight_, 1);
    clampScroll();
}

RelayoutAction ZoomModel::relayout(int bitmapWidth, int bitmapHeight) {
    if (!loaded()) return RelayoutAction::NothingLoaded;
    layout();
    if (displayWidth_ == bitmapWidth && displayHeight_ == bitmapHeight)
        return RelayoutAction::Unchanged;
    // Redecode is chosen only when the display needs more pixels than the bitmap has, in a side
    // where the bitmap is below source size. A full-size bitmap is just stretched.
    bool needsWidth = displayWidth_ > bitmapWidth && bitmapWidth < sourceWidth_;
    bool needsHeight = displayHeight_ > bitmapHeight && bitmapHeight < sourceHeight_;
    return needsWidth || needsHeight ? RelayoutAction::Redecode : RelayoutAction::Rescale;
}

ZoomModel::DecodeHint ZoomModel::decodeHint() const {
    if (!explicitZoom_ && mode_ == ZOOM_BEST_FIT) return {clientWidth_, clientHeight_, 0};
    return {0, 0, percent_};
}

void ZoomModel::clampScroll() {
    auto clamp = [](int scroll, int display, int client) {
        if (display <= client || scroll < 0) return 0;
        return std::min(scroll, display - client);
    };
    scrollX_ = clamp(scrollX_, displayWidth_, clientWidth_);
    scrollY_ = clamp(scrollY_, displayHeight_, clientHeight_);
}

bool ZoomModel::pan(int dx, int dy) {
    bool moved = false;
    auto step = [&moved](int& scroll, int delta, int display, int client) {
        if (display <= client) return;
        int wanted = scroll + delta;
        int clamped = std::clamp(wanted, 0, display - client);
        if (clamped != scroll) moved = true;
        scroll = clamped;
    };
    step(scrollX_, dx, displayWidth_, clientWidth_);
    step(scrollY_, dy, displayHeight_, clientHeight_);
    return moved;
}

ZoomModel::Anchor ZoomModel::anchorAt(int x, int y) const {
    Anchor anchor;
    anchor.x = x;
    anchor.y = y;
    if (displayWidth_ > 0)
        anchor.fx = std::clamp(double(x - imageLeft()) / displayWidth_, 0.0, 1.0);
    if (displayHeight_ > 0)
        anchor.fy = std::clamp(double(y - imageTop()) / displayHeight_, 0.0, 1.0);
    return anchor;
}

void ZoomModel::keepAnchor(const Anchor& anchor) {
    // Call this after layout at the new size. Example: fx 0.5, display width 2000 and client x 400
    // give scroll 600.
    scrollX_ = int(std::lround(anchor.fx * displayWidth_)) - anchor.x;
    scrollY_ = int(std::lround(anchor.fy * displayHeight_)) - anchor.y;
    clampScroll();
}

int ZoomModel::imageLeft() const {
    // A picture narrower than the client is centred, with the odd pixel on the left margin: client
    // 801 and display 400 give 201. Otherwise the scroll offset shifts the picture left.
    return displayWidth_ < clientWidth_ ? (clientWidth_ - displayWidth_ + 1) / 2 : -scrollX_;
}

int ZoomModel::imageTop() const {
    return displayHeight_ < clientHeight_ ? (clientHeight_ - displayHeight_ + 1) / 2 : -scrollY_;
}

}  // namespace pelora
