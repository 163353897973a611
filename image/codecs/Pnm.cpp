/*
 * Reads and writes portable anymaps (P1 to P6). The loader takes the whole file and parses width,
 * height and maximum value with TextCursor. It then fills the record's rows with ReadPlainRow for
 * the text forms or ReadRawRow for the binary forms. Bitmaps become 1-bit records with a
 * white/black palette, greymaps become 8-bit records with a grey ramp, and pixmaps become 24-bit
 * blue-first records. The saver turns 1-, 8- or 24-bit records back into a bitmap, greymap or
 * pixmap, maps palette colours to black or grey levels by luminance, and formats text rows through
 * PlainWriter.
 */
#include "image/codecs/Pnm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

enum PnmKind { kBitmap = 1, kGreymap = 2, kPixmap = 3 };
// Largest value a parsed number may reach; the digit that would pass it makes number() report
// Invalid instead of overflowing.
constexpr uint32_t kLargestNumber = 0x7FFFFFFF;

// Walks the file bytes from a start position; the loader shares one cursor between the header and
// the plain raster, so the raster begins exactly where the header parse stopped.
class TextCursor {
  public:
    TextCursor(const uint8_t* data, size_t size, size_t pos)
        : data_(data), size_(size), pos_(pos) {}

    [[nodiscard]] bool atEnd() const { return pos_ >= size_; }
    [[nodiscard]] size_t position() const { return pos_; }

    // Skips white space and comments; false at the end of the data.
    bool skipBlanks() {
        while (pos_ < size_) {
            const int c = data_[pos_];
            if (c == '#') {
                // A comment runs to the end of its line; the line break itself is then eaten as
                // white space on the next pass.
                while (pos_ < size_ && data_[pos_] != '\r' && data_[pos_] != '\n')
                    ++pos_;
            } else if (std::isspace(c)) {
                ++pos_;
            } else {
                return true;
            }
        }
        return false;
    }

    // A decimal number after blanks and comments; the character after it is
    // consumed. A header number must be followed by that character; a raster
    // sample may end the data.
    enum class Number { Ok, Invalid, End };
    // Digits are gathered in 64 bits and checked after each one, so no value can wrap. Exactly one
    // character after the digits is taken; for the last header value this is the single
    // white-space byte that comes before raw samples.
    Number number(uint32_t* value, bool mayEndData) {
        if (!skipBlanks()) return Number::End;
        if (!std::isdigit(data_[pos_])) return Number::Invalid;
        uint64_t v = 0;
        while (pos_ < size_ && std::isdigit(data_[pos_])) {
            v = v * 10 + uint64_t(data_[pos_] - '0');
            if (v > kLargestNumber) return Number::Invalid;
            ++pos_;
        }
        // Example: "12" as the last bytes of a plain raster is accepted with mayEndData, but a
        // width of "12" at the end of the file is Invalid, since no raster could follow.
        if (pos_ >= size_) {
            if (!mayEndData) return Number::Invalid;
        } else {
            ++pos_;
        }
        *value = uint32_t(v);
        return Number::Ok;
    }

