/*
 * Reads layered-image files with the "8BPS" signature into one flat record. ReadHeader checks the
 * 26-byte header. LoadPsdFile then skips the colour data (remembering where it lies), the image
 * resources and the layer section, and finds the channel data, either raw or PackBits-packed.
 * ChannelRows records where each row of each channel lies, and ReadChannelRow decodes one row on
 * demand. BuildPicture sets the palette and assembles rows into 1-, 8- or 16-bit single-channel
 * records or 24-bit blue-first records, converting CMYK and Lab per pixel.
 */
#include "image/codecs/Psd.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

// Bytes of the fixed header: signature, version, reserved bytes, channel count, height, width,
// depth and colour mode.
constexpr size_t kHeaderSize = 26;
constexpr uint32_t kMaxSide = 30000;

enum ColourMode : uint16_t {
    kBitmap = 0,
    kGreyscale = 1,
    kIndexed = 2,
    kRgb = 3,
    kCmyk = 4,
    kMultichannel = 7,
    kDuotone = 8,
    kLab = 9,
};

struct Header {
    uint16_t channels;
    uint32_t height;
    uint32_t width;
    uint16_t bits;
    uint16_t mode;
};

// Combinations of colour mode and bits per channel that the loader accepts; any mode not listed is
// refused.
bool ModeAllowsDepth(uint16_t mode, uint16_t bits) {
    switch (mode) {
        case kBitmap:
            return bits == 1;
        case kIndexed:
        case kMultichannel:
            return bits == 8;
        case kGreyscale:
        case kRgb:
        case kCmyk:
        case kDuotone:
        case kLab:
            return bits == 8 || bits == 16;
        default:
            return false;
    }
}

int ReadHeader(ByteReader& reader, Header& header) {
    const uint8_t* bytes = reader.take(kHeaderSize);
    if (bytes == nullptr) return kWrongFormat;
    // Signature, version 1 and two zero bytes are required; bytes 12 to 25 then hold channels,
    // height, width, depth and mode, big-endian.
    if (std::memcmp(bytes, "8BPS", 4) != 0 || LoadBE16(bytes + 4) != 1 || bytes[6] != 0 ||
        bytes[7] != 0) {
        return kWrongFormat;
    }
    header.channels = LoadBE16(bytes + 12);
    header.height = LoadBE32(bytes + 14);
    header.width = LoadBE32(bytes + 18);
    header.bits = LoadBE16(bytes + 22);
    header.mode = LoadBE16(bytes + 24);
    // Sides are limited to 30000 and channels to 24, which bounds row sizes and the offset table
    // built later.
    if (header.channels < 1 || header.channels > 24 || header.height < 1 ||
        header.height > kMaxSide || header.width < 1 || header.width > kMaxSide ||
        !ModeAllowsDepth(header.mode, header.bits)) {
        return kWrongFormat;
    }
    return kOk;
}

// The channels that make the picture; further ones (alpha, spot colours) are ignored.
uint32_t ChannelsShown(const Header& header) {
    // Multichannel shows at most its first three channels; bitmap, grey, indexed and duotone show
    // one.
    switch (header.mode) {
        case kCmyk:
            return 4;
        case kRgb:
        case kLab:
            return 3;
        case kMultichannel:
            return std::min<uint32_t>(header.channels, 3);
        default:
            return 1;
    }
}

// Where each stored row of each channel begins and how many bytes it has,
// clipped to the data that are there.
struct ChannelRows {
    const uint8_t* data = nullptr;
    // Bytes from data to the end of the file.
    size_t size = 0;
    bool packed = false;
    // Unpacked bytes of one channel row; 10 pixels at 16 bits give 20.
    size_t rowBytes = 0;
    uint32_t height = 0;
    std::vector<size_t> offsets;  // packed: one per row of each channel, plus the end
};

