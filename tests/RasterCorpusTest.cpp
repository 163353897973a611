// The Sun raster, Photoshop and SGI loaders against the public files: every
// file that comes with a reference rendering must match it; files the loaders
// do not take, and the broken ones, give their result code cleanly.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/PpmReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Colours where the reference is opaque (the records keep alpha apart, or not at all).
testing::AssertionResult SameColours(const ImageRecord& image, const test::RgbaImage& reference,
                                     int tolerance) {
    if (image.header.biWidth != reference.width || image.header.biHeight != reference.height) {
        return testing::AssertionFailure()
               << "size " << image.header.biWidth << "x" << image.header.biHeight << ", reference "
               << reference.width << "x" << reference.height;
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            if (reference.at(x, y) >> 24 != 0xFF) continue;
            const uint32_t got = test::PixelAt(image, x, y) & 0xFFFFFF;
            const uint32_t want = reference.at(x, y) & 0xFFFFFF;
            if (test::ChannelDistance(got, want) > tolerance && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: %06X, reference %06X", x, y, got,
                              want);
                first = text;
            }
        }
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ; " << first;
}

struct Folder {
    const char* path;
    int formatCode;
    std::vector<std::string> extensions;
};

const Folder kReferenceFolders[] = {
    {"kde-kimageformats/read/ras", kFormatSunRaster, {".ras"}},
    {"kde-kimageformats/read/psd", kFormatPsd, {".psd"}},
    {"kde-kimageformats/read/rgb", kFormatSgi, {".rgb"}},
    {"image-rs-image-extras/sgi", kFormatSgi, {".rgb", ".rgba", ".bw"}},
    {"pillow/sgi", kFormatSgi, {".sgi"}},
    {"pillow/sunraster", kFormatSunRaster, {".im1"}},
};

// Files with a reference that the loaders refuse, and why.
const std::map<std::string, int> kRefusedWithReference = {
    {"53alphas.psd", kWrongFormat},   // 57 channels
    {"nc-gray16.rgb", kWrongFormat},  // two bytes per channel
    {"nc-graya16.rgb", kWrongFormat},  {"nc-rgb16.rgb", kWrongFormat},
    {"nc-rgba16.rgb", kWrongFormat},   {"rle-gray16.rgb", kWrongFormat},
    {"rle-graya16.rgb", kWrongFormat}, {"rle-rgb16.rgb", kWrongFormat},
    {"rle-rgba16.rgb", kWrongFormat},  {"nc-graya8.rgb", kWrongFormat},  // two channels
    {"rle-graya8.rgb", kWrongFormat},  {"spiral.bw", kWrongFormat},      // two bytes per channel
};

// Files whose reference is drawn by rules of its own: they load, and are
// compared elsewhere with what ImageMagick decodes where it reads them.
const std::map<std::string, const char*> kOwnRendering = {
    // The reference applies the embedded colour profile to 16-bit samples.
    {"rgb16-raw-affinityphoto-1.8.5.psd", "colour-managed reference"},
    {"argb16-raw-affinityphoto-1.8.5.psd", "colour-managed reference"},
    // Multichannel shows channel 1 as red and channel 2 as green; the
    // reference shows the channels as inks.
    {"mch1-8bits.psd", "channels as inks"},
    {"mch2-8bits.psd", "channels as inks"},
};

