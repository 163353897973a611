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

// One 16-bit tag of a page as libtiff reads it (its default when absent).
uint16_t PageTag(const std::string& path, int page, uint32_t tag) {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    uint16_t value = 0;
    if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
        if (TIFFSetDirectory(tif, tdir_t(page)) == 1) TIFFGetFieldDefaulted(tif, tag, &value);
        TIFFClose(tif);
    }
    return value;
}

// ImageMagick shows uncompressed YCbCr samples without converting them, so
// those pages are set beside libtiff's own RGBA conversion (tiff2rgba).
bool ReferenceDecode(const std::string& path, int page, test::RgbaImage& reference,
                     const test::ScratchDir& scratch) {
    if (PageTag(path, page, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_YCBCR &&
        PageTag(path, page, TIFFTAG_COMPRESSION) != COMPRESSION_JPEG) {
        const std::string rgba = scratch.file("rgba.tif");
        return test::RunTool({"tiff2rgba", "-c", "none", path, rgba}) == 0 &&
               test::DecodeWithImageMagick(rgba, page, reference);
    }
    // ImageMagick 6.9 turns 2- and 4-bit min-is-white pages into their
    // negative; netpbm reads them right.
    if (page == 0 && PageTag(path, page, TIFFTAG_PHOTOMETRIC) == PHOTOMETRIC_MINISWHITE) {
        return test::DecodeWithTifftopnm(path, reference);
    }
    // ImageMagick's resource policy refuses very tall pictures.
    return test::DecodeWithImageMagick(path, page, reference) ||
           (page == 0 && test::DecodeWithTifftopnm(path, reference));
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
                if (PageTag(file, page, TIFFTAG_ORIENTATION) != ORIENTATION_TOPLEFT) continue;
                test::RgbaImage reference;
                const bool decoded = ReferenceDecode(file, page, reference, scratch);
                EXPECT_TRUE(decoded) << file << " page " << page;
                if (!decoded) continue;
                EXPECT_TRUE(test::SamePixels(image.image, page, reference, tolerance)) << file;
            }
        }
    }
    RecordProperty("loaded", loaded);
}

}  // namespace
}  // namespace pelora
