/*
 * Reads and writes X bitmaps, monochrome images stored as C source. Loading skips leading
 * comments, takes the width and then the height from the first two #define lines, passes over any
 * further defines, finds the bits[] array declaration and reads one hexadecimal value per 8 or 16
 * pixels into a 1-bit buffer with white at palette index 0 and black at 1. The file's first row
 * lands in the buffer's last row, and saving walks the rows in the same order. Both directions
 * mirror each byte's bits, as XBM keeps the leftmost pixel in the lowest bit.
 */
#include "image/codecs/Xbm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

// Longest accepted line, without its line ends; it also sizes the sscanf buffers below (511
// characters plus the terminating NUL), which is why the formats use %511s.
constexpr size_t kLongestLine = 511;

// Mirrors a byte by swapping nibbles, then bit pairs, then neighbouring bits: 0x0E becomes 0x70
// and 0x01 becomes 0x80.
uint8_t ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Hexadecimal digit value, or one of the two classes below.
constexpr int kDelimiter = -1;
constexpr int kIgnored = -2;
// Delimiters end a value. Anything else that is not a hex digit, such as the 'x' of 0x, a carriage
// return or ';', is skipped even in the middle of a value.
int HexClass(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '}') return kDelimiter;
    return kIgnored;
}

class XbmText {
  public:
    explicit XbmText(const std::vector<uint8_t>& data) : data_(data) {}

