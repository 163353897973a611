// Sun raster, SGI and Photoshop files written by independent encoders
// (ImageMagick and netpbm from Debian) load with the pixels that those tools
// decode from the same files; what our savers write, ImageMagick reads back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Sgi.h"
#include "image/codecs/SunRaster.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PpmReference.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// The command runs in a subshell with its standard error discarded, and the raw std::system status
// comes back, so 0 means the group's last command exited with 0.
int RunShell(const std::string& command) {
    return std::system(("(" + command + ") 2>/dev/null").c_str());
}

// An ASSERT inside a void helper ends only this helper, so the calling test still goes on to its
// cases.
void RequireTools() {
    ASSERT_EQ(RunShell("convert -version >/dev/null && which pnmtorast rasttopnm pnmtosgi sgitopnm "
                       "ppmtoppm >/dev/null"),
              0)
        << "ImageMagick or netpbm is missing: scripts/setup.sh installs them";
}

// Pixels of a record against a decoded PPM, each channel within tolerance.
int DifferingPixels(const ImageRecord& image, const test::RgbaImage& expected, int tolerance) {
    // A size mismatch returns -1, which no pixel count can equal.
    if (image.header.biWidth != expected.width || image.header.biHeight != expected.height) {
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // The top eight bits are ignored, so alpha never counts, and each pixel counts once
            // however many channels differ.
            const uint32_t got = test::PixelAt(image, x, y) & 0xFFFFFF;
            if (test::ChannelDistance(got, expected.at(x, y) & 0xFFFFFF) > tolerance) ++differing;
        }
    }
    return differing;
}

// write and decode are command templates whose placeholders are replaced by Substitute; bitCount
// and compression are the loader's expected tags, and tolerance is the largest allowed channel
// difference.
struct Case {
    const char* name;
    const char* write;   // shell command; OUT is the file it writes
    const char* decode;  // shell command; IN is that file, PPM is the decoded picture
    int formatCode;
    int bitCount;
    int compression;
    int tolerance = 0;
};

// Replaces every occurrence of key. Moving past the inserted value means a value that holds the
// key is not replaced again: with "IN" replaced by "/tmp/IN.img", the search resumes after ".img"
// instead of looping.
std::string Substitute(std::string text, const std::string& key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        text.replace(at, key.size(), value);
        at += value.size();
    }
    return text;
}

// For each case the external tool encodes name.img and an independent decoder writes name.ppm;
// then the loader opens name.img with the case's format code and must match the depth, the
// compression tag and the pixels within tolerance.
void CheckCases(const Case* begin, const Case* end) {
    test::ScratchDir dir;
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const std::string file = dir.file(std::string(c->name) + ".img");
        const std::string ppm = dir.file(std::string(c->name) + ".ppm");
        // rose: is ImageMagick's built-in 70 x 46 photograph.
        ASSERT_EQ(RunShell(Substitute(c->write, "OUT", file)), 0);
        // IN is replaced before PPM, and both paths sit in the same scratch directory.
        ASSERT_EQ(RunShell(Substitute(Substitute(c->decode, "IN", file), "PPM", ppm)), 0);
        test::RgbaImage expected;
        ASSERT_TRUE(test::ReadPpm(ppm, expected));

        CImgFile image;
        ASSERT_EQ(image.Load(file.c_str(), c->formatCode), kOk);
        EXPECT_EQ(image.image.header.biBitCount, c->bitCount);
        EXPECT_EQ(image.image.compression, c->compression);
        EXPECT_EQ(DifferingPixels(image.image, expected, c->tolerance), 0);
    }
}

// -depth 8 makes the PPM hold 8-bit samples, the same precision the loader's pixels are compared
// at.
constexpr const char* kMagickDecode = "convert IN -depth 8 ppm:PPM";
// ppmtoppm turns whichever PNM kind the decoder writes into a pixmap, so ReadPpm always gets one
// form.
constexpr const char* kRasttopnm = "rasttopnm IN | ppmtoppm >PPM";
constexpr const char* kSgitopnm = "sgitopnm IN | ppmtoppm >PPM";

