/*
 * Compares one page of a loaded record with a reference RGBA image. FindPage selects the record
 * itself or a frame from its chain and gathers the header, palette, bits and masks into a
 * PageView. PageRgba reads that view through PixelAt. SamePixels then checks the size and each
 * pixel, using grey levels, colour or alpha depending on the palette and masks. The first pixel
 * found outside the tolerance ends the comparison with a message.
 */
#include "tests/support/PageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/PixelProbe.h"

namespace pelora::test {
namespace {

// Pointers into the record or a frame; they stay valid only as long as the ImageRecord they came
// from.
struct PageView {
    const BITMAPINFOHEADER* header = nullptr;
    const RGBQUAD* palette = nullptr;
    const uint8_t* bits = nullptr;
    uint32_t masks[4] = {};
};

bool FindPage(const ImageRecord& image, int page, PageView& view) {
    if (page == 0) {
        view = {&image.header,
                image.palette,
                image.bits,
                {image.redMask, image.greenMask, image.blueMask, image.alphaMask}};
        return image.bits != nullptr;
    }
    // Frames are searched by their stored index rather than by position in the chain; a page
    // missing from the chain, or one without bits, returns false.
    for (const FrameRecord* frame = image.firstFrame; frame != nullptr; frame = frame->next) {
        if (frame->index != page) continue;
        view = {&frame->header,
                frame->palette,
                frame->bits,
                {frame->redMask, frame->greenMask, frame->blueMask, frame->alphaMask}};
        return frame->bits != nullptr;
    }
    return false;
}

// The sorted grey values of a palette of fewer than 256 grey levels running
// from black to white (either way round); empty for any other palette.
std::vector<int> GreyRamp(const PageView& view) {
    const uint32_t count = view.header->biClrUsed;
    // Depths above 8 have no palette, and a full 256-entry ramp is compared as ordinary colour.
    if (view.header->biBitCount > 8 || count < 2 || count >= 256) return {};
    std::vector<int> greys;
    for (uint32_t i = 0; i < count; ++i) {
        const RGBQUAD& entry = view.palette[i];
        if (entry.rgbRed != entry.rgbGreen || entry.rgbRed != entry.rgbBlue) return {};
        greys.push_back(entry.rgbRed);
    }
    std::sort(greys.begin(), greys.end());
    // Sorting makes a white-to-black palette look the same as a black-to-white one.
    if (greys.front() != 0 || greys.back() != 255) return {};
    return greys;
}

}  // namespace

RgbaImage PageRgba(const ImageRecord& image, int page) {
    RgbaImage rgba;
    PageView view;
    // A missing page leaves the image at width 0 and height 0 with no pixels.
    if (!FindPage(image, page, view)) return rgba;
    rgba.width = view.header->biWidth;
    rgba.height = view.header->biHeight;
    for (int y = 0; y < rgba.height; ++y) {
        for (int x = 0; x < rgba.width; ++x) {
            rgba.pixels.push_back(PixelAt(*view.header, view.palette, view.bits, view.masks[0],
                                          view.masks[1], view.masks[2], view.masks[3], x, y));
        }
    }
    return rgba;
}

::testing::AssertionResult SamePixels(const ImageRecord& image, int page,
                                      const RgbaImage& reference, int tolerance) {
    PageView view;
    if (!FindPage(image, page, view)) return ::testing::AssertionFailure() << "no page " << page;
    const RgbaImage ours = PageRgba(image, page);
    if (ours.width != reference.width || ours.height != reference.height) {
        return ::testing::AssertionFailure()
               << "size " << ours.width << "x" << ours.height << ", reference " << reference.width
               << "x" << reference.height;
    }
    const std::vector<int> ramp = GreyRamp(view);
    const int levels = int(ramp.size());
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            const uint32_t a = ours.at(x, y);
            const uint32_t b = reference.at(x, y);
            int distance;
            if (levels > 0) {
                const int ourLevel =
                    int(std::lower_bound(ramp.begin(), ramp.end(), int(a & 0xFF)) - ramp.begin());
                // The reference grey is rounded to the nearest of the levels: with 4 levels, 160
                // gives (480 + 127) / 255 = 2, and 220 gives 3.
                const int theirLevel = ((b & 0xFF) * (levels - 1) + 127) / 255;
                // One level of difference counts as 255 / (levels - 1), so with 4 levels a miss by
                // one level is a distance of 85.
                distance = std::abs(ourLevel - theirLevel) * 255 / (levels - 1);
            } else if (view.masks[3] == 0 || ((a >> 24) == 0xFF && (b >> 24) == 0xFF)) {
                // Without alpha of our own, only the colour can be compared.
                distance = ChannelDistance(a | 0xFF000000u, b | 0xFF000000u);
            } else if ((a >> 24) == 0xFF && (b >> 24) == 0xFF) {
                distance = ChannelDistance(a, b);
            } else {
                // Where either side is not opaque, only alpha is compared, so colour under such
                // pixels may differ.
                distance = std::abs(int(a >> 24) - int(b >> 24));
            }
            if (distance > tolerance) {
                return ::testing::AssertionFailure()
                       << "page " << page << " pixel (" << x << ", " << y << ") is " << std::hex
                       << a << ", reference " << b;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pelora::test
