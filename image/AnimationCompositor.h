// Plays a multi-picture record (GIF, animated cursor) by composing its frames
// into a canvas of the record's header size. The canvas is top row first,
// 0xAARRGGBB (the layout of QImage::Format_ARGB32 / RGB32), stride width*4.
//
// The number of steps is sequenceLength when the record has a sequence, else
// imageCount. Step k shows the frame whose index is sequence[k] (or k without
// a sequence); index 0 names the record itself and is skipped. A frame is
// drawn at its left/top, clipped to the canvas; pixels of its transparent
// colour leave what was there. Earlier frames stay unless the frame's GIF
// disposal says otherwise: 2 clears its rectangle to the background, 3 puts
// back what it covered; either happens just before the next frame is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"
#include "image/PixelRows.h"

namespace pelora {

class AnimationCompositor {
  public:
    // `image` must stay alive and unchanged while the compositor is used.
    // The canvas starts filled with `background` (0xAARRGGBB).
    explicit AnimationCompositor(const ImageRecord& image, uint32_t background = 0xFF000000u);

    // False when the record is not Complete, has no frames, no step names a
    // frame that can be drawn (a player would never wait), or the canvas
    // would pass the pixel memory limit. Then stepCount, width and height are
    // 0, pixels() is null and compose does nothing.
    [[nodiscard]] bool ok() const { return !canvas_.empty(); }
    // sequenceLength when there is a sequence, else imageCount.
    [[nodiscard]] int stepCount() const { return int(stepFrames_.size()); }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // width * height values.
    [[nodiscard]] const uint32_t* pixels() const { return ok() ? canvas_.data() : nullptr; }

    // Composes step `step` (0-based, taken modulo stepCount) onto the canvas
    // and returns how long it stays on screen in milliseconds (at least 10: a
    // delay of 0 plays as fast as a 10 ms timer allows). A step whose frame
    // index is 0 (the record itself) or names no frame composes nothing and
    // returns 0 (the player goes straight on).
    int compose(int step);
    // Back to the start: canvas filled with the background, no disposal pending.
    void restart();

  private:
    struct Frame {
        const FrameRecord* record;
        RowDecoder rows;
    };
    // The part of the canvas a frame covers, clipped.
    struct Area {
        int left = 0, top = 0, right = 0, bottom = 0;
        [[nodiscard]] bool empty() const { return left >= right || top >= bottom; }
    };

    [[nodiscard]] Area areaOf(const FrameRecord& frame) const;
    void draw(const Frame& frame, const Area& area);
    void fill(const Area& area, uint32_t colour);
    void saveUnder(const Area& area);
    void restoreUnder();
    void disposePending();

    int width_ = 0;
    int height_ = 0;
    uint32_t background_;
    std::vector<uint32_t> canvas_;
    std::vector<Frame> frames_;
    std::vector<int> stepFrames_;  // per step: a place in frames_, or -1
    std::vector<uint32_t> row_;    // one decoded frame row

    // What the last drawn frame asks for before the next one is drawn.
    int32_t pendingDisposal_ = 0;
    Area pendingArea_;
    std::vector<uint32_t> savedUnder_;  // the canvas under pendingArea_, row by row
};

}  // namespace pelora
