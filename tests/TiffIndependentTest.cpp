// TIFF variants written by libtiff's tiffcp and by ImageMagick from one
// picture load with the pixels those tools decode, page by page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PageCompare.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

// One tool run that produces a TIFF, together with what its load must give. name is also the base
// of the output file in the scratch directory.
struct Variant {
    const char* name;
    // "@colour", "@grey", "@bilevel" and "OUT" stand for the files
    std::vector<std::string> command;
    // The number of pages the loaded image must report; multi-page commands set 3.
    int pages = 1;
    // The largest difference allowed per channel against the reference, passed to SamePixels. The
    // JPEG variants use 3.
    int tolerance = 1;
};

// The source pictures are made once for the whole suite in one shared scratch directory, which
// every variant reads and writes into.
class TiffIndependent : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Owned by the suite: created here and deleted in TearDownTestSuite.
        scratch_ = new test::ScratchDir;
        // 67 x 45: neither a multiple of the 16-pixel tiles nor of 8-pixel bytes.
        ASSERT_EQ(test::RunTool({"convert", "-size", "67x45", "-seed", "5", "plasma:red-blue",
                                 "-depth", "8", "-compress", "None", file("colour")}),
                  0);
        // The order matters: grey is derived from colour and bilevel from grey, so each must exist
        // before the next command runs.
        ASSERT_EQ(test::RunTool({"convert", file("colour"), "-colorspace", "Gray", "-depth", "8",
                                 "-compress", "None", file("grey")}),
                  0);
        ASSERT_EQ(test::RunTool({"convert", "-size", "67x45", "-seed", "5", "plasma:red-blue",
                                 "-depth", "16", "-compress", "None", file("colour16")}),
                  0);
        ASSERT_EQ(test::RunTool({"convert", file("grey"), "-monochrome", "-depth", "1", "-compress",
                                 "None", file("bilevel")}),
                  0);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    // Maps a bare name to name.tif in the suite's directory; it serves the sources, each variant's
    // output and the reference scratch file alike.
    static std::string file(const std::string& name) { return scratch_->file(name + ".tif"); }

    static void check(const Variant& variant) {
        const std::string out = file(variant.name);
        std::vector<std::string> command;
        for (const std::string& arg : variant.command) {
            // "@grey" becomes the grey source's path, "OUT" becomes this variant's own output, and
            // every other argument passes through unchanged.
            command.push_back(arg[0] == '@' ? file(arg.substr(1)) : arg == "OUT" ? out : arg);
        }
        ASSERT_EQ(test::RunTool(command), 0) << variant.name;
        CImgFile image;
        ASSERT_EQ(image.Load(out.c_str()), kOk) << variant.name;
        ASSERT_EQ(image.image.imageCount, variant.pages) << variant.name;
        for (int page = 0; page < variant.pages; ++page) {
            test::RgbaImage reference;
            // Each page's reference is decoded by the tool into the shared rgba.tif, so pages are
            // handled one after another.
            ASSERT_TRUE(test::DecodeTiffReference(out, page, reference, file("rgba")))
                << variant.name;
            EXPECT_TRUE(test::SamePixels(image.image, page, reference, variant.tolerance))
                << variant.name;
        }
    }

    static test::ScratchDir* scratch_;
};
test::ScratchDir* TiffIndependent::scratch_ = nullptr;

TEST_F(TiffIndependent, WrittenByTiffcp) {
    // -c chooses the compression, with ":2" adding the horizontal predictor and "jpeg:r" keeping
    // RGB instead of YCbCr. -r sets rows per strip, -t with -w and -l makes tiles, and -p separate
    // stores each colour in its own plane. Since 67 x 45 divides by none of the tile sizes, the
    // edge tiles are partial. cp-pages joins three inputs into three pages.
    const Variant variants[] = {
        {"cp-lzw", {"tiffcp", "-c", "lzw", "-r", "7", "@colour", "OUT"}},
        {"cp-lzw-predictor", {"tiffcp", "-c", "lzw:2", "@colour", "OUT"}},
        {"cp-deflate", {"tiffcp", "-c", "zip", "@colour", "OUT"}},
        {"cp-deflate-predictor-tiled",
         {"tiffcp", "-c", "zip:2", "-t", "-w", "32", "-l", "16", "@colour", "OUT"}},
        {"cp-packbits", {"tiffcp", "-c", "packbits", "@grey", "OUT"}},
        {"cp-g3", {"tiffcp", "-c", "g3", "@bilevel", "OUT"}},
        {"cp-g4", {"tiffcp", "-c", "g4", "@bilevel", "OUT"}},
        {"cp-jpeg-ycbcr", {"tiffcp", "-c", "jpeg", "-r", "16", "@colour", "OUT"}, 1, 3},
        {"cp-jpeg-rgb", {"tiffcp", "-c", "jpeg:r", "-r", "16", "@colour", "OUT"}, 1, 3},
        {"cp-jpeg-tiled",
         {"tiffcp", "-c", "jpeg", "-t", "-w", "16", "-l", "16", "@colour", "OUT"},
         1,
         3},
        {"cp-tiled", {"tiffcp", "-t", "-w", "16", "-l", "32", "@colour", "OUT"}},
        {"cp-planes", {"tiffcp", "-p", "separate", "-c", "lzw", "-r", "5", "@colour", "OUT"}},
        {"cp-planes-tiled",
         {"tiffcp", "-p", "separate", "-t", "-w", "32", "-l", "16", "@colour", "OUT"}},
        {"cp-bilevel-tiled", {"tiffcp", "-t", "-w", "16", "-l", "16", "@bilevel", "OUT"}},
        {"cp-pages", {"tiffcp", "-c", "lzw", "@colour", "@grey", "@bilevel", "OUT"}, 3},
        {"cp-pages-predictor", {"tiffcp", "-c", "lzw:2", "@colour", "@grey", "@colour", "OUT"}, 3},
    };
    for (const Variant& variant : variants)
        check(variant);
}