TEST(RasterCorpus, FilesWithAReferenceMatchIt) {
    int compared = 0;
    for (const Folder& folder : kReferenceFolders) {
        for (const fs::path& file :
             test::FilesUnder(test::CorpusPath(folder.path), folder.extensions)) {
            fs::path png = file;
            png.replace_extension(".png");
            if (!fs::exists(png)) png = fs::path(file.string() + ".png");
            if (!fs::exists(png)) continue;
            const std::string name = file.filename().string();
            SCOPED_TRACE(name);
            CImgFile image;
            const int result = image.Load(file.c_str(), folder.formatCode);
            const auto refused = kRefusedWithReference.find(name);
            if (refused != kRefusedWithReference.end()) {
                EXPECT_EQ(result, refused->second);
                EXPECT_EQ(image.image.bits, nullptr);
                continue;
            }
            ASSERT_EQ(result, kOk);
            ASSERT_EQ(image.image.state, Complete);
            if (kOwnRendering.count(name)) continue;
            test::RgbaImage reference;
            ASSERT_TRUE(test::ReadPng(png.string(), reference));
            EXPECT_TRUE(SameColours(image.image, reference, 0));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 30);
}

// Pillow's hopper photograph against its renderings (the Sun raster file was
// made from a JPEG: the PNG shows it). Pillow's hopper.psd is only similar to
// them; the Photoshop files are compared with ImageMagick's decoding instead.
TEST(RasterCorpus, HopperMatchesItsReference) {
    struct Case {
        const char* file;
        int formatCode;
        bool fromJpeg;
    };
    const Case cases[] = {
        {"pillow/sunraster/hopper.ras", kFormatSunRaster, true},
        {"pillow/sgi/hopper.sgi", kFormatSgi, false},
        {"pillow/sgi/hopper.rgb", kFormatSgi, false},
    };
    test::RgbaImage lossless;
    test::RgbaImage fromJpeg;
    ASSERT_TRUE(test::ReadPpm(test::CorpusPath("pillow/pnm/hopper.ppm").string(), lossless));
    ASSERT_TRUE(test::ReadPng(test::CorpusPath("pillow/reference/hopper.png").string(), fromJpeg));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CImgFile image;
        ASSERT_EQ(image.Load(test::CorpusPath(c.file).c_str(), c.formatCode), kOk);
        EXPECT_TRUE(SameColours(image.image, c.fromJpeg ? fromJpeg : lossless, 0));
    }
}

// Damaged, truncated and hostile files: a result code, or a complete picture,
// and never pixels left behind by a failure (the sanitizer build runs this).
TEST(RasterCorpus, BrokenFilesFailCleanly) {
    struct Case {
        const char* file;
        int formatCode;
        int result;
    };
    const Case cases[] = {
        {"pillow/sgi/crash-465703f71a0f0094873a3e0e82c9f798161171b8.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-64834657ee604b8797bf99eac6a194c124a9a8ba.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-6b7f2244da6d0ae297ee0754a424213444e92778.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-754d9c7ec485ffb76a90eeaab191ef69a2a3a3cd.sgi", kFormatSgi, kDamaged},
        {"pillow/sgi/crash-abcf1c97b8fe42a6c68f1fb0b978530c98d57ced.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-b82e64d4f3f76d7465b6af535283029eda211259.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-c1b2595b8b0b92cc5f38b6635e98e3a119ade807.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/crash-db8bfa78b19721225425530c5946217720d7df4e.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/ossfuzz-5730089102868480.sgi", kFormatSgi, kWrongFormat},
        {"pillow/sgi/sgi_overrun.bin", kFormatSgi, -1},
        {"pillow/sgi/sgi_overrun_expandrow.bin", kFormatSgi, -1},
        {"pillow/sgi/sgi_overrun_expandrow2.bin", kFormatSgi, -1},
        {"pillow/sgi/sgi_overrun_expandrowF04.bin", kFormatSgi, -1},
        {"pillow/psd/psd-oob-write.psd", kFormatPsd, -1},
        {"pillow/psd/psd-oob-write-x.psd", kFormatPsd, -1},
        {"pillow/psd/psd-oob-write-y.psd", kFormatPsd, -1},
        {"pillow/psd/psd-oob-write-overflow.psd", kFormatPsd, -1},
        {"pillow/psd/combined_larger_than_size.psd", kFormatPsd, kFileError},
        {"pillow/psd/negative_layer_count.psd", kFormatPsd, -1},
        {"twelvemonkeys/psd/broken-psd/short-packbits.psd", kFormatPsd, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CImgFile image;
        const int result = image.Load(test::CorpusPath(c.file).c_str(), c.formatCode);
        if (c.result >= 0) {
            EXPECT_EQ(result, c.result);
        }
        if (result == kOk) {
            EXPECT_EQ(image.image.state, Complete);
        } else {
            EXPECT_EQ(image.image.bits, nullptr);
        }
    }
}

}  // namespace
}  // namespace pelora
