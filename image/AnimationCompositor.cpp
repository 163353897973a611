/*
 * Composes an animated picture record into a 32-bit canvas one step at a time. The constructor
 * pairs each decodable frame with its row decoder, sorts them by index and maps every step to a
 * frame or to -1. Each compose first applies the disposal left pending by the last drawn frame,
 * then records the new frame's disposal and clipped area, saves the pixels under it when they must
 * be put back, and draws. That pending state links successive calls, so steps are meant to be
 * composed in playing order; restart clears it.
 */
#include "image/AnimationCompositor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "image/codecs/Gif.h"

namespace pelora {
namespace {

constexpr int kShortestDelay = 10;  // milliseconds: what a timer can still keep

int Clamp(int64_t value, int limit) {
    return int(std::clamp<int64_t>(value, 0, limit));
}

}  // namespace

AnimationCompositor::AnimationCompositor(const ImageRecord& image, uint32_t background)
    : background_(background) {
    if (image.state != Complete || image.firstFrame == nullptr) return;
    const int32_t width = image.header.biWidth, height = image.header.biHeight;
    // A zero size from PixelBufferSize leaves the canvas empty, so ok() stays false.
    if (PixelBufferSize(width, height, 32) == 0) return;
    const int32_t steps = image.sequence != nullptr ? image.sequenceLength : image.imageCount;
    if (steps <= 0) return;
    try {
        bool restoresPrevious = false;
        int32_t widest = 0;
        for (const FrameRecord* frame = image.firstFrame; frame != nullptr; frame = frame->next) {
            RowDecoder rows(ViewOf(*frame));
            if (!rows.ok()) continue;  // never drawn: its steps compose nothing
            widest = std::max(widest, frame->header.biWidth);
            restoresPrevious |= frame->disposal == kDisposeToPrevious;
            frames_.push_back(Frame{frame, std::move(rows)});
        }
        // By index, chain order among equal ones: a step finds the first.
        std::stable_sort(frames_.begin(), frames_.end(), [](const Frame& a, const Frame& b) {
            return a.record->index < b.record->index;
        });
        stepFrames_.assign(size_t(steps), -1);
        bool anyShown = false;
        for (int32_t step = 0; step < steps; ++step) {
            const int32_t index = image.sequence != nullptr ? image.sequence[step] : step;
            if (index == 0) continue;
            const auto found = std::lower_bound(
                frames_.begin(), frames_.end(), index,
                [](const Frame& frame, int32_t wanted) { return frame.record->index < wanted; });
            // A step whose index no drawable frame carries keeps -1 and composes nothing.
            if (found == frames_.end() || found->record->index != index) continue;
            stepFrames_[size_t(step)] = int(found - frames_.begin());
            anyShown = true;
        }
        // canvas_ is still empty here, so ok() is false; clearing the other vectors makes
        // stepCount 0 as well.
        if (!anyShown) {
            stepFrames_.clear();
            frames_.clear();
            return;
        }
        row_.resize(size_t(widest));
        const size_t pixels = size_t(width) * size_t(height);
        // Held now, so that composing never allocates.
        if (restoresPrevious) savedUnder_.reserve(pixels);
        // The canvas is filled last, so ok() turns true only once every other member is ready.
        canvas_.assign(pixels, background_);
    } catch (const std::bad_alloc&) {
        canvas_.clear();
        stepFrames_.clear();
        frames_.clear();
        return;
    }
    width_ = width;
    height_ = height;
}

int AnimationCompositor::compose(int step) {
    if (!ok()) return 0;
    const int steps = stepCount();
    // Wraps in both directions: with 5 steps, step 7 plays step 2 and step -1 plays step 4.
    int at = step % steps;
    if (at < 0) at += steps;
    const int place = stepFrames_[size_t(at)];
    // Returning before disposePending keeps the last drawn frame's disposal pending for the next
    // frame that is drawn.
    if (place < 0) return 0;
    const Frame& frame = frames_[size_t(place)];
    // The old disposal must run before pendingDisposal_ and pendingArea_ are overwritten for this
    // frame.
    disposePending();
    const Area area = areaOf(*frame.record);
    pendingDisposal_ = frame.record->disposal;
    pendingArea_ = area;
    // The pixels under the area are saved before drawing, so the next compose can put them back.
    if (pendingDisposal_ == kDisposeToPrevious) saveUnder(area);
    draw(frame, area);
    return std::max(frame.record->delay, kShortestDelay);
}

void AnimationCompositor::restart() {
    std::fill(canvas_.begin(), canvas_.end(), background_);
    pendingDisposal_ = kDisposeUnspecified;
}

AnimationCompositor::Area AnimationCompositor::areaOf(const FrameRecord& frame) const {
    // The sums are done in 64 bits, so a large offset cannot overflow; left -5 with width 20 on a
    // 10-wide canvas gives left 0 and right 10.
    const int64_t left = frame.left, top = frame.top;
    return Area{Clamp(left, width_), Clamp(top, height_),
                Clamp(left + frame.header.biWidth, width_),
                Clamp(top + frame.header.biHeight, height_)};
}

void AnimationCompositor::draw(const Frame& frame, const Area& area) {
    if (area.empty()) return;
    const FrameRecord& record = *frame.record;
    // The key is compared on the low 24 bits only, so alpha is ignored in both key and source
    // pixel.
    const bool keyed = record.transparentColour != kNoTransparentColour;
    const uint32_t key = record.transparentColour & 0x00FFFFFFu;
    const size_t count = size_t(area.right - area.left);
    // Decoded columns cut off at the frame's left; a frame at left -3 drawn from canvas column 0
    // skips 3 pixels.
    const size_t skipped = size_t(int64_t{area.left} - record.left);
    for (int y = area.top; y < area.bottom; ++y) {
        // Rows are stored bottom row first.
        const int64_t fromTop = int64_t{y} - record.top;
        // Canvas row y maps to stored row height-1-(y-top): with top 0 and height 4, y 0 reads
        // stored row 3.
        frame.rows.toBgra(int(record.header.biHeight - 1 - fromTop), row_.data());
        const uint32_t* source = row_.data() + skipped;
        uint32_t* target = canvas_.data() + size_t(y) * size_t(width_) + size_t(area.left);
        if (!keyed) {
            std::memcpy(target, source, count * sizeof(uint32_t));
            continue;
        }
        for (size_t x = 0; x < count; ++x) {
            if ((source[x] & 0x00FFFFFFu) != key) target[x] = source[x];
        }
    }
}

void AnimationCompositor::fill(const Area& area, uint32_t colour) {
    for (int y = area.top; y < area.bottom; ++y) {
        uint32_t* row = canvas_.data() + size_t(y) * size_t(width_);
        std::fill(row + area.left, row + area.right, colour);
    }
}

void AnimationCompositor::saveUnder(const Area& area) {
    // The constructor reserved room for a whole canvas, so these inserts do not allocate.
    savedUnder_.clear();
    if (area.empty()) return;
    for (int y = area.top; y < area.bottom; ++y) {
        const uint32_t* row = canvas_.data() + size_t(y) * size_t(width_);
        savedUnder_.insert(savedUnder_.end(), row + area.left, row + area.right);
    }
}

void AnimationCompositor::restoreUnder() {
    if (pendingArea_.empty()) return;
    const size_t count = size_t(pendingArea_.right - pendingArea_.left);
    const uint32_t* saved = savedUnder_.data();
    // saved moves on one area width per row, matching the row-by-row layout saveUnder wrote.
    for (int y = pendingArea_.top; y < pendingArea_.bottom; ++y, saved += count) {
        std::memcpy(canvas_.data() + size_t(y) * size_t(width_) + size_t(pendingArea_.left), saved,
                    count * sizeof(uint32_t));
    }
}

// Disposal 2 fills with the background and 3 puts back the saved pixels; any other value leaves
// the canvas as drawn.
void AnimationCompositor::disposePending() {
    if (pendingDisposal_ == kDisposeToBackground) fill(pendingArea_, background_);
    if (pendingDisposal_ == kDisposeToPrevious) restoreUnder();
    pendingDisposal_ = kDisposeUnspecified;
}

}  // namespace pelora
