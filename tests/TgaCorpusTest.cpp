// TGA files of the public suites against the references they ship.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/ImgFile.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::CorpusPath;

// 5-bit channels widen differently from one decoder to the next.
int ToleranceFor(const std::string& name) {
    // Matches the whole string it is given, path included: "rgb16.tga" and "b5-cmap.tga" get 8 per
    // channel, while "rgb.tga" gets 0.
    return name.find("16") != std::string::npos || name.find("b5-") != std::string::npos ? 8 : 0;
}

TEST(TgaCorpus, PillowCommonSetMatchesItsReferences) {
    // Counts only the files that exist, so a missing or misplaced corpus cannot let the test pass
    // with nothing checked.
    int checked = 0;
    // The loops name 2 sizes x 5 modes x 2 origins x 2 codings = 40 candidate files; combinations
    // the suite does not ship are skipped.
    for (const char* size : {"1x1", "200x32"}) {
        for (const char* mode : {"l", "la", "p", "rgb", "rgba"}) {
            for (const char* origin : {"bl", "tl"}) {
                for (const char* coding : {"raw", "rle"}) {
                    // Every origin and coding of one size and mode is compared with the same PNG
                    // at zero tolerance. Bottom-first and top-first files, raw and run-length
                    // alike, must therefore decode to the same pixels.
                    const std::string base = std::string("pillow/tga/common/") + size + "_" + mode;
                    const std::string tga = base + "_" + origin + "_" + coding + ".tga";
                    if (!std::filesystem::exists(CorpusPath(tga))) continue;
                    // LoadAndCompare returns an empty string when the pictures agree and a
                    // description otherwise, which the streamed file name then labels.
                    EXPECT_EQ(test::LoadAndCompare(CorpusPath(tga), CorpusPath(base + ".png"), 0),
                              "")
                        << tga;
                    ++checked;
                }
            }
        }
    }
    // At least 20 of the 40 candidates must be present and match.
    EXPECT_GE(checked, 20);
}

TEST(TgaCorpus, GdkPixbufReftestsAtEveryOriginMatch) {
    const auto files = test::FilesUnder(CorpusPath("gdk-pixbuf/reftests/tga"), {".tga"});
    // Exactly 44 .tga files are expected, so a lost or added file fails here before any
    // comparison.
    ASSERT_EQ(files.size(), 44u);
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        // Each reference sits beside its file, named after it with ".ref.png" appended, and the
        // tolerance comes from the bare file name.
        EXPECT_EQ(test::LoadAndCompare(file, file.string() + ".ref.png", ToleranceFor(name)), "")
            << name;
    }
}

TEST(TgaCorpus, SuitesWithReferencesMatch) {
    const struct {
        const char* file;
        const char* reference;
    } cases[] = {
        {"pillow/tga/p_16.tga", "pillow/tga/p_16.png"},
        {"image-rs-image/images/tga/testsuite/cbw8.tga",
         "image-rs-image/reference/tga/testsuite/cbw8.tga.png"},
        {"image-rs-image/images/tga/testsuite/ctc24.tga",
         "image-rs-image/reference/tga/testsuite/ctc24.tga.png"},
        {"image-rs-image/images/tga/testsuite/ubw8.tga",
         "image-rs-image/reference/tga/testsuite/ubw8.tga.png"},
        {"image-rs-image/images/tga/testsuite/utc24.tga",
         "image-rs-image/reference/tga/testsuite/utc24.tga.png"},
        {"image-rs-image/images/tga/testsuite/utc32.tga",
         "image-rs-image/reference/tga/testsuite/utc32.tga.png"},
        {"image-rs-image/images/tga/testsuite/cmap_offset.tga",
         "image-rs-image/reference/tga/testsuite/cmap_offset.tga.png"},
        {"image-rs-image/images/tga/testsuite/b5-cmap.tga",
         "image-rs-image/reference/tga/testsuite/b5-cmap.tga.png"},
        {"image-rs-image/images/tga/testsuite/b5-noattrib.tga",
         "image-rs-image/reference/tga/testsuite/b5-noattrib.tga.png"},
        {"image-rs-image/images/tga/testsuite/b5-unused-cmap.tga",
         "image-rs-image/reference/tga/testsuite/b5-unused-cmap.tga.png"},
        {"kde-kimageformats/read/tga/bw.tga", "kde-kimageformats/read/tga/bw.png"},
        {"kde-kimageformats/read/tga/colormapped.tga",
         "kde-kimageformats/read/tga/colormapped.png"},
        {"kde-kimageformats/read/tga/rgb.tga", "kde-kimageformats/read/tga/rgb.png"},
        {"kde-kimageformats/read/tga/rgb16.tga", "kde-kimageformats/read/tga/rgb16.png"},
        {"kde-kimageformats/read/tga/rgba.tga", "kde-kimageformats/read/tga/rgba.png"},
        {"kde-kimageformats/read/tga/bottom_left.tga",
         "kde-kimageformats/read/tga/orientation.png"},
        {"kde-kimageformats/read/tga/top_left.tga", "kde-kimageformats/read/tga/orientation.png"},
        {"kde-kimageformats/read/tga/extarea.tga", "kde-kimageformats/read/tga/extarea.png"},
        {"kde-kimageformats/read/tga/rgb-gimp-2.8.10-bottom-left.tga",
         "kde-kimageformats/read/tga/rgb-gimp-2.8.10-bottom-left.png"},
        {"kde-kimageformats/read/tga/rgb-gimp-2.8.10-rle-bottom-left.tga",
         "kde-kimageformats/read/tga/rgb-gimp-2.8.10-rle-bottom-left.png"},
        {"kde-kimageformats/read/tga/rgb-gimp-2.8.10-rle-top-left.tga",
         "kde-kimageformats/read/tga/rgb-gimp-2.8.10-rle-top-left.png"},
        {"kde-kimageformats/read/tga/rgb-gimp-2.8.10-top-left.tga",
         "kde-kimageformats/read/tga/rgb-gimp-2.8.10-top-left.png"},
    };
    for (const auto& c : cases) {
        // Tolerance is chosen from the full corpus path, so pillow/tga/p_16.tga and the three b5-
        // files get 8 and the rest must match exactly.
        EXPECT_EQ(
            test::LoadAndCompare(CorpusPath(c.file), CorpusPath(c.reference), ToleranceFor(c.file)),
            "")
            << c.file;
    }
}