    // Skips white space and C comments before the first definition.
    [[nodiscard]] bool skipPreamble() {
        while (pos_ < data_.size()) {
            const uint8_t c = data_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '*') {
                const size_t end =
                    std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size())
                        .find("*/", pos_ + 2);
                // An unterminated comment fails, and so does data holding nothing but blanks and
                // comments (the loop runs out and returns false).
                if (end == std::string_view::npos) return false;
                pos_ = end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    // The next line without its line feed and carriage returns; false at the
    // end of the data or for an overlong line.
    [[nodiscard]] bool readLine(std::string& line) {
        line.clear();
        lineStart_ = pos_;
        while (pos_ < data_.size()) {
            const uint8_t c = data_[pos_++];
            if (c == '\n') return true;
            if (c == '\r') continue;
            // The length check comes before the push, so 511 characters pass and a 512th fails;
            // the position is left where reading stopped.
            if (line.size() == kLongestLine) return false;
            line.push_back(char(c));
        }
        return false;
    }

    // Moves back to just after the first "{" of the last line read, so that
    // values on the declaration line itself are not lost.
    void startValuesAfterBrace() {
        // If the line holds no brace, pos_ stays after the line and reading continues on the next
        // one.
        for (size_t p = lineStart_; p < pos_; ++p) {
            if (data_[p] == '{') {
                pos_ = p + 1;
                return;
            }
        }
    }

    // One hexadecimal value; false at the end of the data.
    [[nodiscard]] bool readValue(uint32_t& value) {
        // Leading delimiters and ignored characters are skipped. Digits then shift in four bits at
        // a time, kept to 16 bits, so "0x3f" gives 0x3F: the leading 0 adds nothing and the 'x' is
        // ignored.
        while (pos_ < data_.size() && HexClass(data_[pos_]) < 0)
            ++pos_;
        value = 0;
        while (pos_ < data_.size()) {
            const int k = HexClass(data_[pos_++]);
            // A value counts only once a delimiter follows it; digits that run into the end of the
            // data return false.
            if (k == kDelimiter) return true;
            if (k >= 0) value = (value << 4 | uint32_t(k)) & 0xFFFF;
        }
        return false;
    }

  private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
};

// The literal '#' must be the line's first character. The name is up to 511 non-blank characters
// and the value an unsigned decimal; true only when both are found.
bool ParseDefine(const std::string& line, std::string& name, uint32_t& value) {
    char buffer[kLongestLine + 1];
    unsigned int number = 0;
    if (std::sscanf(line.c_str(), "#define %511s %u", buffer, &number) != 2) return false;
    name = buffer;
    value = number;
    return true;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads one line that must be a #define whose name ends in `suffix`, with a value from 1 to
// 0x7FFFFFFF. A missing line is kFileError. Any other mismatch is kWrongFormat, which rejects
// non-XBM data at the first definition. Width must come before height.
int ReadSize(XbmText& text, std::string& line, std::string_view suffix, int32_t& size) {
    std::string name;
    uint32_t value = 0;
    if (!text.readLine(line)) return kFileError;
    if (!ParseDefine(line, name, value)) return kWrongFormat;
    // A bare "_width" names an unnamed bitmap; other tools write those too.
    if (!EndsWith(name, suffix) || value == 0 || value > 0x7FFFFFFF) return kWrongFormat;
    size = int32_t(value);
    return kOk;
}

enum class ArrayForm { None, Short, Char };

// Recognises the array declaration in short, unsigned char or char form. sscanf's return counts
// only the name, so the trailing "= {" need not match. The name, brackets included, must end in
// "bits[]" after its last underscore, e.g. "logo_bits[]".
ArrayForm DeclarationForm(const std::string& line) {
    char name[kLongestLine + 1];
    ArrayForm form = ArrayForm::None;
    if (std::sscanf(line.c_str(), "static short %511s = {", name) == 1) {
        form = ArrayForm::Short;
    } else if (std::sscanf(line.c_str(), "static unsigned char %511s = {", name) == 1 ||
               std::sscanf(line.c_str(), "static char %511s = {", name) == 1) {
        form = ArrayForm::Char;
    }
    if (form == ArrayForm::None) return form;
    const std::string_view declared(name);
    const size_t underscore = declared.rfind('_');
    const std::string_view last =
        underscore == std::string_view::npos ? declared : declared.substr(underscore + 1);
    return last == "bits[]" ? form : ArrayForm::None;
}

int LoadXbmFile(const char* path, ImageRecord& image) {
    std::vector<uint8_t> data;
    if (const int rc = ReadWholeFile(path, data); rc != kOk) return rc;
    XbmText text(data);
    if (!text.skipPreamble()) return kFileError;

    std::string line;
    int32_t width = 0;
    int32_t height = 0;
    if (int rc = ReadSize(text, line, "_width", width); rc != kOk) return rc;
    if (int rc = ReadSize(text, line, "_height", height); rc != kOk) return rc;
    image.kind = Raster;
    image.formatCode = 24;
    image.compression = kCompressionXbm;
    image.header.biWidth = image.sourceWidth = width;
    image.header.biHeight = image.sourceHeight = height;
    image.bottomUp = 0;
    image.header.biBitCount = 1;
    image.redMask = image.greenMask = image.blueMask = image.alphaMask = 0;
    image.state = InfoRead;

    // Further definitions (the hot spot) are skipped.
    std::string name;
    uint32_t ignored = 0;
    // The loop ends on the first line that is not a #define. That line stays in `line` and is the
    // first one DeclarationForm tests below.
    do {
        if (!text.readLine(line)) return kFileError;
    } while (ParseDefine(line, name, ignored));

    image.header.biClrUsed = 2;
    image.palette[0] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    image.palette[1] = RGBQUAD{0, 0, 0, 0};
    image.imageCount = 1;
    image.firstFrame = nullptr;
    // Pixels are allocated before the array is found, so a later file error returns with this
    // buffer already assigned to image.bits.
    image.bits = AllocatePixels(width, height, 1);
    if (image.bits == nullptr) return kNoMemory;

    ArrayForm form;
    while ((form = DeclarationForm(line)) == ArrayForm::None) {
        if (!text.readLine(line)) return kFileError;
    }
    text.startValuesAfterBrace();

    // Each row takes ceil(width / groupBits) values: width 20 needs 3 char values or 2 short ones.
    // A short supplies two bytes, low byte first, so its low byte holds the leftmost 8 pixels.
    // Padding bits past the width are stored as read.
    const int32_t stride = RowStride(width, 1);
    const int32_t groupBits = form == ArrayForm::Short ? 16 : 8;
    for (int32_t r = 1; r <= height; ++r) {
        // r = 1 fills the last buffer row, and r = height fills the first.
        uint8_t* row = image.bits + size_t(height - r) * size_t(stride);
        for (int32_t x = 0; x < width; x += groupBits) {
            uint32_t value = 0;
            if (!text.readValue(value)) return kFileError;
            row[x / 8] = ReverseBits(uint8_t(value));
            if (groupBits == 16) row[x / 8 + 1] = ReverseBits(uint8_t(value >> 8));
        }
    }
    image.state = Complete;
    return kOk;
}

// The file name without folder and extension, cut at a further "." if any.
std::string ArrayName(const char* path) {
    // E.g. "/tmp/icon.xbm" gives "icon"; only '/' separates folders.
    std::string name(path);
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // Two passes: "a.b.c.xbm" loses ".xbm" and then ".c", leaving "a.b"; a name without dots is
    // untouched.
    for (int cut = 0; cut < 2; ++cut) {
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
    }
    return name;
}

bool IsDark(const RGBQUAD& c) {
    // The weights 3, 6 and 1 sum to 10, so 1280 is a weighted mean of 128. Grey 127 (1270) counts
    // as dark; grey 128 (1280) does not.
    return 3u * c.rgbRed + 6u * c.rgbGreen + c.rgbBlue < 1280;
}

}  // namespace

int LoadXbm(const char* path, ImageRecord& image, int /*option*/) {
    return LoadXbmFile(path, image);
}

int SaveXbm(const char* path, const ImageRecord& image, const int32_t* /*options*/) {
    // Only single images with one bit per pixel are written; anything else returns before the file
    // is opened.
    if (image.imageCount != 1) return kRefused;
    if (image.header.biBitCount != 1) return kOtherFailure;
    const int32_t width = image.header.biWidth;
    const int32_t height = image.header.biHeight;
    if (image.bits == nullptr || width <= 0 || height <= 0) return kRefused;

    // A pixel is set when its colour is dark, whichever entry holds black.
    const bool darkZero = IsDark(image.palette[0]);
    const bool darkOne = IsDark(image.palette[1]);
    const std::string name = ArrayName(path);
    char chunk[16];
    std::string text = "#define " + name + "_width " + std::to_string(width) + "\n";
    text += "#define " + name + "_height " + std::to_string(height) + "\n";
    text += "static unsigned char " + name + "_bits[] = {\n   ";

    const int32_t stride = RowStride(width, 1);
    const size_t rowBytes = (size_t(width) + 7) / 8;
    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    bool ok = true;
    // Rows go from the buffer's last row to its first, the order the loader fills. Each row is
    // written as soon as it is built, and the first write also carries the three header lines.
    for (int32_t y = height - 1; ok && y >= 0; --y) {
        const uint8_t* row = image.bits + size_t(y) * size_t(stride);
        for (size_t i = 0; i < rowBytes; ++i) {
            // If both palette entries are dark, every pixel is set (row | ~row); if neither is
            // dark, none is. Otherwise the bits follow whichever entry is dark.
            uint8_t b = uint8_t((darkOne ? row[i] : 0) | (darkZero ? ~row[i] : 0));
            // Clears padding bits past the width. Width 19 leaves 3 pixels: 0xFF00 >> 3 truncates
            // to 0xE0, keeping the top three bits before the reversal moves them low.
            if (i + 1 == rowBytes && width % 8 != 0) b &= uint8_t(0xFF00 >> (width % 8));
            const bool last = y == 0 && i + 1 == rowBytes;
            std::snprintf(chunk, sizeof chunk, last ? "0x%02x };" : "0x%02x, ", ReverseBits(b));
            text += chunk;
        }
        text += "\n   ";
        ok = out.write(text.data(), text.size());
        text.clear();
    }
    // commit runs only when every write succeeded.
    if (!ok || !out.commit()) return kFileError;
    return kOk;
}

}  // namespace pelora
