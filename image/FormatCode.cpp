/*
 * Maps a file extension to a format code using two fixed tables, one for four-letter and one for
 * three-letter extensions. FormatFromExtension lowercases the extension into a small buffer and
 * checks the four-letter table when the input has four letters. Otherwise, or when that misses, it
 * hands the first three letters to LookUpThreeLetters.
 */
#include "image/FormatCode.h"

#include <array>

namespace pelora {
namespace {

struct ExtensionRow {
    const char* extension;
    uint16_t code;
};

constexpr std::array<ExtensionRow, 4> kFourLetters{{
    {"jpeg", kFormatJpeg},
    {"tiff", kFormatTiff},
    {"jbig", kFormatJbig},
    {"wbmp", kFormatWbmp},
}};

// Three-letter extensions other than the "jp?" family, which is decided by
// its third character below.
constexpr std::array<ExtensionRow, 27> kThreeLetters{{
    {"bmp", kFormatBmp},
    {"dib", kFormatBmp},
    {"rle", kFormatBmp},
    {"gif", kFormatGif},
    {"png", kFormatPng},
    {"ico", kFormatIcon},
    {"tif", kFormatTiff},
    {"tga", kFormatTga},
    {"pcx", kFormatPcx},
    {"wmf", kFormatWmf},
    {"cur", kFormatCursor},
    {"psd", kFormatPsd},
    {"ras", kFormatSunRaster},
    {"sgi", kFormatSgi},
    {"pcd", kFormatPhotoCd},
    {"rla", kFormatRla},
    {"ani", kFormatAnimatedCursor},
    {"xpm", kFormatXpm},
    {"xbm", kFormatXbm},
    {"emf", kFormatEmf},
    {"pix", kFormatPix},
    {"pic", kFormatPic},
    {"pnm", kFormatPnm},
    {"pbm", kFormatPbm},
    {"pgm", kFormatPgm},
    {"ppm", kFormatPpm},
    {"swf", kFormatSwf},
}};

char LowerAscii(char c) {
    // Only ASCII A to Z change; every other byte, including UTF-8, passes through.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

uint16_t LookUpThreeLetters(const char* ext) {
    // Any three letters starting "jp" are decided here before the table, so "jpg" and "jpe" give
    // JPEG.
    if (ext[0] == 'j' && ext[1] == 'p') return ext[2] == '2' ? kFormatSgi : kFormatJpeg;
    for (const ExtensionRow& row : kThreeLetters) {
        if (row.extension[0] == ext[0] && row.extension[1] == ext[1] &&
            row.extension[2] == ext[2]) {
            return row.code;
        }
    }
    return kFormatUnknown;
}

}  // namespace

std::string_view ExtensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    // Without a dot the result is an empty view, which FormatFromExtension rejects for its length
    // of 0.
    if (dot == std::string_view::npos) return {};
    return path.substr(dot + 1);
}

uint16_t FormatFromExtension(std::string_view extension) {
    if (extension.size() != 3 && extension.size() != 4) return kFormatUnknown;
    char lower[4];
    // For three letters only lower[0..2] are filled, and LookUpThreeLetters reads no further.
    for (size_t i = 0; i < extension.size(); ++i)
        lower[i] = LowerAscii(extension[i]);
    if (extension.size() == 4) {
        for (const ExtensionRow& row : kFourLetters) {
            if (std::string_view(row.extension, 4) == std::string_view(lower, 4)) return row.code;
        }
    }
    // Example: "PNGX" becomes "pngx", misses the four-letter table, and "png" is then looked up,
    // giving kFormatPng.
    return LookUpThreeLetters(lower);
}

}  // namespace pelora
