// Decoding, for the file loader and the thumbnail database's stream loader.
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "image/ExifReader.h"
#include "image/FormatCode.h"
#include "image/Orientation.h"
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
    // For a thumbnail: the EXIF preview may stand in for the picture, and a
    // progressive file decodes only the scans an eighth needs.
    bool thumbnail = false;
    // Decoding that preview itself: the picture it stands for (as stored)
    // and its orientation; any damage refuses it.
    bool embedded = false;
    int32_t mainWidth = 0;
    int32_t mainHeight = 0;
    int mainComponents = 0;
    int orientation = 0;
};

// Where the decoder reads: an open file at its position, or bytes in memory.
struct Input {
    std::FILE* file;
    const uint8_t* data;
    size_t size;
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

// The box is for the picture as shown: a picture shown on its side meets it
// with its sides exchanged.
unsigned DivisorFor(const ScaleRequest& scale, const jpeg_decompress_struct& cinfo, bool sideways) {
    if (scale.boxWidth != 0 && scale.boxHeight != 0) {
        const int32_t boxWidth = sideways ? scale.boxHeight : scale.boxWidth;
        const int32_t boxHeight = sideways ? scale.boxWidth : scale.boxHeight;
        const int64_t byWidth = int64_t(cinfo.image_width) / boxWidth;
        const int64_t byHeight = int64_t(cinfo.image_height) / boxHeight;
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

// The EXIF block among the saved APP1 markers, read into exif; null when
// there is none.
const uint8_t* ReadSavedExif(const jpeg_decompress_struct& cinfo, ExifInfo& exif) {
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker != nullptr;
         marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && ReadExif(marker->data, marker->data_length, exif))
            return marker->data;
    }
    return nullptr;
}

// Whether a preview of previewWidth x previewHeight has the picture's
// proportions (within 1 %) and, shown, covers the picture's fit into the box;
// a grey picture's preview must be grey too, a colour one's in colour, so
// that the thumbnail tells the picture's depth.
bool PreviewFits(const ScaleRequest& scale, const jpeg_decompress_struct& preview) {
    const int64_t previewWidth = preview.image_width, previewHeight = preview.image_height;
    if ((scale.mainComponents < 3) != (preview.num_components < 3)) return false;
    const int64_t w = scale.mainWidth, h = scale.mainHeight;
    if (w <= 0 || h <= 0 || previewWidth <= 0 || previewHeight <= 0) return false;
    if (scale.boxWidth <= 0 || scale.boxHeight <= 0) return false;
    const int64_t difference = previewWidth * h - previewHeight * w;
    if (std::abs(difference) * 100 > previewHeight * w) return false;
    const bool sideways = SwapsSides(scale.orientation);
    const int64_t shownW = sideways ? h : w, shownH = sideways ? w : h;
    const int64_t previewShownW = sideways ? previewHeight : previewWidth;
    const int64_t previewShownH = sideways ? previewWidth : previewHeight;
    // The fit of the picture: never wider or higher than the box, nor than itself.
    const double factor =
        std::max({double(shownW) / scale.boxWidth, double(shownH) / scale.boxHeight, 1.0});
    return previewShownW >= int64_t(double(shownW) / factor) &&
           previewShownH >= int64_t(double(shownH) / factor);
}

// All components have their first DC bits in.
bool DcPresent(const jpeg_decompress_struct& cinfo) {
    for (int c = 0; c < cinfo.num_components; ++c) {
        if (cinfo.coef_bits[c][0] < 0) return false;
    }
    return true;
}

// Reads scans until every component's DC is complete (an eighth of the
// picture is its DC alone), or the file ends.
void ConsumeDcScans(jpeg_decompress_struct& cinfo) {
    for (;;) {
        const int status = jpeg_consume_input(&cinfo);
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED) return;
        if (status == JPEG_SCAN_COMPLETED && DcPresent(cinfo)) return;
    }
}

int DecodeStream(ImageRecord& image, const Input& input, const ScaleRequest* scale);

// Decodes the EXIF preview in place of the picture; false (and image as it
// was) when there is none that fits or it does not decode cleanly.
bool DecodeEmbeddedPreview(ImageRecord& image, const uint8_t* stream, size_t length,
                           const ScaleRequest& scale, const jpeg_decompress_struct& main,
                           int orientation) {
    ScaleRequest preview{scale.boxWidth, scale.boxHeight, 0};
    preview.embedded = true;
    preview.mainWidth = int32_t(main.image_width);
    preview.mainHeight = int32_t(main.image_height);
    preview.mainComponents = main.num_components;
    preview.orientation = AutoRotate() ? orientation : 0;
    ImageRecord decoded{};
    if (DecodeStream(decoded, Input{nullptr, stream, length}, &preview) != kOk) {
        ReleaseRecord(decoded);
        return false;
    }
    decoded.sourceWidth = preview.mainWidth;
    decoded.sourceHeight = preview.mainHeight;
    decoded.orientation = decoded.pendingTurn = uint16_t(orientation);
    image = decoded;
    return true;
}

