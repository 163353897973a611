// Decoding, for the file loader and the thumbnail database's stream loader.
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"
#include "image/codecs/JpegLibrary.h"

namespace pelora {
namespace {

// The wanted box (or the scale percentage) of the file loader; null for the
// stream loader, which always decodes at full size.
struct ScaleRequest {
    int32_t boxWidth;
    int32_t boxHeight;
    int percent;
};

int32_t CompressionOf(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return kCompressionJpegGrey;
        case JCS_RGB:
            return kCompressionJpegRgb;
        case JCS_YCbCr:
            return kCompressionJpegYCbCr;
        case JCS_CMYK:
            return kCompressionJpegCmyk;
        case JCS_YCCK:
            return kCompressionJpegYcck;
        default:
            return kCompressionUnknown;
    }
}

// libjpeg's DCT scaling divisor for a reduction by q.
unsigned ScaleDivisor(int64_t q) {
    if (q >= 8) return 8;
    if (q >= 4) return 4;
    if (q >= 2) return 2;
    return 1;
}

unsigned DivisorFor(const ScaleRequest& scale, const jpeg_decompress_struct& cinfo) {
    if (scale.boxWidth != 0 && scale.boxHeight != 0) {
        const int64_t byWidth = int64_t(cinfo.image_width) / scale.boxWidth;
        const int64_t byHeight = int64_t(cinfo.image_height) / scale.boxHeight;
        return ScaleDivisor(std::max(byWidth, byHeight));
    }
    if (scale.percent >= 1 && scale.percent <= 49) return ScaleDivisor(100 / scale.percent);
    return 1;
}

void IgnoreProgress(j_common_ptr) {}

// A large picture's rows fault in far fewer pages when the kernel may back
// them with huge pages; a hint only, so its failure does not matter.
void PreferHugePages(uint8_t* bits, size_t size) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(bits) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bits) + size) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// CMYK or YCCK (delivered by libjpeg as CMYK) into blue, green, red bytes.
void CmykRowToBgr(const JSAMPLE* cmyk, uint8_t* bgr, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        bgr[0] = uint8_t(cmyk[2] * k / 255);
        bgr[1] = uint8_t(cmyk[1] * k / 255);
        bgr[2] = uint8_t(cmyk[0] * k / 255);
    }
}

// Rows handed to libjpeg per call; it fills up to its own maximum.
constexpr int kRowsPerRead = 16;