TEST_F(TiffIndependent, WrittenByImageMagick) {
    // Each variant converts one of the sources with ImageMagick, covering LZW, Zip, PackBits and
    // JPEG compression, tiles, separate planes, palettes, 2- and 4-bit grey, min-is-white, alpha,
    // fax coding and several pages. The JPEG variant is allowed a difference of 3.
    const Variant variants[] = {
        {"im-lzw", {"convert", "@colour", "-compress", "LZW", "OUT"}},
        {"im-deflate", {"convert", "@colour", "-compress", "Zip", "OUT"}},
        {"im-packbits", {"convert", "@colour", "-compress", "RLE", "OUT"}},
        {"im-jpeg", {"convert", "@colour", "-compress", "JPEG", "OUT"}, 1, 3},
        {"im-tiled", {"convert", "@colour", "-define", "tiff:tile-geometry=16x16", "OUT"}},
        {"im-planes", {"convert", "@colour", "-interlace", "Plane", "OUT"}},
        {"im-palette8", {"convert", "@colour", "-colors", "200", "-type", "Palette", "OUT"}},
        {"im-palette4",
         {"convert", "@colour", "-colors", "16", "-type", "Palette", "-depth", "4", "OUT"}},
        {"im-grey4", {"convert", "@grey", "-depth", "4", "OUT"}},
        {"im-grey2", {"convert", "@grey", "-depth", "2", "OUT"}},
        {"im-grey2-tiled",
         {"convert", "@grey", "-depth", "2", "-define", "tiff:tile-geometry=16x16", "OUT"}},
        {"im-min-is-white",
         {"convert", "@grey", "-define", "quantum:polarity=min-is-white", "OUT"}},
        {"im-min-is-white4",
         {"convert", "@grey", "-depth", "4", "-define", "quantum:polarity=min-is-white", "OUT"}},
        {"im-alpha",
         {"convert", "@colour", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%",
          "+channel", "-compress", "LZW", "OUT"}},
        {"im-alpha-predictor",
         {"convert", "@colour", "(", "@grey", ")", "-compose", "CopyOpacity", "-composite",
          "-compress", "LZW", "-define", "tiff:predictor=2", "OUT"}},
        {"im-g3", {"convert", "@bilevel", "-compress", "Fax", "OUT"}},
        {"im-g4", {"convert", "@bilevel", "-compress", "Group4", "OUT"}},
        {"im-pages", {"convert", "@colour", "@grey", "@bilevel", "-compress", "LZW", "OUT"}, 3},
    };
    for (const Variant& variant : variants)
        check(variant);
}

// 16-bit samples, reduced to 8 bits on loading, against ImageMagick's own reduction.
TEST_F(TiffIndependent, SixteenBitVariants) {
    // Each variant starts from the 16-bit colour source and covers plain, predicted, grey, alpha,
    // big-endian and tiled planar layouts. The loader's reduction to 8 bits must match
    // ImageMagick's decode within one level.
    const Variant variants[] = {
        {"16-rgb", {"convert", "@colour16", "-depth", "16", "OUT"}},
        {"16-lzw-predictor",
         {"convert", "@colour16", "-depth", "16", "-compress", "LZW", "-define", "tiff:predictor=2",
          "OUT"}},
        {"16-grey-deflate",
         {"convert", "@colour16", "-colorspace", "Gray", "-depth", "16", "-compress", "Zip",
          "OUT"}},
        {"16-alpha",
         {"convert", "@colour16", "-alpha", "set", "-channel", "A", "-evaluate", "set", "30%",
          "+channel", "-depth", "16", "-compress", "LZW", "OUT"}},
        {"16-big-endian", {"convert", "@colour16", "-depth", "16", "-endian", "MSB", "OUT"}},
        {"16-planes-tiled-predictor",
         {"convert", "@colour16", "-depth", "16", "-interlace", "Plane", "-define",
          "tiff:tile-geometry=32x16", "-compress", "LZW", "-define", "tiff:predictor=2", "OUT"}},
    };
    for (const Variant& variant : variants)
        check(variant);
}

}  // namespace
}  // namespace pelora