// Reads the stream at the input's position into image. Every libjpeg error
// lands in the setjmp branch; nothing with a destructor lives in this frame.
int DecodeStream(ImageRecord& image, const Input& input, const ScaleRequest* scale) {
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
    if (input.file != nullptr) {
        jpeg_stdio_src(&cinfo, input.file);
    } else {
        jpeg_mem_src(&cinfo, input.data, static_cast<unsigned long>(input.size));
    }
    const bool readsExif = scale != nullptr && !scale->embedded;
    if (readsExif) jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    const int32_t compression = CompressionOf(cinfo.jpeg_color_space);
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || compression == kCompressionUnknown) {
        jpeg_destroy_decompress(&cinfo);
        return kDamaged;
    }
    if (scale != nullptr && scale->embedded && !PreviewFits(*scale, cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return kRefused;
    }
    ExifInfo exif;
    const uint8_t* exifBlock = readsExif ? ReadSavedExif(cinfo, exif) : nullptr;
    if (exifBlock != nullptr && scale->thumbnail && exif.thumbnailLength != 0 &&
        DecodeEmbeddedPreview(image, exifBlock + exif.thumbnailOffset, exif.thumbnailLength, *scale,
                              cinfo, exif.orientation)) {
        jpeg_destroy_decompress(&cinfo);  // the block goes with it: the preview is decoded
        return kOk;
    }
    image.kind = Raster;
    image.formatCode = kFormatJpeg;
    image.compression = compression;
    image.orientation = image.pendingTurn = exif.orientation;
    const bool sideways = AutoRotate() && SwapsSides(exif.orientation);
    bool firstScansOnly = false;
    if (scale != nullptr) {
        image.sourceWidth = int32_t(cinfo.image_width);
        image.sourceHeight = int32_t(cinfo.image_height);
        cinfo.scale_num = 1;
        cinfo.scale_denom = DivisorFor(*scale, cinfo, sideways);
        // An eighth is a thumbnail: plain chroma upsampling costs less and
        // shows no difference at that size.
        if (cinfo.scale_denom == 8) cinfo.do_fancy_upsampling = FALSE;
        // An eighth of a progressive picture is in its first (DC) scans.
        firstScansOnly = scale->thumbnail && cinfo.progressive_mode && cinfo.scale_denom == 8;
        if (firstScansOnly) {
            cinfo.buffered_image = TRUE;
            cinfo.do_block_smoothing = FALSE;
        }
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
    if (firstScansOnly) {
        ConsumeDcScans(cinfo);
        jpeg_start_output(&cinfo, cinfo.input_scan_number);
    }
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
    // The scans a thumbnail does not need stay unread.
    if (!firstScansOnly) jpeg_finish_decompress(&cinfo);
    // libjpeg fills in data cut short or corrupt and only warns. A file is
    // shown as far as it goes; a stream of the thumbnail database was
    // written whole, and a damaged preview is not used, so there it is damage.
    const bool warned = cinfo.err->num_warnings != 0;
    jpeg_destroy_decompress(&cinfo);
    const bool strict = scale == nullptr || scale->embedded;
    if (strict && warned) return kDamaged;
    image.state = Complete;
    return kOk;
}

int LoadJpegFile(std::FILE* file, ImageRecord& image, int scalePercent, bool thumbnail) {
    uint8_t marker[2];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(marker, 1, 2, file) != 2)
        return kFileError;
    if (marker[0] != 0xFF || marker[1] != 0xD8) return kWrongFormat;
    if (std::fseek(file, 0, SEEK_SET) != 0) return kFileError;
    ScaleRequest scale{image.header.biWidth, image.header.biHeight, scalePercent};
    scale.thumbnail = thumbnail;
    return DecodeStream(image, Input{file, nullptr, 0}, &scale);
}

int LoadJpegPath(const char* path, ImageRecord& image, int scalePercent, bool thumbnail) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return kFileError;
    const int result = LoadJpegFile(file, image, scalePercent, thumbnail);
    std::fclose(file);
    return result;
}

}  // namespace

int LoadJpeg(const char* path, ImageRecord& image, int scalePercent) {
    return LoadJpegPath(path, image, scalePercent, false);
}

int LoadJpegThumbnail(const char* path, ImageRecord& image) {
    return LoadJpegPath(path, image, 0, true);
}

int LoadJpegStream(ImageRecord& image, std::FILE* file, int64_t offset) {
    if (file == nullptr || offset < 0 || fseeko(file, off_t(offset), SEEK_SET) != 0) {
        return kFileError;
    }
    return DecodeStream(image, Input{file, nullptr, 0}, nullptr);
}

}  // namespace pelora