// The unpacked row r of channel c, or zero bytes where the data ran out.
void ReadChannelRow(const ChannelRows& rows, uint32_t c, uint32_t r, uint8_t* out) {
    std::memset(out, 0, rows.rowBytes);
    // Channel c's rows follow all rows of channel c-1, so row r of channel 2 in a 100-row picture
    // is row 200 + r overall.
    const size_t index = size_t{c} * rows.height + r;
    if (!rows.packed) {
        const size_t start = index * rows.rowBytes;
        std::memcpy(out, rows.data + start, rows.rowBytes);  // checked by the caller
        return;
    }
    // Offsets past the data are clipped to its end, so a missing packed row decodes to nothing and
    // stays zero.
    const size_t start = std::min(rows.offsets[index], rows.size);
    const size_t end = std::min(rows.offsets[index + 1], rows.size);
    UnpackBitsRow(rows.data + start, end - start, out, rows.rowBytes);
}

// Lab (bytes 0 to 255) to RGB through per-column product tables, as the
// conversion of every pixel would otherwise multiply nine times.
class LabConverter {
  public:
    // For every byte value v and each matrix column, the tables hold the three products of v with
    // that column, so one conversion is nine table reads and six additions.
    LabConverter() {
        constexpr double kMatrix[3][3] = {{3.240479, -1.53715, -0.498535},
                                          {-0.969256, 1.875992, 0.041556},
                                          {0.055648, -0.204043, 1.057311}};
        for (int v = 0; v < 256; ++v) {
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    products_[column][v][row] = kMatrix[row][column] * v;
                }
            }
        }
    }

    void convert(uint8_t l, uint8_t a, uint8_t b, uint8_t* bgr) const {
        // L is taken from 0..255 to 0..100; a and b are centred on 128.
        const double fy = (l * 100.0 / 255.0 + 16.0) / 116.0;
        const double fx = fy + (a - 128) * 0.002;
        const double fz = fy - (b - 128) * 0.005;
        // Extreme a and b leave the tables' range; they are held at its edges.
        const int x = ToTableIndex(fx * fx * fx * 235.0);
        const int y = ToTableIndex(fy * fy * fy * 235.0);
        const int z = ToTableIndex(fz * fz * fz * 235.0);
        for (int row = 0; row < 3; ++row) {
            const double value = products_[0][x][row] + products_[1][y][row] + products_[2][z][row];
            // Matrix row 0 goes to byte 2 and row 2 to byte 0, keeping the record's blue-first
            // order.
            bgr[2 - row] = uint8_t(std::clamp(value, 0.0, 255.0));
        }
    }

  private:
    static int ToTableIndex(double value) { return int(std::clamp(value, 0.0, 255.0)); }

    std::array<std::array<std::array<double, 3>, 256>, 3> products_{};
};

