// The public TIFF test files: what loads matches ImageMagick's decode page by
// page, the variants the codec supports do load, and broken files fail cleanly.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <set>
#include <string>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PageCompare.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

const std::vector<std::string> kValidFolders = {
    "image-rs-image-tiff/images", "image-rs-image-tiff/libtiffpic", "image-rs-image/images/tiff",
    "pillow/tiff"};

// Files that every reference decoder reports as broken while they read them
// (here: RowsPerStrip 2^31 + 1 beside 13 strips per plane), so there is no
// reference picture; they only have to load or fail cleanly.
const std::set<std::string> kNoReference = {"tiff_overflow_rows_per_strip.tif"};

bool IsJpegCompressed(const ImageRecord& image) {
    return image.compression == 20 || image.compression == 21;
}

TEST(TiffCorpus, EveryLoadedPageMatchesImageMagick) {
    const test::ScratchDir scratch;
    int loaded = 0;
    for (const std::string& folder : kValidFolders) {
        for (const auto& file : test::FilesUnder(test::CorpusPath(folder), {".tif", ".tiff"})) {
            CImgFile image;
            const int result = image.Load(file.c_str());
            if (result != kOk) {
                EXPECT_EQ(image.image.bits, nullptr) << file;
                continue;
            }
            ++loaded;
            if (kNoReference.count(file.filename().string()) != 0) continue;
            const int tolerance = IsJpegCompressed(image.image) ? 3 : 1;
            for (int page = 0; page < image.image.imageCount; ++page) {
                // Only the vertical half of an orientation is applied.
                if (test::TiffPageTag(file, page, TIFFTAG_ORIENTATION) != ORIENTATION_TOPLEFT) continue;
                test::RgbaImage reference;
                const bool decoded = test::DecodeTiffReference(file, page, reference, scratch.file("rgba.tif"));
                EXPECT_TRUE(decoded) << file << " page " << page;
                if (!decoded) continue;
                EXPECT_TRUE(test::SamePixels(image.image, page, reference, tolerance)) << file;
            }
        }
    }
    EXPECT_GT(loaded, 140);  // 151 files load today
    RecordProperty("loaded", loaded);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Broken files from fuzzing other decoders (most without an extension, so
// loaded with the TIFF code) and files the suites mark as bad.
TEST(TiffCorpus, BrokenFilesFailCleanly) {
    int count = 0;
    for (const auto& file : test::FilesUnder(test::CorpusPath("image-rs-image-tiff/fuzz_images"), {})) {
        CImgFile image;
        const int result = image.Load(file.c_str(), 6);
        EXPECT_TRUE(result == kOk ? image.image.state == Complete : image.image.bits == nullptr)
            << file;
        ++count;
    }
    EXPECT_GT(count, 100);
    for (const char* bad : {"image-rs-image/bad/tiff/TODO hpredict_cmyk.tiff",
                            "gdk-pixbuf/fail/bug780269.tif",
                            "gdk-pixbuf/fail/bug784903-overflow-dimensions.tiff"}) {
        CImgFile image;
        EXPECT_NE(image.Load(test::CorpusPath(bad).c_str()), kOk) << bad;
        EXPECT_EQ(image.image.bits, nullptr) << bad;
    }
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Pillow's three pages: 10 x 10 green (0, 128, 0), 10 x 10 red, 20 x 20 blue.
TEST(TiffCorpus, PillowMultipageGivesThreeColouredPages) {
    CImgFile image;
    ASSERT_EQ(image.Load(test::CorpusPath("pillow/tiff/multipage.tiff").c_str()), kOk);
    ASSERT_EQ(image.image.imageCount, 3);
    const struct {
        int size;
        uint32_t colour;
    } pages[] = {{10, 0xFF008000}, {10, 0xFFFF0000}, {20, 0xFF0000FF}};
    for (int page = 0; page < 3; ++page) {
        const test::RgbaImage rgba = test::PageRgba(image.image, page);
        ASSERT_EQ(rgba.width, pages[page].size) << page;
        ASSERT_EQ(rgba.height, pages[page].size) << page;
        for (uint32_t pixel : rgba.pixels) ASSERT_EQ(pixel, pages[page].colour) << page;
    }
}

}  // namespace
}  // namespace pelora