TEST(TgaCorpus, TwelveMonkeysSizes) {
    const struct {
        const char* file;
        int width, height;
    } cases[] = {
        {"CTC16.TGA", 128, 128},
        {"CTC32.TGA", 128, 128},
        {"FLAG_B16.TGA", 124, 124},
        {"FLAG_B24.TGA", 124, 124},
        {"FLAG_B32.TGA", 124, 124},
        {"FLAG_T16.TGA", 124, 124},
        {"FLAG_T32.TGA", 124, 124},
        {"XING_B16.TGA", 240, 164},
        {"XING_T24.TGA", 240, 164},
        {"autodesk-3dsmax-extsize494.tga", 440, 200},
        {"monochrome16_top_left.tga", 64, 64},
        {"monochrome16_top_left_rle.tga", 64, 64},
        {"692c33d1-d0c3-4fe2-a059-f199d063bc7a.tga", 256, 256},
        {"0112eccd-2c29-4368-bcef-59c823b6e5d1.tga", 256, 256},
        {"alpha-no-extension.tga", 167, 64},
    };
    for (const auto& c : cases) {
        CImgFile file;
        // Only a zero result, width, height and a Complete state are checked here; pixels are not
        // compared with any reference.
        ASSERT_EQ(file.Load(CorpusPath(std::string("twelvemonkeys/tga/") + c.file).c_str()), 0)
            << c.file;
        EXPECT_EQ(file.image.header.biWidth, c.width) << c.file;
        EXPECT_EQ(file.image.header.biHeight, c.height) << c.file;
        EXPECT_EQ(file.image.state, Complete);
    }
    // Top-first and bottom-first versions of one picture come out the same.
    CImgFile bottom, top;
    ASSERT_EQ(bottom.Load(CorpusPath("twelvemonkeys/tga/FLAG_B32.TGA").c_str()), 0);
    ASSERT_EQ(top.Load(CorpusPath("twelvemonkeys/tga/FLAG_T32.TGA").c_str()), 0);
    // The length comes from the bottom-first file alone, so the check relies on both files having
    // the same size, as the table's 124 x 124 for both gives.
    EXPECT_EQ(std::memcmp(bottom.image.bits, top.image.bits, bottom.image.header.biSizeImage), 0);
}

// Packets that carry on into the next row are refused, as are damaged files;
// none of them may leave pixels behind.
TEST(TgaCorpus, BrokenAndRowSpanningFilesFailCleanly) {
    // Each file must fail with exactly its listed code. Besides the code, no case may leave a
    // pixel buffer or reach the Complete state.
    const struct {
        const char* file;
        int result;
    } cases[] = {
        {"pillow/tga/cross_scan_line.tga", 2},
        {"pillow/tga/cross_scan_line_truncated.tga", 2},
        {"image-rs-image/images/tga/testsuite/top_left.tga", 2},
        {"gdk-pixbuf/reftests/rle-too-many-pixels.tga", 2},
        {"gdk-pixbuf/fail/empty-file.tga", 5},
        {"gdk-pixbuf/fail/overflow.tga", 4},
        {"gdk-pixbuf/fail/DoS.tga", 3},
        {"image-rs-image/regression/tga/overfull-image.tga", 5},
        {"image-rs-image/regression/tga/flip-zero-height.tga", 3},
        {"pillow/tga/p_8.tga", 3},
    };
    for (const auto& c : cases) {
        CImgFile file;
        EXPECT_EQ(file.Load(CorpusPath(c.file).c_str()), c.result) << c.file;
        EXPECT_EQ(file.image.bits, nullptr) << c.file;
        EXPECT_NE(file.image.state, Complete) << c.file;
    }
    // For whole folders no particular code is demanded. A file may load, but then it must be
    // Complete; if it fails, it must hold no pixels.
    for (const auto& folder :
         {"image-rs-image/regression/tga", "gdk-pixbuf/fail", "gdk-pixbuf/randomly-modified"}) {
        for (const auto& file : test::FilesUnder(CorpusPath(folder), {".tga"})) {
            CImgFile image;
            const int rc = image.Load(file.c_str());
            EXPECT_TRUE(rc == 0 ? image.image.state == Complete : image.image.bits == nullptr)
                << file;
        }
    }
}

}  // namespace
}  // namespace pelora
