/*
 * Reads and writes PCX images through the program's ImageRecord. Loading reads the whole file and
 * takes the 128-byte header. It picks a palette (a grey ramp, the trailing 256-colour table,
 * default colours or the header's 16 entries) and a pixel layout. It then run-length decodes each
 * line and rearranges it into the record's row format. Saving does the reverse: it splits each
 * record row into PCX planes and run-length encodes it after a fixed header, then appends the
 * 256-colour table for 8-bit images.
 */
#include "image/codecs/Pcx.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTrailingPaletteSize = 768;
constexpr uint8_t kManufacturer = 0x0A;

// The 16 colours of PC Paintbrush's default (EGA) palette, 0xRRGGBB.
constexpr uint32_t kStandardPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Fields read from fixed header offsets by LoadPcxFile, in the order its brace initializer lists
// them.
struct PcxHeader {
    uint8_t version;
    uint8_t bitsPerPixel;
    uint16_t xmin, ymin, xmax, ymax;
    // Points into the loaded file buffer, so it is valid only while that vector lives.
    const uint8_t* palette16;  // 48 bytes in the header
    uint8_t planes;
    uint16_t bytesPerLine;
    uint16_t paletteInfo;
};

// Splits 0xRRGGBB into an RGBQUAD, whose fields run blue, green, red, reserved.
RGBQUAD Quad(uint32_t rgb) {
    return RGBQUAD{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

void SetGreyRamp(ImageRecord& image, int depth) {
    static constexpr uint8_t kThreeBitLevels[8] = {0x00, 0x24, 0x48, 0x6C, 0x90, 0xB4, 0xD8, 0xFF};
    const int entries = 1 << depth;
    for (int i = 0; i < entries; ++i) {
        // Other depths spread evenly from 0 to 255: depth 2 gives 0, 85, 170, 255; depth 4 steps
        // by 17; depth 8 gives i itself.
        const uint8_t level = depth == 3 ? kThreeBitLevels[i] : uint8_t(i * 255 / (entries - 1));
        image.palette[i] = RGBQUAD{level, level, level, 0};
    }
}

// Mono files often leave the header palette blank; they mean black for 0 and
// white for 1, not one colour for both.
void SetMonoIfUndefined(ImageRecord& image) {
    const RGBQUAD& a = image.palette[0];
    const RGBQUAD& b = image.palette[1];
    if (a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) {
        image.palette[0] = Quad(0x000000);
        image.palette[1] = Quad(0xFFFFFF);
    }
}

int SetPalette(const std::vector<uint8_t>& file, const PcxHeader& h, ImageRecord& image) {
    const int depth = image.header.biBitCount;
    // Depth here is planes times bits per pixel, at most 8, so this is 2 to 256 entries.
    image.header.biClrUsed = 1u << depth;
    // Only 2 means grey; files of older versions leave other values in the field.
    if (h.paletteInfo == 2) {
        SetGreyRamp(image, depth);
        return kOk;
    }
    if (depth == 8) {
        if (file.size() < kTrailingPaletteSize) return kFileError;
        // The table is taken from the last 768 bytes of the file, 3 bytes an entry in red, green,
        // blue order.
        const uint8_t* p = file.data() + file.size() - kTrailingPaletteSize;
        for (int i = 0; i < 256; ++i)
            image.palette[i] = RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
        return kOk;
    }
    if (h.version == 3) {
        // Written without a palette: the painter's default colours apply.
        if (depth == 1) {
            image.palette[0] = Quad(0x000000);
            image.palette[1] = Quad(0xFFFFFF);
        } else {
            for (uint32_t i = 0; i < image.header.biClrUsed; ++i)
                image.palette[i] = Quad(kStandardPalette[i]);
        }
        return kOk;
    }
    // Depth is 4 or less here, so at most 16 entries, which fit the 48 header bytes.
    for (uint32_t i = 0; i < image.header.biClrUsed; ++i) {
        const uint8_t* e = h.palette16 + 3 * i;
        image.palette[i] = RGBQUAD{e[2], e[1], e[0], 0};
    }
    if (depth == 1) SetMonoIfUndefined(image);
    return kOk;
}

enum class Layout { Copy, TwoBitPacked, Planes1Bit, Planes24, Unsupported };

Layout LayoutOf(const PcxHeader& h) {
    if (h.planes == 1) {
        switch (h.bitsPerPixel) {
            case 1:
            case 4:
            case 8:
                return Layout::Copy;
            case 2:
                return Layout::TwoBitPacked;
            default:
                return Layout::Unsupported;
        }
    }
    // A depth of 2, 3 or 4 built from single-bit planes, one plane per index bit.
    if (h.bitsPerPixel == 1 && h.planes >= 2 && h.planes <= 4) return Layout::Planes1Bit;
    // Three 8-bit planes hold one colour channel each and become a 24-bit pixel.
    if (h.bitsPerPixel == 8 && h.planes == 3) return Layout::Planes24;
    return Layout::Unsupported;
}

// PCX packs 2-bit pixels first-pixel-high; the record packs them first-pixel-low.
uint8_t SwapTwoBitOrder(uint8_t b) {
    // Reverses the four 2-bit fields: 0x1B (pixels 0, 1, 2, 3 high-first) becomes 0xE4 (the same
    // pixels low-first).
    return uint8_t((b & 0x03) << 6 | (b & 0x0C) << 2 | (b & 0x30) >> 2 | (b & 0xC0) >> 6);
}

// One planar line of 1-bit planes into record pixels: 4 planes as 4-bit
// (first pixel high), 2 or 3 planes as 2- or 3-bit (first pixel lowest bits).
void ConvertBitPlanes(const uint8_t* line, size_t bytesPerLine, int planes, int32_t width,
                      uint8_t* row) {
    // Bits are ORed into row, so row must start zeroed.
    for (int32_t x = 0; x < width; ++x) {
        uint32_t index = 0;
        // Plane bytes hold pixels most significant bit first, and plane k supplies bit k of the
        // index.
        const int shift = 7 - x % 8;
        for (int k = 0; k < planes; ++k) {
            index |= uint32_t((line[size_t(k) * bytesPerLine + size_t(x) / 8] >> shift) & 1) << k;
        }
        if (planes == 4) {
            row[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
        } else {
            // With 3 planes, pixel 2 starts at bit 6: its low two bits go into byte 0, and index
            // >> 2 puts the third into bit 0 of byte 1.
            const int64_t bit = int64_t(x) * planes;
            row[bit / 8] |= uint8_t(index << (bit % 8));
            if (bit % 8 + planes > 8) row[bit / 8 + 1] |= uint8_t(index >> (8 - bit % 8));
        }
    }
}

int DecodePixels(const std::vector<uint8_t>& file, const PcxHeader& h, Layout layout,
                 ImageRecord& image) {
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    const int depth = image.header.biBitCount;
    const size_t bytesPerLine = h.bytesPerLine;
    // All planes of one scan line are run-length coded as one stretch of bytes, plane after plane.
    const size_t lineBytes = bytesPerLine * h.planes;
    // Each plane line must hold the whole width: shorter lines would leave
    // pixels undefined (and lines of no bytes would make a tiny file a huge picture).
    if (bytesPerLine < (size_t(width) * h.bitsPerPixel + 7) / 8) return kDamaged;

    // The pixel data runs from the header to the end of the file, less the marker byte and the
    // 768-byte table when a trailing palette is expected.
    size_t compressed = file.size() - kHeaderSize;
    if (depth == 8 && h.paletteInfo == 1) {
        if (file.size() < kHeaderSize + 1 + kTrailingPaletteSize) return kFileError;
        compressed -= 1 + kTrailingPaletteSize;
    }
    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) return kNoMemory;
    const int32_t stride = RowStride(width, depth);
    std::vector<uint8_t> line(lineBytes);

    const uint8_t* data = file.data() + kHeaderSize;
    // The read position carries across lines, because one line's data starts where the previous
    // line's ended.
    size_t pos = 0;
    for (int32_t y = 1; y <= height; ++y) {
        if (!DecodePcxLine(data, compressed, &pos, line.data(), lineBytes)) return kFileError;
        // The first line in the file goes to the last row of bits: y = 1 writes row height - 1.
        uint8_t* row = image.bits + size_t(height - y) * size_t(stride);
        switch (layout) {
            case Layout::Copy:
                // Copying is capped at the record's row stride, so padding bytes a plane line
                // holds past the stride are dropped.
                std::memcpy(row, line.data(), std::min(lineBytes, size_t(stride)));
                break;
            case Layout::TwoBitPacked: {
                const size_t n = std::min(lineBytes, size_t(stride));
                for (size_t i = 0; i < n; ++i)
                    row[i] = SwapTwoBitOrder(line[i]);
                break;
            }
            case Layout::Planes1Bit:
                ConvertBitPlanes(line.data(), bytesPerLine, h.planes, width, row);
                break;
            case Layout::Planes24:
                // Planes 0, 1 and 2 go to bytes 2, 1 and 0 of each 3-byte pixel, the mirror of
                // what SavePcx writes.
                for (int32_t x = 0; x < width; ++x) {
                    row[3 * size_t(x)] = line[2 * bytesPerLine + size_t(x)];
                    row[3 * size_t(x) + 1] = line[bytesPerLine + size_t(x)];
                    row[3 * size_t(x) + 2] = line[size_t(x)];
                }
                break;
            case Layout::Unsupported:
                return kDamaged;
        }
    }
    image.state = Complete;
    return kOk;
}

int LoadPcxFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (const int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    if (file.size() < kHeaderSize) return kFileError;
    const uint8_t* p = file.data();
    // Offsets: 1 version, 3 bits per pixel, 4 to 11 the window, 16 the 48-byte palette, 65 planes,
    // 66 bytes per line, 68 palette info.
    const PcxHeader h{
        p[1],   p[3],  LoadLE16(p + 4),  LoadLE16(p + 6), LoadLE16(p + 8), LoadLE16(p + 10),
        p + 16, p[65], LoadLE16(p + 66), LoadLE16(p + 68)};
    // The window is inclusive, so equal bounds would be one pixel wide; that case is refused here
    // along with inverted bounds.
    if (p[0] != kManufacturer || h.xmax <= h.xmin || h.ymax <= h.ymin) return kWrongFormat;

    // For example, 3 planes of 8 bits give 24, and 4 planes of 1 bit give 4.
    const int depth = h.planes * h.bitsPerPixel;
    image.kind = Raster;
    image.formatCode = 8;
    image.compression = kCompressionPcxRle;
    image.header.biWidth = image.sourceWidth = h.xmax - h.xmin + 1;
    image.header.biHeight = image.sourceHeight = h.ymax - h.ymin + 1;
    image.bottomUp = 0;
    image.header.biBitCount = uint16_t(depth);
    if (depth > 8) SetMasksByDepth(image, 24, false);
    image.alphaMask = 0;
    image.state = InfoRead;

    const Layout layout = LayoutOf(h);
    // The header fields are already filled in at this point, so a caller still sees the size when
    // the layout cannot be read.
    if (layout == Layout::Unsupported) return kDamaged;
    if (depth <= 8) {
        if (const int rc = SetPalette(file, h, image); rc != kOk) return rc;
    } else {
        image.header.biClrUsed = 0;
    }
    return DecodePixels(file, h, layout, image);
}

void PutHeaderPalette(uint8_t* header, const ImageRecord& image, int entries) {
    for (int i = 0; i < entries; ++i) {
        header[16 + 3 * i] = image.palette[i].rgbRed;
        header[17 + 3 * i] = image.palette[i].rgbGreen;
        header[18 + 3 * i] = image.palette[i].rgbBlue;
    }
}

// Splits a packed 4-bit row into four 1-bit planes (zeroed by the caller).
void SplitNibbles(const uint8_t* row, int32_t width, size_t bytesPerLine, uint8_t* planes) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t index = uint8_t(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        const uint8_t bit = uint8_t(0x80 >> (x % 8));
        for (int k = 0; k < 4; ++k) {
            if (index & (1 << k)) planes[size_t(k) * bytesPerLine + size_t(x) / 8] |= bit;
        }
    }
}

}  // namespace