    // The next character that is not white space (comments are not skipped).
    int nonBlank() {
        // Plain bitmap digits may be written with no separators, so the bitmap reader takes one
        // character at a time here rather than whole numbers.
        while (pos_ < size_ && std::isspace(data_[pos_]))
            ++pos_;
        return pos_ < size_ ? data_[pos_++] : EOF;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

// Parses one row of a plain raster into the record row. It returns kFileError when the text ends
// early and kDamaged on a bad character or a sample above maxValue.
int ReadPlainRow(TextCursor& text, int kind, uint32_t maxValue, uint32_t scale, int32_t width,
                 uint8_t* row) {
    if (kind == kBitmap) {
        for (int32_t x = 0; x < width; ++x) {
            const int c = text.nonBlank();
            if (c == EOF) return kFileError;
            if (c != '0' && c != '1') return kDamaged;
            // Only 1 bits are set, the first pixel in the high bit, so the row must start with all
            // bits clear; 1 means black, matching palette entry 1.
            if (c == '1') row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        return kOk;
    }
    const int samples = kind == kGreymap ? 1 : 3;
    for (int32_t x = 0; x < width; ++x) {
        for (int s = 0; s < samples; ++s) {
            uint32_t v = 0;
            switch (text.number(&v, true)) {
                case TextCursor::Number::End:
                    return kFileError;
                case TextCursor::Number::Invalid:
                    return kDamaged;
                case TextCursor::Number::Ok:
                    break;
            }
            // Samples are then multiplied by scale; with maxValue 15, scale is 17 and 15 becomes
            // 255.
            if (v > maxValue) return kDamaged;
            // Pixmap samples come red first; the record holds blue first.
            row[size_t(x) * samples + (samples == 3 ? 2 - s : 0)] = uint8_t(v * scale);
        }
    }
    return kOk;
}

// Copies one raw row from the file at pos and advances pos by the row's byte count; fails with
// kFileError if fewer bytes remain.
int ReadRawRow(const std::vector<uint8_t>& file, size_t& pos, int kind, uint32_t scale,
               int32_t width, uint8_t* row) {
    const size_t bytes = kind == kBitmap    ? (size_t(width) + 7) / 8
                         : kind == kGreymap ? size_t(width)
                                            : 3 * size_t(width);
    // pos never exceeds file.size(), since it only advances after this check, so the subtraction
    // cannot wrap.
    if (file.size() - pos < bytes) return kFileError;
    const uint8_t* source = file.data() + pos;
    pos += bytes;
    if (kind == kBitmap) {
        // Raw bitmap bytes already pack eight pixels, first pixel in the high bit, with 1 as
        // black, so they go in unchanged.
        std::memcpy(row, source, bytes);
    } else if (kind == kGreymap) {
        for (size_t i = 0; i < bytes; ++i)
            row[i] = uint8_t(source[i] * scale);
    } else {
        for (size_t i = 0; i < bytes; i += 3) {
            // Swaps red and blue while scaling, giving the record's blue-first order.
            row[i] = uint8_t(source[i + 2] * scale);
            row[i + 1] = uint8_t(source[i + 1] * scale);
            row[i + 2] = uint8_t(source[i] * scale);
        }
    }
    return kOk;
}

int LoadPnmFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> file;
    if (const int rc = ReadWholeFile(path, file); rc != kOk) return rc;
    // Two bytes are needed to see the "P" and the digit.
    if (file.size() < 2) return kFileError;
    if (file[0] != 'P' || file[1] < '1' || file[1] > '6') return kWrongFormat;
    const int magic = file[1] - '0';
    const bool plain = magic <= 3;
    // P1 to P3 are plain and P4 to P6 raw; both map to kind 1 to 3, so P5 becomes a raw greymap.
    const int kind = plain ? magic : magic - 3;

    TextCursor text(file.data(), file.size(), 2);
    uint32_t width = 0, height = 0, maxValue = 255;
    if (text.number(&width, false) != TextCursor::Number::Ok ||
        text.number(&height, false) != TextCursor::Number::Ok) {
        return kDamaged;
    }
    // Bitmaps have no maximum-value field, so maxValue stays 255 for them and the range check
    // below passes.
    if (kind != kBitmap && text.number(&maxValue, false) != TextCursor::Number::Ok) return kDamaged;
    if (maxValue < 1 || maxValue > 255 || width < 1 || height < 1) return kDamaged;

    const int depth = kind == kBitmap ? 1 : kind == kGreymap ? 8 : 24;
    image.kind = Raster;
    image.formatCode = uint16_t(28 + kind);
    image.compression = plain ? kCompressionPnmPlain : kCompressionPnmRaw;
    image.header.biWidth = image.sourceWidth = int32_t(width);
    image.header.biHeight = image.sourceHeight = int32_t(height);
    image.bottomUp = 0;
    if (kind == kPixmap) SetMasksByDepth(image, 24, false);
    image.alphaMask = 0;
    image.header.biBitCount = uint16_t(depth);
    image.state = InfoRead;

    if (kind == kBitmap) {
        image.header.biClrUsed = 2;
        image.palette[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
        image.palette[1] = RGBQUAD{0, 0, 0, 0};
    } else if (kind == kGreymap) {
        image.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    } else {
        image.header.biClrUsed = 0;
    }

    image.imageCount = 1;
    image.firstFrame = nullptr;
    image.bits = AllocatePixels(int32_t(width), int32_t(height), depth);
    if (image.bits == nullptr) return kNoMemory;
    const int32_t stride = RowStride(int32_t(width), depth);
    // Integer division: maxValue 255 gives 1, and maxValue 1 gives 255.
    const uint32_t scale = 255 / maxValue;
    // Raw samples start just after the single character number() consumed behind the last header
    // value.
    size_t pos = text.position();
    for (int32_t r = 1; r <= int32_t(height); ++r) {
        // The first file row (r = 1) lands in the last buffer row and file row height in the
        // first.
        uint8_t* row = image.bits + size_t(int32_t(height) - r) * size_t(stride);
        const int rc = plain ? ReadPlainRow(text, kind, maxValue, scale, int32_t(width), row)
                             : ReadRawRow(file, pos, kind, scale, int32_t(width), row);
        // On failure the record is left in the InfoRead state with its pixels allocated.
        if (rc != kOk) return rc;
    }
    image.state = Complete;
    return kOk;
}

// Grey level of a palette colour, as the plain greymap and the bitmap use it.
uint32_t Luminance(const RGBQUAD& c) {
    // Weights 3:6:1 out of 10; pure red (255,0,0) gives 76 and mid grey 128 gives 128.
    return (3u * c.rgbRed + 6u * c.rgbGreen + c.rgbBlue) / 10;
}

// Appends numbers as decimal text, each followed by a space or, after every lineLength values, a
// newline. The count carries across rows while the caller clears the text for each row, so one
// line can span two rows.
class PlainWriter {
  public:
    PlainWriter(std::string& text, int lineLength) : text_(text), lineLength_(lineLength) {}
    void put(uint32_t value) {
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%u", value);
        text_.append(number, size_t(n));
        text_.push_back(++count_ == lineLength_ ? '\n' : ' ');
        if (count_ == lineLength_) count_ = 0;
    }

  private:
    std::string& text_;
    int lineLength_;
    int count_ = 0;
};

}  // namespace

int LoadPnm(const char* path, ImageRecord& image, int /*option*/) {
    return LoadPnmFile(path, image);
}

int SavePnm(const char* path, const ImageRecord& image, const int32_t* options) {
    // No options means form 0, the raw form; negative forms are refused.
    const int32_t form = options != nullptr ? options[0] : 0;
    const int depth = image.header.biBitCount;
    if (image.imageCount != 1 || form < 0 || (depth != 1 && depth != 8 && depth != 24)) {
        return kRefused;
    }
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    if (image.bits == nullptr || width <= 0 || height <= 0) return kRefused;
    const bool plain = form == 1;
    const int kind = depth == 1 ? kBitmap : depth == 8 ? kGreymap : kPixmap;

    char header[96];
    const int headerLength =
        std::snprintf(header, sizeof header, "P%d\n#Created by Tavi PNM \n%d %d%s",
                      plain ? kind : kind + 3, width, height, kind == kBitmap ? "\n" : " 255\n");
    // A pixel is black in the bitmap when its palette colour is dark, whatever
    // its index; the grey level is the colour's luminance in both forms.
    const bool darkZero = Luminance(image.palette[0]) < 128;
    const bool darkOne = Luminance(image.palette[1]) < 128;
    // Grey level of each palette index, so an 8-bit record's greymap carries the luminance of each
    // colour rather than the index itself.
    uint8_t grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = uint8_t(Luminance(image.palette[i]));

    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    bool ok = out.write(header, size_t(headerLength));
    const int32_t stride = RowStride(width, depth);
    std::string text;
    // Values per text line: 32 bits, 16 grey levels, or 15 samples, which is five red-green-blue
    // triples.
    PlainWriter writer(text, kind == kBitmap ? 32 : kind == kGreymap ? 16 : 15);
    std::vector<uint8_t> raw(depth == 1 ? (size_t(width) + 7) / 8
                                        : size_t(width) * size_t(depth / 8));
    // Writes from the last buffer row to the first, the reverse of the loader's placement, so a
    // loaded file saves with its rows in the same order; the loop stops at the first failed write.
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* row = image.bits + size_t(y) * size_t(stride);
        text.clear();
        if (kind == kBitmap) {
            for (size_t i = 0; i < raw.size(); ++i)
                raw[i] = uint8_t((darkOne ? row[i] : 0) | (darkZero ? ~row[i] : 0));
            // Clears padding bits past the last pixel; for width 10 the mask is 0xC0, keeping the
            // top two bits of the last byte.
            if (width % 8 != 0) raw.back() &= uint8_t(0xFF00 >> (width % 8));
            if (plain) {
                for (int32_t x = 0; x < width; ++x)
                    writer.put((raw[size_t(x) / 8] >> (7 - x % 8)) & 1u);
            }
        } else if (kind == kGreymap) {
            for (int32_t x = 0; x < width; ++x)
                raw[size_t(x)] = grey[row[x]];
            if (plain) {
                for (int32_t x = 0; x < width; ++x)
                    writer.put(raw[size_t(x)]);
            }
        } else {
            for (size_t i = 0; i < raw.size(); i += 3) {
                // Turns the record's blue-first pixels into the file's red-first order.
                raw[i] = row[i + 2];
                raw[i + 1] = row[i + 1];
                raw[i + 2] = row[i];
            }
            if (plain) {
                for (uint8_t v : raw)
                    writer.put(v);
            }
        }
        ok = plain ? out.write(text.data(), text.size()) : out.write(raw.data(), raw.size());
    }
    // Nothing counts as saved unless every write and then commit() succeed.
    if (!ok || !out.commit()) return kFileError;
    return kOk;
}

}  // namespace pelora
