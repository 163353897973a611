// The in-memory picture shared by every codec, the display code and the
// thumbnail code: a device-independent bitmap (header, 256-entry palette,
// bottom-up 4-byte-aligned rows) plus what the loader learned from the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

// Same layout and size as the Windows structure, so that a header and palette
// can be written to a BMP file or handed to any DIB consumer as they stand.
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

enum ImageKind : int32_t {
    Raster = 1,     // one picture, possibly with further pictures chained
    Animation = 2,  // pictures meant to be played in turn
    Metafile = 3,   // a vector picture drawn into the pixel rows
};

enum LoadState : uint16_t {
    Empty = 0,     // all zero: nothing loaded
    InfoRead = 1,  // header fields valid, pixels not (yet) complete
    Complete = 2,  // every pixel in: the only state that may be drawn
};

// Storage schemes, one numbering for the whole codec layer (informational).
enum CompressionCode : int32_t {
    kCompressionNone = 0,
    kCompressionRle4 = 1,
    kCompressionRle8 = 2,
    kCompressionTgaRle16 = 3,
    kCompressionTgaRle24 = 4,
    kCompressionTgaRle32 = 5,
    kCompressionBitFields = 6,
    kCompressionPcxRle = 7,
    kCompressionGifLzw = 8,
    kCompressionMetafile = 9,
    kCompressionJpegGrey = 10,
    kCompressionJpegRgb = 11,
    kCompressionJpegYCbCr = 12,
    kCompressionJpegCmyk = 13,
    kCompressionJpegYcck = 14,
    kCompressionTiffFirst = 15,
    kCompressionTiffLast = 37,
    kCompressionPngGrey = 38,
    kCompressionPngPalette = 39,
    kCompressionPngRgb = 40,
    kCompressionXbm = 41,
    kCompressionPnmPlain = 43,
    kCompressionPnmRaw = 44,
    kCompressionUnknown = 1024,
};

struct ImageRecord;

struct FrameRecord {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
    uint8_t* bits;  // owned; malloc'd
    int32_t index;  // 1 for the first frame of the chain
    int32_t left;
    int32_t top;
    int32_t bottomUp;
    int32_t delay;  // milliseconds
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint32_t transparentColour;  // 0x00RRGGBB, or kNoTransparentColour
    ImageRecord* owner;
    FrameRecord* prev;
    FrameRecord* next;
    int32_t disposal;  // GIF disposal method of this frame (0 when the format has none)
};

struct ImageRecord {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
    uint8_t* bits;  // owned; malloc'd; stride * biHeight + 4 bytes
    int32_t kind;   // ImageKind
    uint16_t formatCode;
    int32_t compression;  // CompressionCode
    int32_t bottomUp;     // 1 when the file stored the bottom row first
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    int32_t sequenceLength;
    int32_t* sequence;  // owned; null = play in index order
    int32_t imageCount;
    FrameRecord* firstFrame;  // owned chain
    uint16_t state;           // LoadState
    int32_t sourceWidth;
    int32_t sourceHeight;
    // The file's orientation tag (1 to 8), 0 when it has none; and the turn
    // still to apply to the rows to show the picture upright (0 or 1: none).
    // They differ when the loader stored the rows top or bottom first by the
    // tag already.
    uint16_t orientation;
    uint16_t pendingTurn;
};

// The header and palette sit together at the start, so that their first bytes
// can be written out as a BMP info block.
static_assert(offsetof(ImageRecord, palette) == sizeof(BITMAPINFOHEADER));
static_assert(offsetof(FrameRecord, palette) == sizeof(BITMAPINFOHEADER));

inline constexpr uint32_t kNoTransparentColour = 0xFFFFFFFFu;

// Bytes in one pixel row: ((width * depth + 31) / 32) * 4. Negative when the
// arithmetic would leave 32 bits (callers treat that as "too large").
[[nodiscard]] int32_t RowStride(int32_t width, int32_t depth);

// stride * height + 4 as a size, or 0 when a dimension is not positive, the
// depth is zero, the product overflows or exceeds the pixel memory limit.
[[nodiscard]] size_t PixelBufferSize(int32_t width, int32_t height, int32_t depth);

// A zero-filled pixel buffer for width x height at depth, from the C heap, or
// null (overflow, over the limit, or out of memory).
[[nodiscard]] uint8_t* AllocatePixels(int32_t width, int32_t height, int32_t depth);

// Largest pixel buffer any loader may allocate. The fuzzers lower it.
void SetPixelMemoryLimit(size_t bytes);
[[nodiscard]] size_t PixelMemoryLimit();

// Writes the masks of the shared table for depth; returns 0, or -1 for a
// depth not in the table (all four masks 0).
int SetMasksByDepth(int32_t depth, bool hasAlpha, uint32_t* red, uint32_t* green, uint32_t* blue,
                    uint32_t* alpha);
int SetMasksByDepth(ImageRecord& image, int32_t depth, bool hasAlpha);

// Frees the chain, the pixels and the sequence, then zero-fills the record.
// Releasing an already empty record does nothing.
void ReleaseRecord(ImageRecord& image);

// What a failed load leaves: the header fields as read, without pixels,
// frames or sequence (imageCount 0); a Complete record goes back to
// InfoRead. Loaders do not call it: GuardedLoad (image/GuardedLoad.h) does.
void DropPictures(ImageRecord& image);

// A zero-filled frame with index 1 and no transparent colour, or null.
[[nodiscard]] FrameRecord* NewFrame();
void FreeFrame(FrameRecord* frame);

// A deep copy of a record together with its owner's loaded bit depth, in one
// block; pixels, sequence and frames are copied too.
struct RecordSnapshot {
    ImageRecord image;
    uint16_t loadedBitCount;
};
[[nodiscard]] RecordSnapshot* SnapshotCopy(const ImageRecord& image, uint16_t loadedBitCount);
void FreeSnapshot(RecordSnapshot* snapshot);

}  // namespace pelora