// A byte with both top bits set is a count (its low 6 bits) for the next byte: C3 41 gives three
// 0x41. A run that would pass the line end is cut, and the rest of that run is dropped. Returns
// false if the input ends mid-line, leaving *pos unchanged.
bool DecodePcxLine(const uint8_t* data, size_t size, size_t* pos, uint8_t* line, size_t lineBytes) {
    size_t in = *pos;
    size_t out = 0;
    while (out < lineBytes) {
        if (in >= size) return false;
        const uint8_t b = data[in++];
        if ((b & 0xC0) == 0xC0) {
            if (in >= size) return false;
            const size_t n = std::min(size_t(b & 0x3F), lineBytes - out);
            std::memset(line + out, data[in++], n);
            out += n;
        } else {
            line[out++] = b;
        }
    }
    *pos = in;
    return true;
}

size_t EncodePcxLine(const uint8_t* line, size_t size, uint8_t* out) {
    size_t written = 0;
    size_t i = 0;
    while (i < size) {
        const uint8_t v = line[i];
        size_t run = 1;
        // Runs stop at 63, the largest count 6 bits can hold.
        while (run < 63 && i + run < size && line[i + run] == v)
            ++run;
        // A single byte above 0xBF would read as a count, so it is written with a count of 1: a
        // lone 0xC5 becomes C1 C5. In the worst case this doubles the line, which the 2 *
        // lineBytes output buffer allows for.
        if (run >= 2 || v > 0xBF) {
            out[written++] = uint8_t(0xC0 + run);
            out[written++] = v;
        } else {
            out[written++] = v;
        }
        i += run;
    }
    return written;
}

