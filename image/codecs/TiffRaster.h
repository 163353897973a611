// The TIFF raster reader: decides whether a page can be shown, and walks its
// strips or tiles through libtiff, handing the decoded samples to one put
// routine per pixel case that writes the record's own row layouts.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora {

// Codes of the raster reader; 0 is success. The loader turns them into result codes.
enum RasterCode : int {
    kRasterOk = 0,
    kRasterReadFailed = 1,       // a strip or tile could not be read or decoded
    kRasterBadDepth = -2,        // bits per sample other than 1, 2, 4, 8 (16: unsigned grey, RGB)
    kRasterBadPhotometric = -3,  // colour model not handled
    kRasterBadLayout = -4,       // samples or planes that do not fit the colour model
    kRasterNoColorMap = -5,
    kRasterNoMemory = -6,
    kRasterException = -7,
    kRasterNoPutRoutine = -8,  // no conversion for this combination
};

enum TiffAlpha : int { kNoAlpha = 0, kAssociatedAlpha = 1, kUnassociatedAlpha = 2 };

// What one directory says about its pixels.
struct TiffPageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t extraCount = 0;
    bool extraIsAlpha = false;  // exactly one extra sample, associated or unassociated
    bool hasPhotometric = false;
    uint16_t photometric = 0;  // as stored, or the default the raster reader chooses
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    int alpha = kNoAlpha;  // including a fourth RGB sample without ExtraSamples
};

// Reads the current directory's tags and runs the acceptance test.
[[nodiscard]] RasterCode ReadPageInfo(TIFF* tif, TiffPageInfo& info);

// Bits per pixel of the picture the page becomes; 0 when none fits.
[[nodiscard]] int32_t PageDepth(const TiffPageInfo& info);

class TiffRasterReader {
  public:
    TiffRasterReader(TIFF* tif, const TiffPageInfo& info);
    TiffRasterReader(const TiffRasterReader&) = delete;
    TiffRasterReader& operator=(const TiffRasterReader&) = delete;
    ~TiffRasterReader();

    // Builds the palette, sets biClrUsed and chooses the walker and the put
    // routine for a target of header.biBitCount bits.
    [[nodiscard]] RasterCode begin(BITMAPINFOHEADER& header, RGBQUAD* palette);
    // Decodes the whole page into bits: the file's first row into row 0, or,
    // with turnRows, into the last row (as if the rows were swapped end for
    // end afterwards, without the extra pass).
    [[nodiscard]] RasterCode get(uint8_t* bits, bool turnRows);

    // One block of decoded samples: rows of srcStride bytes (for subsampled
    // YCbCr, rows of sampling blocks) covering w x h pixels at (x, y).
    struct Block {
        const uint8_t* planes[4];
        size_t srcStride;
        uint32_t x, y, w, h;
    };
    using PutRoutine = void (*)(const TiffRasterReader&, const Block&);

    // Read by the put routines.
    uint8_t* bits_ = nullptr;
    int32_t stride_ = 0;
    bool turnRows_ = false;
    uint32_t height_ = 0;
    uint16_t samplesPerPixel_ = 0;
    uint16_t subsampleH_ = 1;
    uint16_t subsampleV_ = 1;
    TIFFYCbCrToRGB* ycbcr_ = nullptr;

  private:
    // Bits of one sample as the put routines see it: 16-bit samples are
    // reduced to 8 as each strip or tile is read.
    [[nodiscard]] uint16_t sampleBits() const { return wide_ ? 8 : info_.bitsPerSample; }
    [[nodiscard]] RasterCode choosePutRoutine(int32_t depth);
    [[nodiscard]] bool takeOverPredictor(uint16_t samples);
    [[nodiscard]] RasterCode initYCbCr();
    [[nodiscard]] RasterCode walkStrips();
    [[nodiscard]] RasterCode walkTiles();
    [[nodiscard]] size_t blockRowBytes(uint32_t bufferWidth, size_t plainRowBytes) const;
    [[nodiscard]] RasterCode allocateBuffers(size_t libraryBytes, size_t ourBytes);
    [[nodiscard]] RasterCode readPlanes(bool tiled, uint32_t x, uint32_t y, size_t need);
    [[nodiscard]] Block blockAt(size_t rowBytes, uint32_t x, uint32_t y, uint32_t w,
                                uint32_t h) const;

    TIFF* tif_;
    TiffPageInfo info_;
    bool contiguous_ = true;
    bool subsampled_ = false;  // rows hold YCbCr sampling blocks
    bool wide_ = false;        // 16-bit samples
    int planes_ = 1;           // planes read per block
    int32_t depth_ = 0;        // bits per pixel of the target
    std::vector<uint8_t> buffers_[4];
    PutRoutine put_ = nullptr;
    std::vector<uint16_t> redMap_, greenMap_, blueMap_;
};

}  // namespace pelora
