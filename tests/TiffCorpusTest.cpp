// The public TIFF test files: what loads matches ImageMagick's decode page by
// page, the variants the codec supports do load, and broken files fail cleanly.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <map>
#include <set>
#include <string>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PageCompare.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

// Every .tif and .tiff file under these folders must either appear in kRefused or load and match
// the reference. Names are compared relative to the corpus root, as in kRefused.
const std::vector<std::string> kValidFolders = {"image-rs-image-tiff/images",
                                                "image-rs-image-tiff/libtiffpic",
                                                "image-rs-image/images/tiff", "pillow/tiff"};

// Files of those folders that the loader refuses, with the code each gets;
// every other file must load and match the reference page by page.
const std::map<std::string, int> kRefused = {
    // more than 8 bits per sample, other than unsigned 16-bit grey and RGB
    {"image-rs-image-tiff/images/12bit.cropped.rgb.tiff", kDamaged},
    {"image-rs-image-tiff/images/12bit.cropped.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-1c-32b.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-1c-64b.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-3c-32b.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-3c-64b.tiff", kDamaged},
    {"image-rs-image-tiff/images/hpredict-1c-12b.tiff", kDamaged},
    {"image-rs-image-tiff/images/miniswhite-1c-12b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-10b-6d739fa2.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-10b-hpredict-6d739fa2.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-10b-miniswhite-6d739fa2.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-12b-47c39b31.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-12b-hpredict-47c39b31.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-12b-miniswhite-47c39b31.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-14b-e883657f.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-14b-hpredict-e883657f.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-14b-miniswhite-e883657f.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-24b-072a9dc9.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-24b-hpredict-072a9dc9.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-24b-miniswhite-072a9dc9.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-10b-contig-d08d5dc0.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-10b-planar-c82e8ab6.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-12b-contig-e6f40b4a.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-12b-planar-e29e8e25.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-14b-contig-f4dcc6cc.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-14b-planar-4dde706b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-24b-contig-27b9f8ce.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-24b-planar-6296c0c9.tiff", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-10.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-12.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-14.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-24.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-32.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-10.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-12.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-14.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-24.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-32.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-10.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-12.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-14.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-24.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-32.tif", kDamaged},
    {"pillow/tiff/12bit.cropped.tif", kDamaged},
    {"pillow/tiff/hopper_unknown_pixel_mode.tif", kDamaged},
    // CMYK (separated)
    {"image-rs-image-tiff/images/cmyk-3c-16b.tiff", kDamaged},
    {"image-rs-image-tiff/images/cmyk-4c-8b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-4c-16b-cmyk-c6e52592.tiff", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-separated-contig-16.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-separated-planar-08.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-separated-planar-16.tif", kDamaged},
    {"pillow/tiff/tiff_strip_cmyk_16l_jpeg.tif", kDamaged},
    // floating-point samples
    {"image-rs-image-tiff/images/cmyk-3c-32b-float.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-1c-32b-float.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-1c-64b-float.tiff", kDamaged},
    {"image-rs-image-tiff/images/gradient-3c-32b-float.tiff", kDamaged},
    {"image-rs-image-tiff/images/predictor-3-gray-f32.tif", kDamaged},
    {"image-rs-image-tiff/images/predictor-3-rgb-f32.tif", kDamaged},
    {"image-rs-image-tiff/images/random-fp16-pred2.tiff", kDamaged},
    {"image-rs-image-tiff/images/random-fp16-pred3.tiff", kDamaged},
    {"image-rs-image-tiff/images/random-fp16.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-32f-390fe673.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-32f-deflate-fpredict-390fe673.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-64f-afa8560e.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-64f-deflate-fpredict-afa8560e.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-32f-9a471c2b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-64f-9fff098a.tiff", kDamaged},
    {"image-rs-image-tiff/images/single-black-fp16.tiff", kDamaged},
    {"image-rs-image-tiff/images/white-fp16-pred2.tiff", kDamaged},
    {"image-rs-image-tiff/images/white-fp16-pred3.tiff", kDamaged},
    {"image-rs-image-tiff/images/white-fp16.tiff", kDamaged},
    {"image-rs-image-tiff/libtiffpic/caspian.tif", kDamaged},
    {"image-rs-image/images/tiff/testsuite/rgb32f_bw.tiff", kDamaged},
    {"image-rs-image/images/tiff/testsuite/rgb32f_color.tiff", kDamaged},
    {"pillow/tiff/10ct_32bit_128.tiff", kDamaged},
    // extra samples that are not one alpha sample
    {"image-rs-image-tiff/images/extra_bits_gray_8b.tiff", kDamaged},
    {"image-rs-image-tiff/images/minisblack-2c-8b-alpha.tiff", kDamaged},
    {"pillow/tiff/libtiff_segfault.tif", kDamaged},
    {"pillow/tiff/rdf.tif", kDamaged},
    // signed samples
    {"image-rs-image-tiff/images/int16.tif", kDamaged},
    {"image-rs-image-tiff/images/int16_rgb.tif", kDamaged},
    {"image-rs-image-tiff/images/int16_zstd.tif", kDamaged},
    {"image-rs-image-tiff/images/minisblack-1c-i16b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-i16-63af2488.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-i32-99fddec2.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-i16-f7fcf423.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-i8-d7550ce4.tiff", kDamaged},
    {"pillow/tiff/16_bit_binary_pgm.tiff", kDamaged},
    {"pillow/tiff/16bit.s.tif", kDamaged},
    {"pillow/tiff/separate_planar_extra_samples.tiff", kDamaged},
    // LogL and LogLuv
    {"image-rs-image-tiff/images/logluv-3c-16b.tiff", kDamaged},
    {"image-rs-image-tiff/libtiffpic/off_l16.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/off_luv32.tif", kDamaged},
    // 3, 5, 6 or 7 bits per sample
    {"image-rs-image-tiff/images/minisblack-1c-3b.tiff", kDamaged},
    {"image-rs-image-tiff/images/minisblack-1c-5b.tiff", kDamaged},
    {"image-rs-image-tiff/images/minisblack-1c-7b.tiff", kDamaged},
    {"image-rs-image-tiff/images/miniswhite-1c-3b.tiff", kDamaged},
    {"image-rs-image-tiff/images/miniswhite-1c-6b.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-3b-ef237c07.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-3b-miniswhite-ef237c07.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-5b-73098d17.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-5b-miniswhite-73098d17.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-6b-miniswhite-79cafbb6.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-7b-9c61ba70.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-1c-7b-miniswhite-9c61ba70.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-5b-contig-09f197f4.tiff", kDamaged},
    {"image-rs-image-tiff/images/seq/seq-3c-7b-contig-2e4f43c5.tiff", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-minisblack-06.tif", kDamaged},
    // RGB at 2 or 4 bits per sample
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-02.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-contig-04.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-02.tif", kDamaged},
    {"image-rs-image-tiff/libtiffpic/depth/flower-rgb-planar-04.tif", kDamaged},
    // YCbCr that is not JPEG-compressed
    {"image-rs-image/images/tiff/testsuite/ycbcr_lzw_broken.tif", kDamaged},
    {"pillow/tiff/crash-2020-10-test.tif", kDamaged},
    {"pillow/tiff/crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif", kDamaged},
    // CIE L*a*b*
    {"pillow/tiff/hopper.Lab.tif", kDamaged},
    {"pillow/tiff/lab-green.tif", kDamaged},
    {"pillow/tiff/lab-red.tif", kDamaged},
    {"pillow/tiff/lab.tif", kDamaged},
    // strips libtiff cannot decode: a ThunderScan strip short of data, damaged JPEG strips
    {"image-rs-image-tiff/libtiffpic/text.tif", kFileError},
    {"pillow/tiff/crash-0c7e0e8e11ce787078f00b5b0ca409a167f070e0.tif", kFileError},
    {"pillow/tiff/crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif", kFileError},
    {"pillow/tiff/crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif", kFileError},
    {"pillow/tiff/crash-1185209cf7655b5aed8ae5e77784dfdd18ab59e9.tif", kFileError},
    {"pillow/tiff/crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif", kFileError},
    {"pillow/tiff/crash-4f085cc12ece8cde18758d42608bed6a2a2cfb1c.tif", kFileError},
    {"pillow/tiff/crash-86214e58da443d2b80820cff9677a38a33dcbbca.tif", kFileError},
    {"pillow/tiff/crash-f46f5b2f43c370fe65706c11449f567ecc345e74.tif", kFileError},
    // directories libtiff refuses to open
    {"pillow/tiff/oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", kFileError},
    {"pillow/tiff/seek_too_large.tif", kFileError},
};

// Files that every reference decoder reports as broken while they read them
// (here: RowsPerStrip 2^31 + 1 beside 13 strips per plane), so there is no
// reference picture; they only have to load.
const std::set<std::string> kNoReference = {"tiff_overflow_rows_per_strip.tif"};

// The record's compression codes 20 and 21 select the looser tolerance used for lossy JPEG data.
bool IsJpegCompressed(const ImageRecord& image) {
    return image.compression == 20 || image.compression == 21;
}

// For each corpus file, a file in kRefused must return its listed code with no pixels, and it is
// counted. Any other file must load, and the ASSERT stops the whole test at the first file that
// does not. Every page that has the top-left orientation is then compared with ImageMagick's
// decode, within one level per channel, or three for JPEG.
TEST(TiffCorpus, EveryFileLoadsAndMatchesImageMagickOrGivesItsCode) {
    const test::ScratchDir scratch;
    int loaded = 0;
    size_t refused = 0;
    for (const std::string& folder : kValidFolders) {
        for (const auto& file : test::FilesUnder(test::CorpusPath(folder), {".tif", ".tiff"})) {
            const std::string name = file.lexically_relative(test::CorpusPath("")).string();
            SCOPED_TRACE(name);
            CImgFile image;
            const int result = image.Load(file.c_str());
            // The if-initialiser keeps the lookup result scoped to this branch.
            if (const auto found = kRefused.find(name); found != kRefused.end()) {
                EXPECT_EQ(result, found->second);
                EXPECT_EQ(image.image.bits, nullptr);
                ++refused;
                continue;
            }
            ASSERT_EQ(result, kOk);
            ++loaded;
            // kNoReference is matched by file name alone, wherever the file lies in the folders.
            if (kNoReference.count(file.filename().string()) != 0) continue;
            const int tolerance = IsJpegCompressed(image.image) ? 3 : 1;
            for (int page = 0; page < image.image.imageCount; ++page) {
                // Only the vertical half of an orientation is applied.
                if (test::TiffPageTag(file, page, TIFFTAG_ORIENTATION) != ORIENTATION_TOPLEFT)
                    continue;
                test::RgbaImage reference;
                const bool decoded =
                    test::DecodeTiffReference(file, page, reference, scratch.file("rgba.tif"));
                EXPECT_TRUE(decoded) << "page " << page;
                if (!decoded) continue;
                EXPECT_TRUE(test::SamePixels(image.image, page, reference, tolerance))
                    << "page " << page;
            }
        }
    }
    // Each refused file is counted once and the map's keys are unique. So this equality holds only
    // if every entry in the table names a file that exists in the corpus, and a renamed or missing
    // file fails here.
    EXPECT_EQ(refused, kRefused.size()) << "every file of the table is in the corpus";
    // Adds the number of files that loaded to the test's XML report.
    RecordProperty("loaded", loaded);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Broken files from fuzzing other decoders (most without an extension, so
// loaded with the TIFF code) and files the suites mark as bad.
TEST(TiffCorpus, BrokenFilesFailCleanly) {
    // A file either loads completely or fails without a pixel buffer; a partly loaded image in
    // either outcome fails the check.
    int count = 0;
    for (const auto& file :
         test::FilesUnder(test::CorpusPath("image-rs-image-tiff/fuzz_images"), {})) {
        CImgFile image;
        // The 6 passed to Load is kept as it stands; any result code is accepted as long as the
        // image is left consistent.
        const int result = image.Load(file.c_str(), 6);
        EXPECT_TRUE(result == kOk ? image.image.state == Complete : image.image.bits == nullptr)
            << file;
        ++count;
    }
    // Guards against a missing or empty folder, where the loop would pass without checking
    // anything.
    EXPECT_GT(count, 100);
    // These three files must not load, whatever code they give, and must leave no pixels.
    for (const char* bad :
         {"image-rs-image/bad/tiff/TODO hpredict_cmyk.tiff", "gdk-pixbuf/fail/bug780269.tif",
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
    // Each page must be exactly the listed size and colour in every pixel.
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
        // ASSERT inside the loop stops at the first wrong pixel instead of reporting hundreds.
        for (uint32_t pixel : rgba.pixels)
            ASSERT_EQ(pixel, pages[page].colour) << page;
    }
}

}  // namespace
}  // namespace pelora