// Files from ImageMagick are expected uncompressed at 1, 8, 24 and 32 bits, and pnmtorast -rle
// files are expected to carry kCompressionRle8; one 24-bit netpbm file is checked against both
// decoders.
TEST(SunRasterFromOtherEncoders, LoadsWithThePixelsTheyDecode) {
    RequireTools();
    const Case cases[] = {
        {"im-1bit", "convert rose: -colors 2 -type palette -depth 1 sun:OUT", kMagickDecode,
         kFormatSunRaster, 1, kCompressionNone},
        {"im-8bit", "convert rose: -colors 200 -type palette sun:OUT", kMagickDecode,
         kFormatSunRaster, 8, kCompressionNone},
        {"im-24bit-rgb", "convert rose: -type truecolor sun:OUT", kMagickDecode, kFormatSunRaster,
         24, kCompressionNone},
        {"im-32bit-rgb", "convert rose: -alpha set sun:OUT", kMagickDecode, kFormatSunRaster, 32,
         kCompressionNone},
        {"netpbm-1bit", "convert rose: pbm:- | pnmtorast -standard >OUT", kRasttopnm,
         kFormatSunRaster, 1, kCompressionNone},
        {"netpbm-1bit-rle", "convert rose: pbm:- | pnmtorast -rle >OUT", kRasttopnm,
         kFormatSunRaster, 1, kCompressionRle8},
        {"netpbm-grey", "convert rose: pgm:- | pnmtorast -standard >OUT", kRasttopnm,
         kFormatSunRaster, 8, kCompressionNone},
        {"netpbm-grey-rle", "convert rose: pgm:- | pnmtorast -rle >OUT", kRasttopnm,
         kFormatSunRaster, 8, kCompressionRle8},
        {"netpbm-8bit-rle", "convert rose: -colors 100 ppm:- | pnmtorast -rle >OUT", kRasttopnm,
         kFormatSunRaster, 8, kCompressionRle8},
        // The standard type stores blue first.
        {"netpbm-24bit", "convert rose: ppm:- | pnmtorast -standard >OUT", kRasttopnm,
         kFormatSunRaster, 24, kCompressionNone},
        {"netpbm-24bit-also-im", "convert rose: ppm:- | pnmtorast -standard >OUT", kMagickDecode,
         kFormatSunRaster, 24, kCompressionNone},
    };
    CheckCases(std::begin(cases), std::end(cases));
}

// The verbatim and ImageMagick "none" files must be tagged kCompressionNone, every RLE file
// kCompressionRle8, and files with alpha load at 32 bits.
TEST(SgiFromOtherEncoders, LoadsWithThePixelsTheyDecode) {
    RequireTools();
    const Case cases[] = {
        {"im-rgb", "convert rose: -compress none sgi:OUT", kMagickDecode, kFormatSgi, 24,
         kCompressionNone},
        {"im-rgb-rle", "convert rose: -compress RLE sgi:OUT", kMagickDecode, kFormatSgi, 24,
         kCompressionRle8},
        {"im-grey", "convert rose: -colorspace gray -compress none sgi:OUT", kMagickDecode,
         kFormatSgi, 8, kCompressionNone},
        {"im-grey-rle", "convert rose: -colorspace gray -compress RLE sgi:OUT", kMagickDecode,
         kFormatSgi, 8, kCompressionRle8},
        {"im-rgba", "convert rose: -alpha set -compress none sgi:OUT", kMagickDecode, kFormatSgi,
         32, kCompressionNone},
        {"im-rgba-rle", "convert rose: -alpha set -compress RLE sgi:OUT", kMagickDecode, kFormatSgi,
         32, kCompressionRle8},
        {"netpbm-rgb", "convert rose: ppm:- | pnmtosgi -verbatim >OUT", kSgitopnm, kFormatSgi, 24,
         kCompressionNone},
        {"netpbm-rgb-rle", "convert rose: ppm:- | pnmtosgi -rle >OUT", kSgitopnm, kFormatSgi, 24,
         kCompressionRle8},
        {"netpbm-grey", "convert rose: pgm:- | pnmtosgi -verbatim >OUT", kSgitopnm, kFormatSgi, 8,
         kCompressionNone},
        {"netpbm-grey-rle", "convert rose: pgm:- | pnmtosgi -rle >OUT", kSgitopnm, kFormatSgi, 8,
         kCompressionRle8},
    };
    CheckCases(std::begin(cases), std::end(cases));
}

