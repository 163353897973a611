/*
 * Parses the command-line picture options and applies them to a loaded CImgFile in a fixed order.
 * parse recognises one option at a time and stores it in the optional members. apply resizes and
 * changes depth in one conversion, then rotates, mirrors and flips. Each of those three returns a
 * new block whose pixels TakeBlock moves into the file. Because those steps can change the depth,
 * apply converts back to the requested depth if needed, and adjusts colours last.
 */
#include "tools/ImageOperations.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/ColourAdjust.h"
#include "image/DisplayConversion.h"
#include "image/Transform.h"

namespace pelora::tool {
namespace {

// The text is copied because strtol needs a terminated string. The whole text must be a number
// within ±100000, so "" and "12a" are both rejected.
bool ParseNumber(std::string_view text, int& value) {
    const std::string copy(text);
    char* end = nullptr;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    if (copy.empty() || *end != '\0' || parsed < -100000 || parsed > 100000) return false;
    value = int(parsed);
    return true;
}

bool ParseSize(std::string_view text, std::pair<int, int>& size) {
    // Splits at the first 'x': "640x480" gives {640, 480}, and both numbers must be positive.
    const size_t x = text.find('x');
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), size.first) &&
           ParseNumber(text.substr(x + 1), size.second) && size.first > 0 && size.second > 0;
}

// Accepts a colour model name followed by exactly three numbers. "hsi,10,-5,0" gives {2, 10, -5,
// 0}.
bool ParseAdjust(std::string_view text, std::array<int, 4>& adjust) {
    const char* models[] = {"rgb", "cmyk", "hsi", "hls"};
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    adjust[0] = -1;
    for (int m = 0; m < 4; ++m) {
        if (text.substr(0, comma) == models[m]) adjust[0] = m;
    }
    if (adjust[0] < 0) return false;
    std::string_view rest = text.substr(comma + 1);
    for (int k = 1; k <= 3; ++k) {
        const size_t next = rest.find(',');
        // The first two numbers must each be followed by a comma and the third must not be.
        // "rgb,1,2" fails at k = 2 because no comma follows 2.
        if ((k < 3) == (next == std::string_view::npos)) return false;
        if (!ParseNumber(rest.substr(0, next), adjust[size_t(k)])) return false;
        // Limits the numbers to the int16_t range that AdjustColours receives.
        if (adjust[size_t(k)] < -32768 || adjust[size_t(k)] > 32767) return false;
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return true;
}

// Puts a transform's result in place of the picture: its header and pixels.
std::string TakeBlock(CImgFile& file, RecordSnapshot* block, const char* what) {
    // A null block means the transform failed, and that becomes the error text.
    if (block == nullptr) return std::string("cannot ") + what + " the picture";
    std::free(file.image.bits);
    file.image.bits = block->image.bits;
    // The block's pointer is cleared before FreeSnapshot, so the block no longer refers to the
    // pixels the picture now holds.
    block->image.bits = nullptr;
    file.image.header = block->image.header;
    // A result with no palette entries gets the masks of its new depth.
    if (block->image.header.biClrUsed == 0)
        SetMasksByDepth(file.image, block->image.header.biBitCount, false);
    FreeSnapshot(block);
    return {};
}

}  // namespace

// Returns false with `error` empty when the option is not one of these, and false with `error` set
// when its value is missing or malformed. On success `i` points at the last argument consumed.
bool ImageOperations::parse(const std::vector<std::string_view>& args, size_t& i,
                            std::string& error) {
    const std::string_view option = args[i];
    // These two options take no value.
    const bool flag = option == "--mirror" || option == "--flip";
    if (flag) {
        (option == "--mirror" ? mirror : flip) = true;
        return true;
    }
    const bool known = option == "--depth" || option == "--size" || option == "--fit" ||
                       option == "--rotate" || option == "--background" || option == "--adjust";
    if (!known) return false;
    if (i + 1 >= args.size()) {
        error = std::string(option) + " needs a value";
        return false;
    }
    const std::string_view value = args[++i];
    int number = 0;
    std::pair<int, int> box;
    std::array<int, 4> adjustment{};
    if (option == "--depth" && ParseNumber(value, number) && number > 0) {
        depth = number;
    } else if (option == "--size" && ParseSize(value, box)) {
        size = box;
    } else if (option == "--fit" && ParseSize(value, box)) {
        fit = box;
    } else if (option == "--rotate" && ParseNumber(value, number)) {
        rotate = number;
    } else if (option == "--background" && value.size() == 6 &&
               value.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos) {
        // Six hex digits read as RRGGBB: "ff8000" gives 0xFF8000.
        background = uint32_t(std::strtoul(std::string(value).c_str(), nullptr, 16));
    } else if (option == "--adjust" && ParseAdjust(value, adjustment)) {
        adjust = adjustment;
    } else {
        error = std::string(option) + ": malformed value '" + std::string(value) + "'";
        return false;
    }
    return true;
}

std::string ImageOperations::apply(CImgFile& file) const {
    ImageRecord& image = file.image;
    const int width = image.header.biWidth, height = image.header.biHeight;
    int newWidth = width, newHeight = height;
    // An explicit size takes precedence over fitting in a box.
    if (size) {
        newWidth = size->first;
        newHeight = size->second;
    } else if (fit) {
        const FittedSize fitted = FitSize(width, height, fit->first, fit->second);
        newWidth = fitted.width;
        newHeight = fitted.height;
    }
    // One conversion handles both the depth and the new size. Without --depth the current bit
    // count is kept.
    if (depth || newWidth != width || newHeight != height) {
        if (!ConvertRecord(image, depth.value_or(image.header.biBitCount), newWidth, newHeight)) {
            return "cannot convert the picture to that depth or size";
        }
    }
    if (rotate) {
        std::string failed =
            TakeBlock(file,
                      RotateRecord(*rotate, image, file.loadedBitCount, uint8_t(background >> 16),
                                   uint8_t(background >> 8), uint8_t(background)),
                      "rotate");
        if (!failed.empty()) return failed;
    }
    if (mirror) {
        std::string failed = TakeBlock(file, MirrorRecord(image, file.loadedBitCount), "mirror");
        if (!failed.empty()) return failed;
    }
    if (flip) {
        std::string failed = TakeBlock(file, FlipRecord(image, file.loadedBitCount), "flip");
        if (!failed.empty()) return failed;
    }
    // Rotating and mirroring work on 8 and 24 bits: give back the depth asked for.
    if (depth && image.header.biBitCount != ConvertedBitCount(*depth) &&
        !ConvertRecord(image, *depth, image.header.biWidth, image.header.biHeight)) {
        return "cannot convert the picture to that depth";
    }
    // Colours are adjusted last, after the picture is back at the requested depth.
    if (adjust) {
        AdjustColours(&image, (*adjust)[0], int16_t((*adjust)[1]), int16_t((*adjust)[2]),
                      int16_t((*adjust)[3]));
    }
    return {};
}

}  // namespace pelora::tool