int LoadPcx(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPcxFile(path, image);
}

int SavePcx(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    if (image.imageCount != 1) return kRefused;
    const int depth = image.header.biBitCount;
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return kOtherFailure;
    // Width and height are stored less one in 16 bits, so 0x10000 is the largest that fits.
    if (image.bits == nullptr || width <= 0 || height <= 0 || width > 0x10000 || height > 0x10000) {
        return kRefused;
    }
    const bool bitPlanes = depth == 1 || depth == 4;
    // Plane lines are even lengths. At 1 bit, width 17 gives (32 / 16) * 2 = 4 bytes; at 8 bits,
    // width 5 gives 6.
    const size_t bytesPerLine =
        bitPlanes ? (size_t(width) + 15) / 16 * 2 : (size_t(width) + 1) / 2 * 2;
    // Depths 1 and 4 are written as 1-bit planes (one or four), and depths 8 and 24 as 8-bit
    // planes (one or three).
    const int planes = depth == 4 ? 4 : depth == 24 ? 3 : 1;

    uint8_t header[kHeaderSize] = {};
    header[0] = kManufacturer;
    header[1] = 5;
    header[2] = 1;
    header[3] = bitPlanes ? 1 : 8;
    StoreLE16(header + 8, uint16_t(width - 1));
    StoreLE16(header + 10, uint16_t(height - 1));
    StoreLE16(header + 12, 300);
    StoreLE16(header + 14, 300);
    if (depth == 1) PutHeaderPalette(header, image, 2);
    if (depth == 4) PutHeaderPalette(header, image, 16);
    header[65] = uint8_t(planes);
    StoreLE16(header + 66, uint16_t(bytesPerLine));
    // Palette info 1, which marks a colour palette for the loader rather than grey.
    StoreLE16(header + 68, 1);
    StoreLE16(header + 70, 800);
    StoreLE16(header + 72, 600);

    const size_t lineBytes = bytesPerLine * size_t(planes);
    std::vector<uint8_t> line(lineBytes);
    std::vector<uint8_t> encoded(2 * lineBytes);
    const int32_t stride = RowStride(width, depth);

    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    bool ok = out.write(header, sizeof header);
    for (int32_t i = 0; ok && i < height; ++i) {
        // Rows are taken from the last row of bits first, matching the order LoadPcx writes them
        // back.
        const uint8_t* row = image.bits + size_t(height - 1 - i) * size_t(stride);
        switch (depth) {
            case 1:
            case 8:
                std::memcpy(line.data(), row, bytesPerLine);
                break;
            case 4:
                std::fill(line.begin(), line.end(), 0);
                // SplitNibbles only sets bits, so the line is zeroed first.
                SplitNibbles(row, width, bytesPerLine, line.data());
                break;
            default:
                std::fill(line.begin(), line.end(), 0);
                for (int32_t x = 0; x < width; ++x) {
                    // Byte 2 of each pixel becomes plane 0 and byte 0 becomes plane 2, which is
                    // the inverse of the Planes24 case in DecodePixels.
                    line[size_t(x)] = row[3 * size_t(x) + 2];
                    line[bytesPerLine + size_t(x)] = row[3 * size_t(x) + 1];
                    line[2 * bytesPerLine + size_t(x)] = row[3 * size_t(x)];
                }
                break;
        }
        ok = out.write(encoded.data(), EncodePcxLine(line.data(), lineBytes, encoded.data()));
    }
    if (ok && depth == 8) {
        // A marker byte and 768 table bytes, the same length the loader subtracts from the
        // compressed data.
        uint8_t palette[1 + kTrailingPaletteSize];
        palette[0] = 0x0C;
        for (int i = 0; i < 256; ++i) {
            palette[1 + 3 * i] = image.palette[i].rgbRed;
            palette[2 + 3 * i] = image.palette[i].rgbGreen;
            palette[3 + 3 * i] = image.palette[i].rgbBlue;
        }
        ok = out.write(palette, sizeof palette);
    }
    // kFileError is returned when any write fails or the output cannot be committed.
    if (!ok || !out.commit()) return kFileError;
    return kOk;
}

}  // namespace pelora
