#include "image/codecs/Png.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr double kDefaultScreenGamma = 2.2;
constexpr double kSrgbFileGamma = 0.45455;
// The only ancillary chunks the loader uses. libpng buffers every other chunk
// it knows whole, at the length the file declares (its size limit only
// warns), so a 200-byte file declaring a 2 GB sPLT took 2 GB; skipped chunks
// are read past without a buffer.
constexpr png_byte kChunksUsed[] = "gAMA\0sRGB";

// libpng reports every error here; the message is not shown to anyone.
[[noreturn]] void JumpBack(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ReadFromStream(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (length > 0 && std::fread(data, length, 1, file) == 0)
        png_error(png, "reading png image error");
}

void WriteToFile(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<SafeOutputFile*>(png_get_io_ptr(png));
    if (!out->write(data, length)) png_error(png, "write png image error");
}

// The file is flushed once, when it is committed.
void FlushLater(png_structp) {}

// Fixed ramps of the grey palettes (the 2- and 4-bit ones are not evenly spaced).
uint8_t GreyLevel(int depth, unsigned i) {
    static constexpr uint8_t kTwoBit[4] = {0x00, 0x3F, 0x7F, 0xFF};
    switch (depth) {
        case 1:
            return i == 0 ? 0x00 : 0xFF;
        case 2:
            return kTwoBit[i & 3];
        case 4:
            return i == 0 ? 0x00 : i >= 15 ? 0xFF : uint8_t(0x0F + 0x10 * i);
        default:
            return uint8_t(i);
    }
}

// A value that is not a positive number (SCREEN_GAMMA=abc) would make every
// PNG fail to load: it counts as unset.
double ScreenGamma() {
    const char* value = std::getenv("SCREEN_GAMMA");
    if (value == nullptr) return kDefaultScreenGamma;
    char* end = nullptr;
    const double gamma = std::strtod(value, &end);
    const bool valid = end != value && *end == '\0' && gamma > 0 && gamma < 100;
    return valid ? gamma : kDefaultScreenGamma;
}

double FileGamma(png_structp png, png_infop info) {
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) != 0) return kSrgbFileGamma;
    double gamma = 0;
    if (png_get_gAMA(png, info, &gamma) != 0) return gamma;
    return kSrgbFileGamma;
}

// Header, palette and layout into image; 0, or the code that ends the load.
int ReadHeader(png_structp png, png_infop info, ImageRecord& image) {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, compressionMethod = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, &compressionMethod,
                 &filter);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    int channels = 1;
    image.kind = Raster;
    image.formatCode = kFormatPng;
    if (palette) {
        image.compression = kCompressionPngPalette;
    } else if (!colour) {
        image.compression = kCompressionPngGrey;
    } else {
        image.compression = kCompressionPngRgb;
        channels = 3;
    }
    if (alpha) {
        channels = 4;  // grey with alpha is widened to RGB with alpha
        image.compression = kCompressionPngRgb;
    }
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return kDamaged;
    // 16-bit samples are rounded to 8 bits while reading.
    const int sampleDepth = std::min(bitDepth, 8);

    const int depth = channels == 1 ? sampleDepth : 8 * channels;
    image.header.biBitCount = uint16_t(depth);
    image.header.biWidth = image.sourceWidth = int32_t(width);
    image.header.biHeight = image.sourceHeight = int32_t(height);
    image.bottomUp = 1;
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    if (image.compression == kCompressionPngRgb) {
        image.redMask = 0xFF0000u;
        image.greenMask = 0x00FF00u;
        image.blueMask = 0x0000FFu;
        if (alpha) image.alphaMask = 0xFF000000u;
    }
    image.state = InfoRead;

    image.header.biClrUsed = 0;
    if (palette) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0) count = 0;
        if (count > 256) return kDamaged;
        image.header.biClrUsed = uint32_t(count);
        for (int i = 0; i < count; ++i) {
            image.palette[i] = RGBQUAD{entries[i].blue, entries[i].green, entries[i].red, 0};
        }
    } else if (channels == 1) {
        const unsigned entries = 1u << sampleDepth;
        image.header.biClrUsed = entries;
        for (unsigned i = 0; i < entries; ++i) {
            const uint8_t level = GreyLevel(sampleDepth, i);
            image.palette[i] = RGBQUAD{level, level, level, 0};
        }
    }
    image.imageCount = 1;
    image.firstFrame = nullptr;
    return kOk;
}