TEST(PsdFromImageMagick, LoadsWithThePixelsImageMagickDecodes) {
    RequireTools();
    // The merged picture is ImageMagick's first one.
    constexpr const char* kMerged = "convert 'IN[0]' -depth 8 ppm:PPM";
    // The reduced pixels are made again straight from rose:, with no PSD read, so the palette
    // cases have something to compare with.
    constexpr const char* kSameReduction =
        "convert rose: -colors 50 -type palette -depth 8 ppm:PPM";
    // Uncompressed PSD files are expected to carry kCompressionBitFields; the file with alpha
    // still loads at 24 bits, and the 16-bit grey cases allow 8 because only 5 bits of each level
    // are kept.
    const Case cases[] = {
        {"grey", "convert rose: -type grayscale -compress none psd:OUT", kMerged, kFormatPsd, 8,
         kCompressionBitFields},
        {"grey-rle", "convert rose: -type grayscale -compress RLE psd:OUT", kMerged, kFormatPsd, 8,
         kCompressionRle8},
        // 5 bits of each 16-bit sample are kept.
        {"grey16", "convert rose: -type grayscale -depth 16 -compress none psd:OUT", kMerged,
         kFormatPsd, 16, kCompressionBitFields, 8},
        {"grey16-rle", "convert rose: -type grayscale -depth 16 -compress RLE psd:OUT", kMerged,
         kFormatPsd, 16, kCompressionRle8, 8},
        {"rgb", "convert rose: -compress none psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionBitFields},
        {"rgb-rle", "convert rose: -compress RLE psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionRle8},
        {"rgba-rle", "convert rose: -alpha set -compress RLE psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionRle8},
        // The high byte of each sample is kept; ImageMagick rounds.
        {"rgb16", "convert rose: -depth 16 -compress none psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionBitFields, 1},
        {"rgb16-rle", "convert rose: -depth 16 -compress RLE psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionRle8, 1},
        {"cmyk", "convert rose: -colorspace cmyk -compress none psd:OUT", kMerged, kFormatPsd, 24,
         kCompressionBitFields, 1},
        {"cmyk-rle", "convert rose: -colorspace cmyk -compress RLE psd:OUT", kMerged, kFormatPsd,
         24, kCompressionRle8, 1},
        {"cmyk16", "convert rose: -colorspace cmyk -depth 16 -compress RLE psd:OUT", kMerged,
         kFormatPsd, 24, kCompressionRle8, 2},
        // ImageMagick does not read back its own indexed files: the pixels it
        // wrote (its colour reduction is repeatable) stand in for them; its
        // palette and its PPM round a few levels apart by 1.
        {"indexed", "convert rose: -colors 50 -type palette -compress none psd:OUT", kSameReduction,
         kFormatPsd, 8, kCompressionBitFields, 1},
        {"indexed-rle", "convert rose: -colors 50 -type palette -compress RLE psd:OUT",
         kSameReduction, kFormatPsd, 8, kCompressionRle8, 1},
    };
    CheckCases(std::begin(cases), std::end(cases));
}

// What the savers write, from records of several depths, ImageMagick reads
// back with the same pixels.
TEST(RasterSaversForImageMagick, ReadBackWithTheSamePixels) {
    RequireTools();
    // Both widths are odd, so neither row length in bytes, 111 or 21, is a multiple of 2 or 4.
    test::TestRecord colour(37, 23, 24);
    test::TestRecord grey(21, 9, 8);
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x)
            colour.set(x, y, uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 | uint32_t((x ^ y) * 5));
    }
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 21; ++x)
            grey.set(x, y, uint32_t(x * 12 + y));
    }
    struct Case {
        const char* name;
        // The shared signature of SaveSunRaster and SaveSgi lets one loop drive both savers.
        int (*save)(const char*, const ImageRecord&, const int32_t*);
        const char* extension;
        const ImageRecord* record;
    };
    const Case cases[] = {
        {"ras-24", SaveSunRaster, "ras", &colour.image},
        {"ras-8", SaveSunRaster, "ras", &grey.image},
        {"sgi-24", SaveSgi, "sgi", &colour.image},
        {"sgi-8", SaveSgi, "sgi", &grey.image},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + "." + c.extension);
        const std::string ppm = dir.file(std::string(c.name) + ".ppm");
        // All four options are zero for every saver.
        const int32_t options[4] = {};
        ASSERT_EQ(c.save(file.c_str(), *c.record, options), kOk);
        ASSERT_EQ(RunShell("convert " + file + " -depth 8 ppm:" + ppm), 0);
        test::RgbaImage decoded;
        ASSERT_TRUE(test::ReadPpm(ppm, decoded));
        // The decoded file is compared with the source record itself, at tolerance 0.
        EXPECT_EQ(DifferingPixels(*c.record, decoded, 0), 0);
    }
}

}  // namespace
}  // namespace pelora
