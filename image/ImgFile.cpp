/*
 * Loads a picture through the codec table, brings it to the DIB layout the rest of the program
 * uses, and saves it back. Load resets the record and picks the codec from the path when no format
 * is given. It runs the codec under GuardedLoad, then passes the main picture and each frame
 * through NormalisePicture, and finally calls TurnUpright when AutoRotate allows. Any failure
 * after the codec returns drops the pictures the same way GuardedLoad does. Save uses the record's
 * own format by default and runs the codec's save under NothingThrown.
 */
#include "image/ImgFile.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/CodecTable.h"
#include "image/FormatCode.h"
#include "image/GuardedLoad.h"
#include "image/Orientation.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"

namespace pelora {
namespace {

bool IsPackedDepth(int depth) {
    // Depths 2, 3, 5, 6 and 7 are not DIB depths, so they get widened.
    return depth == 2 || depth == 3 || (depth > 4 && depth < 8);
}

}  // namespace

int NormalisePicture(BITMAPINFOHEADER& header, uint8_t*& bits) {
    header.biSize = 40;
    header.biPlanes = 1;
    header.biCompression = 0;
    const int32_t stride = RowStride(header.biWidth, header.biBitCount);
    // The size is filled in before widening so that unpacked depths also get a correct value.
    header.biSizeImage = uint32_t(int64_t{stride} * header.biHeight);
    const int depth = header.biBitCount;
    if (!IsPackedDepth(depth) || bits == nullptr) return kOk;

    // Depths 2 and 3 widen to 4 bits, and depths 5 to 7 widen to 8 bits.
    const int newDepth = depth < 4 ? 4 : 8;
    uint8_t* wide = AllocatePixels(header.biWidth, header.biHeight, newDepth);
    // On failure the original buffer and header depth are left as they were.
    if (wide == nullptr) return kNoMemory;
    const int32_t newStride = RowStride(header.biWidth, newDepth);
    const uint32_t mask = (1u << depth) - 1;
    for (int32_t y = 0; y < header.biHeight; ++y) {
        const uint8_t* source = bits + int64_t{y} * stride;
        uint8_t* target = wide + int64_t{y} * newStride;
        // Eight pixels fill exactly `depth` bytes: whole groups first.
        const int32_t groups = header.biWidth / 8;
        for (int32_t g = 0; g < groups; ++g) {
            // Pixels are taken least significant bits first, with pixel i at bits i*depth of the
            // little-endian group. Example at depth 3: bytes 88 C6 FA form 0xFAC688, which gives
            // pixels 0 through 7.
            uint64_t group = 0;
            for (int b = 0; b < depth; ++b)
                group |= uint64_t(source[b]) << (8 * b);
            source += depth;
            uint8_t pixels[8];
            for (int i = 0; i < 8; ++i)
                pixels[i] = uint8_t((group >> (i * depth)) & mask);
            if (newDepth == 8) {
                std::memcpy(target + 8 * g, pixels, 8);
            } else {
                for (int i = 0; i < 4; ++i)
                    target[4 * g + i] = uint8_t(pixels[2 * i] << 4 | pixels[2 * i + 1]);
            }
        }
        // The rest from a bit window refilled a byte at a time.
        uint32_t window = 0;
        int held = 0;
        for (int32_t x = groups * 8; x < header.biWidth; ++x) {
            // The order matches the groups: new bytes enter above the bits still held.
            while (held < depth) {
                window |= uint32_t(*source++) << held;
                held += 8;
            }
            const uint32_t index = window & mask;
            window >>= depth;
            held -= depth;
            if (newDepth == 8) {
                target[x] = uint8_t(index);
            } else {
                // ORing works because AllocatePixels returns zeroed rows.
                target[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
            }
        }
    }
    // The old buffer is freed only after every row has been copied.
    std::free(bits);
    bits = wide;
    header.biBitCount = uint16_t(newDepth);
    header.biSizeImage = uint32_t(int64_t{newStride} * header.biHeight);
    return kOk;
}

CImgFile::CImgFile() = default;

CImgFile::~CImgFile() {
    Reset();
}

int CImgFile::Reset() {
    ReleaseRecord(image);
    loadedBitCount = 0;
    return 0;
}

OwnedRecord CImgFile::TakeRecord() {
    return OwnedRecord(std::move(image));
}

int CImgFile::Load(const char* filePath, int formatCode) {
    Reset();
    path = filePath;
    if (formatCode == -1) {
        formatCode = FormatFromPath(path);
        // An unknown extension returns kOk with the record still empty.
        if (formatCode == kFormatUnknown) return kOk;
    }
    image.formatCode = uint16_t(formatCode);
    int option = 0;
    if (formatCode == kFormatJpeg) {
        // For JPEG, the header's width and height carry the wanted decode size into the loader,
        // along with decodeOption.
        image.header.biWidth = decodeWidth;
        image.header.biHeight = decodeHeight;
        option = decodeOption;
    }
    const Codec codec = CodecFor(formatCode);
    if (codec.load == nullptr) return kNoCodec;
    // Only JPEG has a thumbnail loader; other formats load in full even when forThumbnail is set.
    const bool thumbnail = forThumbnail && formatCode == kFormatJpeg;

    int result = GuardedLoad(image, [&] {
        return thumbnail ? LoadJpegThumbnail(filePath, image) : codec.load(filePath, image, option);
    });
    if (result != kOk) return result;
    // This records the depth as decoded, before NormalisePicture may widen it.
    loadedBitCount = sourceBitCount = image.header.biBitCount;
    result = NormalisePicture(image.header, image.bits);
    for (FrameRecord* frame = image.firstFrame; result == kOk && frame != nullptr;
         frame = frame->next) {
        result = NormalisePicture(frame->header, frame->bits);
    }
    // Upright once, here, whatever size the loader decoded at.
    if (result == kOk && AutoRotate()) result = TurnUpright(image);
    // This also covers a failed widening or turn, which GuardedLoad never saw.
    if (result != kOk) DropPictures(image);
    return result;
}

int CImgFile::Save(const char* filePath, int formatCode, const int32_t options[4]) const {
    if (formatCode == -1) formatCode = image.formatCode;
    const Codec codec = CodecFor(formatCode);
    if (codec.save == nullptr) return kNoCodec;
    static constexpr int32_t kNoOptions[4] = {0, 0, 0, 0};
    // A null options array becomes four zeros.
    const int32_t* words = options != nullptr ? options : kNoOptions;
    return NothingThrown([&] { return codec.save(filePath, image, words); });
}

}  // namespace pelora