// Reads the stream at the file's position into image. Every libjpeg error
// lands in the setjmp branch; nothing with a destructor lives in this frame.
int DecodeStream(ImageRecord& image, std::FILE* file, const ScaleRequest* scale) {
    jpeg_decompress_struct cinfo{};
    jpeg::ErrorManager errors;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = IgnoreProgress;
    cinfo.err = jpeg::InstallErrorManager(errors);
    if (setjmp(errors.recovery) != 0) {
        jpeg_destroy_decompress(&cinfo);
        return kDamaged;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    // What libjpeg allocates itself (whole-image coefficients of a progressive
    // file) stays within the same limit as the pixels.
    cinfo.mem->max_memory_to_use = long(std::min<size_t>(PixelMemoryLimit(), LONG_MAX));
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);

    const int32_t compression = CompressionOf(cinfo.jpeg_color_space);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || compression == kCompressionUnknown) {
        jpeg_destroy_decompress(&cinfo);
        return kDamaged;
    }
    image.kind = Raster;
    image.formatCode = kFormatJpeg;
    image.compression = compression;
    if (scale != nullptr) {
        image.sourceWidth = int32_t(cinfo.image_width);
        image.sourceHeight = int32_t(cinfo.image_height);
        cinfo.scale_num = 1;
        cinfo.scale_denom = DivisorFor(*scale, cinfo);
        // An eighth is a thumbnail: plain chroma upsampling costs less and
        // shows no difference at that size.
        if (cinfo.scale_denom == 8) cinfo.do_fancy_upsampling = FALSE;
    }
    const bool fourComponents = cinfo.num_components == 4;
    if (cinfo.num_components < 3) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (fourComponents) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        cinfo.out_color_space = JCS_EXT_BGR;  // the record's byte order, straight from libjpeg
    }
    jpeg_calc_output_dimensions(&cinfo);

    // Four samples per pixel come out as a 24-bit record: its rows hold
    // exactly the blue, green, red bytes the conversion writes.
    const int depth = cinfo.num_components < 3 ? 8 : 24;
    const int32_t width = int32_t(cinfo.output_width);
    const int32_t height = int32_t(cinfo.output_height);
    image.header.biWidth = width;
    image.header.biHeight = height;
    image.header.biBitCount = uint16_t(depth);
    image.bottomUp = 0;
    if (depth >= 24) {
        const bool ycc = compression == kCompressionJpegYCbCr;
        image.redMask = ycc ? 0xFF0000u : 0x0000FFu;
        image.greenMask = 0x00FF00u;
        image.blueMask = ycc ? 0x0000FFu : 0xFF0000u;
    } else {
        image.redMask = image.greenMask = image.blueMask = 0;
    }
    image.alphaMask = 0;
    image.state = InfoRead;
    if (depth == 8) {
        image.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    } else {
        image.header.biClrUsed = 0;
    }
    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return kNoMemory;
    }
    const size_t stride = size_t(RowStride(width, depth));
    PreferHugePages(image.bits, stride * size_t(height));

    jpeg_start_decompress(&cinfo);
    if (fourComponents) {
        JSAMPARRAY samples = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                        JPOOL_IMAGE, cinfo.output_width * 4, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            if (jpeg_read_scanlines(&cinfo, samples, 1) != 1) break;
            // The first scan line is the top row: the last one in memory.
            uint8_t* row = image.bits + size_t(height - int32_t(cinfo.output_scanline)) * stride;
            CmykRowToBgr(samples[0], row, cinfo.output_width);
        }
    } else {
        while (cinfo.output_scanline < cinfo.output_height) {
            const int32_t first = int32_t(cinfo.output_scanline);
            const int count = int(std::min<int32_t>(kRowsPerRead, height - first));
            JSAMPROW rows[kRowsPerRead];
            for (int i = 0; i < count; ++i)
                rows[i] = image.bits + size_t(height - 1 - first - i) * stride;
            if (jpeg_read_scanlines(&cinfo, rows, JDIMENSION(count)) == 0) break;
        }
    }
    if (cinfo.output_scanline < cinfo.output_height) {  // the source never suspends; be sure
        jpeg_destroy_decompress(&cinfo);
        return kDamaged;
    }
    jpeg_finish_decompress(&cinfo);
    // libjpeg fills in data cut short or corrupt and only warns. A file is
    // shown as far as it goes; a stream of the thumbnail database was
    // written whole, so there it is damage.
    const bool warned = cinfo.err->num_warnings != 0;
    jpeg_destroy_decompress(&cinfo);
    if (scale == nullptr && warned) return kDamaged;
    image.state = Complete;
    return kOk;
}

int LoadJpegFile(std::FILE* file, ImageRecord& image, int scalePercent) {
    uint8_t marker[2];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(marker, 1, 2, file) != 2)
        return kFileError;
    if (marker[0] != 0xFF || marker[1] != 0xD8) return kWrongFormat;
    if (std::fseek(file, 0, SEEK_SET) != 0) return kFileError;
    const ScaleRequest scale{image.header.biWidth, image.header.biHeight, scalePercent};
    return DecodeStream(image, file, &scale);
}

}  // namespace

int LoadJpeg(const char* path, ImageRecord& image, int scalePercent) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return kFileError;
    const int result = LoadJpegFile(file, image, scalePercent);
    std::fclose(file);
    return result;
}

int LoadJpegStream(ImageRecord& image, std::FILE* file, int64_t offset) {
    if (file == nullptr || offset < 0 || fseeko(file, off_t(offset), SEEK_SET) != 0) {
        return kFileError;
    }
    return DecodeStream(image, file, nullptr);
}

}  // namespace pelora
