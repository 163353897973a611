// The view's zoom and layout rules without a window: zoom mode and percent,
// the size at which the picture is shown, and the scroll position. The image
// view window feeds it client sizes and mouse moves; the decode job uses a
// copy of it to pick the size it decodes and converts to.
#pragma once

#include <cstdint>

namespace pelora {

enum ZoomMode : int32_t {
    ZOOM_ACTUAL = 2,
    ZOOM_BEST_FIT = 3,
    ZOOM_LOCK = 4,
};

// What a zoom or size change asks of the display bitmap.
enum class RelayoutAction {
    NothingLoaded,  // no picture: nothing to redraw
    Unchanged,      // the bitmap already has the display size
    Rescale,        // shrink or stretch the bitmap in memory
    Redecode,       // the bitmap lacks pixels the new size needs: load again
};

class ZoomModel {
  public:
    static constexpr int kMinPercent = 1;
    // Keeps a zoomed bitmap within what a display conversion can allocate.
    static constexpr int64_t kMaxDisplayPixels = int64_t(1) << 26;
    static constexpr int kMaxDisplaySide = 32767;  // the conversion takes 16-bit sizes

    [[nodiscard]] int mode() const { return mode_; }
    [[nodiscard]] bool explicitZoom() const { return explicitZoom_; }
    [[nodiscard]] int percent() const { return percent_; }
    [[nodiscard]] int displayWidth() const { return displayWidth_; }
    [[nodiscard]] int displayHeight() const { return displayHeight_; }
    [[nodiscard]] int clientWidth() const { return clientWidth_; }
    [[nodiscard]] int clientHeight() const { return clientHeight_; }
    [[nodiscard]] int scrollX() const { return scrollX_; }
    [[nodiscard]] int scrollY() const { return scrollY_; }
    [[nodiscard]] bool loaded() const { return sourceWidth_ > 0 && sourceHeight_ > 0; }
    [[nodiscard]] int sourceWidth() const { return sourceWidth_; }
    [[nodiscard]] int sourceHeight() const { return sourceHeight_; }

    // Mode as read from the settings; anything unknown means actual size.
    void setMode(int mode);
    // From a size message: the height is stored one larger, so that fitting
    // leaves the last row visible.
    void setClientSize(int width, int height);

    // One step: 20 % up or down, truncated, but at least one percent point.
    // False when the bounds leave the percentage as it was.
    bool zoomIn();
    bool zoomOut();
    void zoomTo(int percent);  // the fixed percentages
    void actualSize();
    void bestFit();
    void lock();

    // A new picture is about to be shown: explicit zoom and scroll start over.
    void resetForNewImage();
    // The picture of the given source size is loaded (0 x 0: none).
    void setSource(int width, int height);

    // Recomputes display size and clamps the scroll position.
    void layout();
    // layout(), then what the display bitmap of the given size must undergo.
    [[nodiscard]] RelayoutAction relayout(int bitmapWidth, int bitmapHeight);

    // The box a codec may shrink to while decoding (0 x 0: full size) and the
    // JPEG scale hint, as the decode thread sets them on its image object.
    struct DecodeHint {
        int width = 0, height = 0, option = 0;
    };
    [[nodiscard]] DecodeHint decodeHint() const;

    [[nodiscard]] bool largerThanClient() const {
        return displayWidth_ > clientWidth_ || displayHeight_ > clientHeight_;
    }
    // Pans by (dx, dy) pixels of the display image, clamped to the picture.
    // Returns true when the scroll position changed.
    bool pan(int dx, int dy);

    // A point of the picture under a client point, as fractions of the
    // display size: what a zoom keeps in place.
    struct Anchor {
        double fx = 0.5, fy = 0.5;  // position in the picture
        int x = 0, y = 0;           // client point
    };
    [[nodiscard]] Anchor anchorAt(int x, int y) const;
    // Scrolls so that the anchored picture point lies under its client point
    // again (as far as the picture's edges allow).
    void keepAnchor(const Anchor& anchor);

    // Top-left of the display image in client coordinates.
    [[nodiscard]] int imageLeft() const;
    [[nodiscard]] int imageTop() const;

  private:
    void setPercent(int percent);
    void clampScroll();

    int mode_ = ZOOM_ACTUAL;
    bool explicitZoom_ = false;
    int percent_ = 100;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int displayWidth_ = 0, displayHeight_ = 0;
    int clientWidth_ = 0, clientHeight_ = 0;
    int scrollX_ = 0, scrollY_ = 0;
};

}  // namespace pelora
