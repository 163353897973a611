// Format codes, chosen from a file name's extension (never from its contents).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelora {

enum FormatCode : uint16_t {
    kFormatUnknown = 0,
    kFormatBmp = 1,
    kFormatGif = 2,
    kFormatJpeg = 3,
    kFormatPng = 4,
    kFormatIcon = 5,
    kFormatTiff = 6,
    kFormatTga = 7,
    kFormatPcx = 8,
    kFormatWbmp = 9,
    kFormatWmf = 10,
    kFormatCursor = 13,
    kFormatPsd = 14,
    kFormatSunRaster = 15,
    kFormatSgi = 16,
    kFormatJbig = 17,
    kFormatPict = 18,
    kFormatPhotoCd = 19,
    kFormatRla = 20,
    kFormatBmpNoExtension = 21,
    kFormatAnimatedCursor = 22,
    kFormatXpm = 23,
    kFormatXbm = 24,
    kFormatEmf = 25,
    kFormatPix = 26,
    kFormatPic = 27,
    kFormatPnm = 28,
    kFormatPbm = 29,
    kFormatPgm = 30,
    kFormatPpm = 31,
    kFormatSwf = 32,
};

// Everything after the last '.' of the path (searched from the end, so a '.'
// in a folder name counts when the file name has none); empty without one.
[[nodiscard]] std::string_view ExtensionOf(std::string_view path);

// The code of an extension: only lengths 3 and 4 are considered, compared
// without regard to ASCII case; an unmatched four-letter extension is tried
// again by its first three letters. 0 when nothing matches.
[[nodiscard]] uint16_t FormatFromExtension(std::string_view extension);

[[nodiscard]] inline uint16_t FormatFromPath(std::string_view path) {
    return FormatFromExtension(ExtensionOf(path));
}

}  // namespace pelora
