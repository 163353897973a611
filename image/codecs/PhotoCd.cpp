/*
 * Reads the 192 x 128 picture of a Photo CD pack into a 24-bit bottom-up buffer. One attribute
 * byte gives the quarter turns, which decide whether width and height swap and where PlaceTurned
 * puts each pixel. The samples are read in one block, where each group holds two luma rows and the
 * chroma row they share, and every pixel goes through PhotoCdToRgb before it is placed. The header
 * is filled only for an empty record, and a record that already holds other dimensions or another
 * depth is refused before any pixel is read.
 */
#include "image/codecs/PhotoCd.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr int64_t kAttributeOffset = 72;
constexpr int64_t kPictureOffset = 8192;
constexpr int32_t kWidth = 192;
constexpr int32_t kHeight = 128;
constexpr size_t kGroupSize = 3 * kWidth;  // two luma rows and their chroma row
constexpr uint16_t kFormatCode = 19;

uint8_t Clamp(double value) {
    // Rounds half up before clamping to 0..255: 254.5 becomes 255 and -0.4 becomes 0.
    const double rounded = std::floor(value + 0.5);
    return rounded <= 0 ? 0 : rounded >= 255 ? 255 : uint8_t(rounded);
}

// Quarter turns counter-clockwise that bring the stored picture upright.
int QuarterTurns(uint8_t attributes) {
    return attributes & 3;
}

// Puts upright pixel (x, y) (y from the top) of a w x h picture into the
// bottom-up buffer after `turns` quarter turns counter-clockwise.
void PlaceTurned(uint8_t* bits, int32_t stride, int turns, int32_t x, int32_t y, uint32_t rgb) {
    // One turn makes the picture 128 wide and 192 high: upright (0, 0) lands in column 0, row 191
    // from the top.
    int32_t tx = x, ty = y, th = kHeight;  // target column, row from the top, target height
    switch (turns) {
        case 1:
            tx = y;
            ty = kWidth - 1 - x;
            th = kWidth;
            break;
        case 2:
            tx = kWidth - 1 - x;
            ty = kHeight - 1 - y;
            break;
        case 3:
            tx = kHeight - 1 - y;
            ty = x;
            th = kWidth;
            break;
        default:
            break;
    }
    // Rows are counted from the bottom of the buffer, hence row th - 1 - ty. Byte 0 gets the low
    // byte of rgb (blue) and byte 2 gets the red.
    uint8_t* p = bits + size_t(th - 1 - ty) * size_t(stride) + 3 * size_t(tx);
    p[0] = uint8_t(rgb);
    p[1] = uint8_t(rgb >> 8);
    p[2] = uint8_t(rgb >> 16);
}

int LoadPhotoCdFile(const char* path, ImageRecord& image) {
    File file;
    if (!file.open(path, File::Mode::Read)) return kFileError;
    uint8_t attributes = 0;
    if (!file.seek(kAttributeOffset) || !file.read(&attributes, 1)) return kFileError;
    const int turns = QuarterTurns(attributes);
    // An odd number of turns lays the picture on its side, so the buffer is 128 wide and 192 high.
    const bool sideways = turns % 2 == 1;
    const int32_t width = sideways ? kHeight : kWidth;
    const int32_t height = sideways ? kWidth : kHeight;
    if (image.state == Empty) {
        image.header.biWidth = image.sourceWidth = width;
        image.header.biHeight = image.sourceHeight = height;
        image.header.biBitCount = 24;
        SetMasksByDepth(image, 24, false);
        image.kind = Raster;
        image.formatCode = kFormatCode;
        image.compression = kCompressionJpegYCbCr;
        image.header.biClrUsed = 0;
        image.imageCount = 1;
        image.firstFrame = nullptr;
        image.bottomUp = (attributes & 0x3F) == 8 ? 0 : 1;
        image.state = InfoRead;
    }
    if (image.header.biWidth != width || image.header.biHeight != height ||
        image.header.biBitCount != 24) {
        return kOtherFailure;
    }

    // 64 groups of 576 bytes, 36864 bytes in all, read in one piece from the picture offset; a
    // short file fails here.
    std::vector<uint8_t> samples(kGroupSize * (kHeight / 2));
    if (!file.seek(kPictureOffset) || !file.read(samples.data(), samples.size())) {
        return kFileError;
    }
    image.bits = AllocatePixels(width, height, 24);
    if (image.bits == nullptr) return kNoMemory;
    const int32_t stride = RowStride(width, 24);
    // Each group feeds two upright rows, y and y + 1.
    for (int32_t y = 0; y < kHeight; y += 2) {
        const uint8_t* group = &samples[kGroupSize * size_t(y / 2)];
        // Each chroma plane is half width (96 bytes), so pixels x and x + 1 share the samples at x
        // / 2.
        const uint8_t* chroma1 = group + 2 * kWidth;
        const uint8_t* chroma2 = chroma1 + kWidth / 2;
        for (int32_t row = 0; row < 2; ++row) {
            const uint8_t* luma = group + size_t(row) * kWidth;
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t rgb = PhotoCdToRgb(luma[x], chroma1[x / 2], chroma2[x / 2]);
                PlaceTurned(image.bits, stride, turns, x, y + row, rgb);
            }
        }
    }
    image.state = Complete;
    return kOk;
}

}  // namespace

uint32_t PhotoCdToRgb(uint8_t luma, uint8_t chroma1, uint8_t chroma2) {
    const double y = 1.407488 * luma;
    const double c1 = double(chroma1) - 156;
    const double c2 = double(chroma2) - 137;
    const uint8_t red = Clamp(y + 1.3230336 * c2 + 0.0000256 * c1);
    const uint8_t green = Clamp(y - (0.3954176 * c1 + 0.67392 * c2));
    const uint8_t blue = Clamp(y + 2.0360448 * c1 + 0.0000256 * c2);
    return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

int LoadPhotoCd(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPhotoCdFile(path, image);
}

}  // namespace pelora