// Fills the record's rows from the channels as the colour mode says.
int BuildPicture(const Header& header, const ChannelRows& rows, const std::vector<uint8_t>& file,
                 size_t colourDataOffset, uint32_t colourDataLength, ImageRecord& image) {
    // Stride of the record; for 24-bit records built from three or four channels it differs from
    // rows.rowBytes.
    const int32_t stride = RowStride(image.header.biWidth, image.header.biBitCount);
    const uint32_t width = header.width;
    const size_t sampleBytes = header.bits == 16 ? 2 : 1;
    // One row buffer per channel, enough for CMYK's four; rowBytes already covers a 16-bit row.
    std::vector<uint8_t> channel[4];
    for (auto& buffer : channel)
        buffer.resize(rows.rowBytes);

    switch (header.mode) {
        case kBitmap:
            // Stored bit 1 is black, matching palette entry 1, so bitmap rows are copied as they
            // are.
            image.palette[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
            image.palette[1] = RGBQUAD{0, 0, 0, 0};
            image.header.biClrUsed = 2;
            break;
        case kGreyscale:
        case kDuotone:
            if (header.bits == 16) {
                // Duotone at 16 bits is refused; 16-bit grey gets no palette and becomes a 5-5-5
                // record below.
                if (header.mode == kDuotone) return kDamaged;
                image.header.biClrUsed = 0;
                break;
            }
            for (int i = 0; i < 256; ++i)
                image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
            image.header.biClrUsed = 256;
            break;
        case kIndexed: {
            // The colour data holds 256 reds, then 256 greens, then 256 blues, and LoadPsdFile's
            // skip already proved all of them lie inside the file; RGBQUAD takes blue first.
            if (colourDataLength != 768) return kDamaged;
            const uint8_t* map = file.data() + colourDataOffset;
            for (int i = 0; i < 256; ++i)
                image.palette[i] = RGBQUAD{map[512 + i], map[256 + i], map[i], 0};
            image.header.biClrUsed = 256;
            break;
        }
        case kRgb:
        case kCmyk:
        case kMultichannel:
        case kLab:
            break;
        default:
            return kDamaged;
    }

    const LabConverter* lab = nullptr;
    // Built once, the first time this function runs, whatever the mode; later calls share the
    // tables.
    static const LabConverter labTables;
    if (header.mode == kLab) lab = &labTables;
    const uint32_t used = ChannelsShown(header);
    for (uint32_t r = 0; r < header.height; ++r) {
        for (uint32_t c = 0; c < used; ++c)
            ReadChannelRow(rows, c, r, channel[c].data());
        // Stored row 0 goes to the last buffer row.
        uint8_t* out = image.bits + size_t(header.height - 1 - r) * size_t(stride);
        // Single-channel modes copy or convert the row directly; multichannel with one channel
        // goes through the colour path below instead, giving red from channel 0 and zero green and
        // blue.
        if (used == 1 && header.mode != kMultichannel) {
            if (header.bits == 16) {  // 16-bit grey: the top five bits in each of 5-5-5
                for (uint32_t x = 0; x < width; ++x) {
                    // Example: 0xFFFF shifts to 31, and 31 × 0x0421 is 0x7FFF, the same five bits
                    // in every field.
                    const uint16_t pixel = uint16_t((LoadBE16(&channel[0][2 * x]) >> 11) * 0x0421);
                    StoreLE16(out + 2 * x, pixel);
                }
            } else {
                std::memcpy(out, channel[0].data(), rows.rowBytes);
            }
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = x * sampleBytes;  // the high byte of a 16-bit sample
            uint8_t* pixel = out + 3 * size_t(x);
            const uint8_t c0 = channel[0][at];
            const uint8_t c1 = used > 1 ? channel[1][at] : 0;
            const uint8_t c2 = used > 2 ? channel[2][at] : 0;
            if (header.mode == kCmyk) {
                // Each of C, M and Y is scaled by K over 255; 255 with K 128 gives 128.
                const uint32_t k = channel[3][at];
                pixel[0] = uint8_t(c2 * k / 255);
                pixel[1] = uint8_t(c1 * k / 255);
                pixel[2] = uint8_t(c0 * k / 255);
            } else if (lab != nullptr) {
                lab->convert(c0, c1, c2, pixel);
            } else {
                pixel[0] = c2;
                pixel[1] = c1;
                pixel[2] = c0;
            }
        }
    }
    return kOk;
}

int LoadPsdFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    ByteReader reader(file.data(), file.size());
    Header header{};
    if (int rc = ReadHeader(reader, header); rc != kOk) return rc;

    image.kind = Raster;
    image.formatCode = kFormatPsd;
    image.header.biWidth = image.sourceWidth = int32_t(header.width);
    image.header.biHeight = image.sourceHeight = int32_t(header.height);
    image.bottomUp = 0;
    // These modes keep their stored depth in the record; every other mode is assembled into 24-bit
    // pixels.
    const bool oneChannel = header.mode == kBitmap || header.mode == kGreyscale ||
                            header.mode == kIndexed || header.mode == kDuotone;
    image.header.biBitCount = oneChannel ? header.bits : 24;
    // Checked after the size fields are stored, so a refusal leaves width, height and depth set in
    // the record.
    if ((header.mode == kRgb || header.mode == kLab) && header.channels < 3) return kDamaged;
    if (header.mode == kCmyk && header.channels < 4) return kDamaged;

    // The offset is kept so BuildPicture can read the indexed palette from the same buffer.
    const uint32_t colourDataLength = reader.be32();
    const size_t colourDataOffset = reader.position();
    if (!reader.skip(colourDataLength)) return kFileError;
    if (!reader.skip(reader.be32())) return kFileError;  // image resources
    if (!reader.skip(reader.be32())) return kFileError;  // layers and masks
    const uint16_t compression = reader.be16();
    if (!reader.ok()) return kFileError;
    // 0 is raw data and 1 packed rows; other values are refused.
    if (compression > 1) return kDamaged;
    image.compression = compression == 1               ? kCompressionRle8
                        : image.header.biBitCount == 1 ? kCompressionNone
                                                       : kCompressionBitFields;
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    if (image.header.biBitCount == 16 || image.header.biBitCount == 24) {
        SetMasksByDepth(image, image.header.biBitCount, false);
    }
    image.state = InfoRead;

    ChannelRows rows;
    rows.packed = compression == 1;
    rows.rowBytes = (size_t{header.bits} * header.width + 7) / 8;
    rows.height = header.height;
    // Byte counts cover every channel in the file, not only those shown, so the table spans all of
    // them and the data start lies past all the counts.
    const size_t rowCount = size_t{header.channels} * header.height;
    if (rows.packed) {
        const uint8_t* counts = reader.take(2 * rowCount);
        if (counts == nullptr) return kFileError;
        rows.offsets.resize(rowCount + 1);
        size_t offset = 0;
        for (size_t i = 0; i < rowCount; ++i) {
            rows.offsets[i] = offset;
            // Offsets are running sums of the 16-bit counts; counts 5 and 7 give offsets 0, 5 and
            // 12.
            offset += LoadBE16(counts + 2 * i);
        }
        rows.offsets[rowCount] = offset;
    }
    rows.data = file.data() + reader.position();
    rows.size = reader.remaining();
    // Example: rowBytes 100, height 10 and three shown channels need 3000 bytes; 2999 gives
    // 2999/100/10 = 2 and is refused.
    if (!rows.packed) {
        // Every row of the channels that the mode shows must be there.
        if (rows.size / rows.rowBytes / header.height < ChannelsShown(header)) return kFileError;
    }

    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits =
        AllocatePixels(image.header.biWidth, image.header.biHeight, image.header.biBitCount);
    if (image.bits == nullptr) return kNoMemory;
    // On failure here the record stays in the InfoRead state with its pixels allocated.
    if (int rc = BuildPicture(header, rows, file, colourDataOffset, colourDataLength, image);
        rc != kOk) {
        return rc;
    }
    image.state = Complete;
    return kOk;
}

}  // namespace

// Decodes PackBits: a control below 128 copies the next control+1 bytes, one above 128 repeats the
// next byte 257 minus control times, and 128 adds nothing. Output stops at outSize and input at
// size, and the bytes produced are returned. Control 0xFE followed by one byte gives three copies.
size_t UnpackBitsRow(const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
    size_t in = 0;
    size_t made = 0;
    while (in < size && made < outSize) {
        const uint8_t control = data[in++];
        if (control < 128) {
            // A literal run cut short by the end of the input copies only what is there; in still
            // advances by the full run, which ends the loop.
            const size_t count = std::min({size_t{control} + 1, size - in, outSize - made});
            std::memcpy(out + made, data + in, count);
            in += size_t{control} + 1;
            made += count;
        } else if (control > 128) {
            if (in >= size) break;
            const size_t count = std::min(size_t{257} - control, outSize - made);
            std::memset(out + made, data[in++], count);
            made += count;
        }
    }
    return made;
}

int LoadPsd(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPsdFile(path, image);
}

}  // namespace pelora
