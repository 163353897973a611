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
    {"53alphas.psd", kWrongFormat},  // 57 channels
    {"nc-gray16.rgb", kWrongFormat},  // two bytes per channel
    {"nc-graya16.rgb", kWrongFormat},
    {"nc-rgb16.rgb", kWrongFormat},
    {"nc-rgba16.rgb", kWrongFormat},
    {"rle-gray16.rgb", kWrongFormat},
    {"rle-graya16.rgb", kWrongFormat},
    {"rle-rgb16.rgb", kWrongFormat},
    {"rle-rgba16.rgb", kWrongFormat},
    {"nc-graya8.rgb", kWrongFormat},  // two channels
    {"rle-graya8.rgb", kWrongFormat},
    {"spiral.bw", kWrongFormat},  // two bytes per channel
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
        for (const fs::path& file : test::FilesUnder(test::CorpusPath(folder.path), folder.extensions)) {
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

}  // namespace
}  // namespace pelora