// Everything that talks to libpng while reading; errors land in the setjmp
// branch, so nothing with a destructor lives in this frame.
int DecodePng(std::FILE* file, ImageRecord& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, nullptr);
    if (png == nullptr) return kNoMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kNoMemory;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return kFileError;
    }
    png_set_read_fn(png, file, ReadFromStream);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr,
                                -1);  // all but the critical ones and tRNS
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kChunksUsed, 2);
    png_read_info(png, info);
    int result = ReadHeader(png, info, image);
    if (result == kOk) {
        const int32_t width = image.header.biWidth;
        const int32_t height = image.header.biHeight;
        const int depth = image.header.biBitCount;
        image.bits = AllocatePixels(width, height, depth);
        if (image.bits == nullptr) result = kNoMemory;
    }
    if (result != kOk) {
        png_destroy_read_struct(&png, &info, nullptr);
        return result;
    }

    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // 16-bit samples (alpha too) become the nearest 8-bit level, v * 255 / 65535.
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    // Two-bit rows are kept least significant pixel first until they are widened.
    if (png_get_bit_depth(png, info) == 2) png_set_packswap(png);
    png_set_gamma(png, ScreenGamma(), FileGamma(png, info));
    // Every pass visits every row, so interlaced pictures build up in place.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);  // also starts the image (libpng 1.6)

    const int32_t height = image.header.biHeight;
    const size_t stride = size_t(RowStride(image.header.biWidth, image.header.biBitCount));
    if (png_get_rowbytes(png, info) > stride) {  // a layout this code did not ask for
        png_destroy_read_struct(&png, &info, nullptr);
        return kDamaged;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < height; ++y) {
            png_read_row(png, image.bits + size_t(height - 1 - y) * stride, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.state = Complete;
    return kOk;
}

// How the record's rows are handed to libpng when saving.
enum class SaveLayout { Indexed, Bgr, Bgrx, Bgra, Converted, Unwritable };

bool HasStandardMasks(const ImageRecord& image) {
    return image.redMask == 0xFF0000u && image.greenMask == 0x00FF00u &&
           image.blueMask == 0x0000FFu && (image.alphaMask == 0 || image.alphaMask == 0xFF000000u);
}

SaveLayout SaveLayoutOf(const ImageRecord& image) {
    switch (image.header.biBitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
            return SaveLayout::Indexed;
        case 24:
            return SaveLayout::Bgr;
        case 32:
            if (!HasStandardMasks(image)) return SaveLayout::Converted;
            return image.alphaMask != 0 ? SaveLayout::Bgra : SaveLayout::Bgrx;
        case 16:
            return SaveLayout::Converted;
        default:
            return SaveLayout::Unwritable;
    }
}

// A mask's field widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255u / max);
}

// A 16- or 32-bit row through its masks into blue, green, red (and alpha).
void ConvertRow(const ImageRecord& image, const uint8_t* row, uint8_t* out, bool withAlpha) {
    const int depth = image.header.biBitCount;
    uint32_t red = image.redMask, green = image.greenMask, blue = image.blueMask, unused = 0;
    if (red == 0 && green == 0 && blue == 0)
        SetMasksByDepth(depth, false, &red, &green, &blue, &unused);
    for (int32_t x = 0; x < image.header.biWidth; ++x) {
        const uint32_t pixel =
            depth == 16 ? LoadLE16(row + 2 * size_t(x)) : LoadLE32(row + 4 * size_t(x));
        *out++ = Channel(pixel, blue);
        *out++ = Channel(pixel, green);
        *out++ = Channel(pixel, red);
        if (withAlpha) *out++ = Channel(pixel, image.alphaMask);
    }
}

// Two-bit rows in memory hold their first pixel in the lowest bits; PNG in the highest.
uint8_t SwapTwoBitPixels(uint8_t b) {
    return uint8_t((b & 0x03) << 6 | (b & 0x0C) << 2 | (b & 0x30) >> 2 | (b & 0xC0) >> 6);
}

// Everything that talks to libpng while writing. rowBuffer holds one
// converted row when the layout needs one.
int EncodePng(SafeOutputFile& out, const ImageRecord& image, SaveLayout layout,
              uint8_t* rowBuffer) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpBack, nullptr);
    if (png == nullptr) return kNoMemory;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return kNoMemory;
    }
    png_set_write_fn(png, &out, WriteToFile, FlushLater);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return kFileError;
    }
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int depth = image.header.biBitCount;
    const bool alpha = image.alphaMask != 0;
    if (layout == SaveLayout::Indexed) {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // A count of 0 (or more than the depth can index) means every entry.
        const uint32_t most = 1u << depth;
        const uint32_t used = image.header.biClrUsed;
        const uint32_t count = used >= 1 && used <= most ? used : most;
        png_color entries[256];
        for (uint32_t i = 0; i < count; ++i) {
            const RGBQUAD& q = image.palette[i];
            entries[i] = png_color{q.rgbRed, q.rgbGreen, q.rgbBlue};
        }
        png_set_PLTE(png, info, entries, int(count));
    } else {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_set_bgr(png);
    png_write_info(png, info);
    if (layout == SaveLayout::Bgrx) png_set_filler(png, 0, PNG_FILLER_AFTER);  // dropped on writing

    const size_t stride = size_t(RowStride(width, depth));
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = image.bits + size_t(height - 1 - y) * stride;
            if (layout == SaveLayout::Converted) {
                ConvertRow(image, row, rowBuffer, alpha);
                row = rowBuffer;
            } else if (depth == 2) {
                // libpng picks the pixels of each pass before its own packing
                // transforms run, so the row must already be in PNG order.
                for (size_t i = 0; i < stride; ++i)
                    rowBuffer[i] = SwapTwoBitPixels(row[i]);
                row = rowBuffer;
            }
            png_write_row(png, row);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return kOk;
}

}  // namespace

int LoadPng(const char* path, ImageRecord& image, int /*option*/) {
    int result = kFileError;
    if (std::FILE* file = std::fopen(path, "rb")) {
        if (std::fseek(file, 0, SEEK_SET) == 0) result = DecodePng(file, image);
        std::fclose(file);
    }
    return result;
}

int SavePng(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    if (image.imageCount != 1) return kRefused;
    const SaveLayout layout = SaveLayoutOf(image);
    if (layout == SaveLayout::Unwritable) return kOtherFailure;
    if (image.bits == nullptr || image.state != Complete || image.header.biWidth <= 0 ||
        image.header.biHeight <= 0 ||
        RowStride(image.header.biWidth, image.header.biBitCount) <= 0) {
        return kRefused;
    }
    std::vector<uint8_t> rowBuffer;
    if (layout == SaveLayout::Converted) rowBuffer.resize(size_t(image.header.biWidth) * 4);
    if (image.header.biBitCount == 2) rowBuffer.resize(size_t(RowStride(image.header.biWidth, 2)));
    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    const int result = EncodePng(out, image, layout, rowBuffer.data());
    if (result != kOk) return result;
    return out.commit() ? kOk : kFileError;
}

}  // namespace pelora
