// The BMP loader against the public suites: bmpsuite's good files must match
// their reference renderings; questionable and bad files must load or give
// their result code, cleanly (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// bmpsuite.html shows each BMP beside its reference PNG(s): "g/pal8rle.bmp"
// -> {"pal8.png"}. Several references stand for one file where the suite
// allows different treatments of undefined pixels.
std::map<std::string, std::vector<std::string>> SuiteReferences() {
    std::ifstream html(test::CorpusPath("bmpsuite/html/bmpsuite.html"));
    const std::regex image(R"(<img src="([^"]+)\")");
    std::map<std::string, std::vector<std::string>> references;
    std::vector<std::string> pending;
    for (std::string line; std::getline(html, line);) {
        for (std::sregex_iterator it(line.begin(), line.end(), image), end; it != end; ++it) {
            const std::string source = (*it)[1];
            if (source.rfind("../", 0) == 0) {
                references[source.substr(3)] = pending;
                pending.clear();
            } else {
                pending.push_back(source);
            }
        }
    }
    return references;
}

// Pixels of a loaded record against a reference. With opaqueOnly, only the
// colours of the reference's opaque pixels count (the loader keeps no alpha),
// each channel within `tolerance` (masks wider than 8 bits round either way).
testing::AssertionResult SamePixels(const ImageRecord& image, const test::RgbaImage& reference,
                                    bool opaqueOnly, int tolerance = 0) {
    if (image.header.biWidth != reference.width || image.header.biHeight != reference.height) {
        return testing::AssertionFailure()
               << "size " << image.header.biWidth << "x" << image.header.biHeight << ", reference "
               << reference.width << "x" << reference.height;
    }
    const uint32_t mask = opaqueOnly ? 0x00FFFFFFu : 0xFFFFFFFFu;
    int differing = 0;
    std::string first;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const uint32_t got = test::PixelAt(image, x, y) & mask;
            const uint32_t want = reference.at(x, y) & mask;
            if (opaqueOnly && reference.at(x, y) >> 24 != 0xFF) continue;
            if (test::ChannelDistance(got, want) > tolerance && differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at %d,%d: %08X, reference %08X", x, y, got,
                              want);
                first = text;
            }
        }
    }
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ; " << first;
}

TEST(BmpSuite, EveryGoodFileMatchesItsReference) {
    const auto references = SuiteReferences();
    // Its reference shows the picture stretched to square pixels.
    const std::set<std::string> noSameSizeReference = {"pal8nonsquare.bmp"};
    int compared = 0;
    for (const fs::path& file : test::FilesUnder(test::CorpusPath("bmpsuite/g"), {".bmp"})) {
        SCOPED_TRACE(file.filename().string());
        CImgFile bmp;
        ASSERT_EQ(bmp.Load(file.c_str()), kOk);
        ASSERT_EQ(bmp.image.state, Complete);
        EXPECT_EQ(bmp.image.formatCode, 1);
        if (noSameSizeReference.count(file.filename().string())) continue;
        const auto found = references.find("g/" + file.filename().string());
        ASSERT_NE(found, references.end());
        ASSERT_FALSE(found->second.empty());
        test::RgbaImage reference;
        ASSERT_TRUE(
            test::ReadPng(test::CorpusPath("bmpsuite/html/" + found->second[0]), reference));
        EXPECT_TRUE(SamePixels(bmp.image, reference, false));
        ++compared;
    }
    EXPECT_EQ(compared, 26);
}

// Files the loader refuses, with the code each gets; every other file of b/
// and q/ must load completely.
const std::map<std::string, int> kRefused = {
    {"b/badbitcount.bmp", kWrongFormat},     // 30000 bits per pixel
    {"b/badpalettesize.bmp", kWrongFormat},  // more colours than the depth allows
    {"b/badwidth.bmp", kWrongFormat},        // negative width
    {"b/reallybig.bmp", kFileError},         // 3000000 x 2000000: far more rows than the file holds
    {"b/shortfile.bmp", kFileError},         // rows cut short
    {"q/pal1huffmsb.bmp", kDamaged},         // OS/2 Huffman coding
    {"q/pal2.bmp", kWrongFormat},            // 2 bits per pixel is not a Windows bitmap depth
    {"q/pal2color.bmp", kWrongFormat},
    {"q/pal8os2sp.bmp", kDamaged},            // OS/2 colour table shorter than 256 entries
    {"q/pal8os2v2-16.bmp", kWrongFormat},     // 16-byte OS/2 header: no compression field
    {"q/pal8oversizepal.bmp", kWrongFormat},  // 300 colours declared for 8 bits
    {"q/rgb24jpeg.bmp", kWrongFormat},        // JPEG, PNG and RLE24 storage are not read
    {"q/rgb24png.bmp", kWrongFormat},
    {"q/rgb24rle24.bmp", kWrongFormat},
    {"q/rgba32abf.bmp", kWrongFormat},  // alpha bit fields (compression 6)
    {"q/rgba64.bmp", kWrongFormat},     // 64 bits per pixel
    {"x/ba-bm.bmp", kWrongFormat},      // an OS/2 bitmap array, not a bitmap
};

TEST(BmpSuite, QuestionableAndBadFilesLoadOrGiveTheirCode) {
    int checked = 0;
    for (const char* folder : {"b", "q", "x"}) {
        for (const fs::path& file :
             test::FilesUnder(test::CorpusPath(std::string("bmpsuite/") + folder), {".bmp"})) {
            const std::string name = std::string(folder) + "/" + file.filename().string();
            SCOPED_TRACE(name);
            CImgFile bmp;
            const int result = bmp.Load(file.c_str());
            const auto refused = kRefused.find(name);
            if (refused != kRefused.end()) {
                EXPECT_EQ(result, refused->second);
                EXPECT_EQ(bmp.image.bits, nullptr);
            } else {
                EXPECT_EQ(result, kOk);
                EXPECT_EQ(bmp.image.state, Complete);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 20 + 43 + 1);
}

TEST(BmpSuite, QuestionableFilesThatLoadMatchAReference) {
    // Undefined pixels of run-length files stay index 0: the "-0" renderings.
    const std::map<std::string, std::string> chosen = {
        {"q/pal4rlecut.bmp", "pal4rlecut-0.png"},
        {"q/pal4rletrns.bmp", "pal4rletrns-0.png"},
        {"q/pal8rlecut.bmp", "pal8rlecut-0.png"},
        {"q/pal8rletrns.bmp", "pal8rletrns-0.png"},
    };
    const std::set<std::string> notComparable = {
        "q/rgb24prof2.bmp",  // its colour profile swaps red and green back; profiles are not
                             // applied
        "q/rgb32-7187.bmp",  // odd mask widths whose reference does not follow from the stored
                             // values
        "q/rgba32-61754.bmp",
        "q/rgba32-81284.bmp",
    };
    const auto references = SuiteReferences();
    int compared = 0;
    for (const auto& [name, refs] : references) {
        if (name.rfind("q/", 0) != 0 || refs.empty() || kRefused.count(name) ||
            notComparable.count(name)) {
            continue;
        }
        SCOPED_TRACE(name);
        CImgFile bmp;
        ASSERT_EQ(bmp.Load(test::CorpusPath("bmpsuite/" + name).c_str()), kOk);
        const auto pick = chosen.find(name);
        test::RgbaImage reference;
        ASSERT_TRUE(test::ReadPng(
            test::CorpusPath("bmpsuite/html/" + (pick != chosen.end() ? pick->second : refs[0])),
            reference));
        EXPECT_TRUE(SamePixels(bmp.image, reference, true, 1));
        ++compared;
    }
    EXPECT_GT(compared, 15);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// image-rs ships a reference rendering beside each of its valid files.
TEST(BmpCorpus, ImageRsFilesMatchTheirReferences) {
    const fs::path images = test::CorpusPath("image-rs-image/images/bmp/images");
    const fs::path references = test::CorpusPath("image-rs-image/reference/bmp/images");
    const std::set<std::string> notComparable = {
        "rgb24prof2.bmp",    // colour profiles are not applied
        "rgba32-61754.bmp",  // odd mask widths, as in bmpsuite
        // Pixels the run-length data never reaches are black in these
        // renderings; the loader leaves them index 0 (checked against
        // bmpsuite's "-0" renderings above).
        "pal4rlecut.bmp",
        "pal4rletrns.bmp",
    };
    int compared = 0;
    for (const fs::path& file : test::FilesUnder(images, {".bmp"})) {
        const std::string name = file.filename().string();
        const fs::path reference = references / (name + ".png");
        if (!fs::exists(reference) || notComparable.count(name)) continue;
        SCOPED_TRACE(name);
        CImgFile bmp;
        const int result = bmp.Load(file.c_str());
        const auto refused = kRefused.find("q/" + name);
        if (refused != kRefused.end()) {  // the same files as bmpsuite's, refused the same way
            EXPECT_EQ(result, refused->second);
            continue;
        }
        ASSERT_EQ(result, kOk);
        test::RgbaImage expected;
        ASSERT_TRUE(test::ReadPng(reference.string(), expected));
        EXPECT_TRUE(SamePixels(bmp.image, expected, true, 1));
        ++compared;
    }
    EXPECT_GT(compared, 40);
}

// Every other BMP of the corpus, broken ones included: a complete picture or
// a result code with no pixels, never a crash or a read out of bounds.
TEST(BmpCorpus, EveryFileLoadsOrFailsCleanly) {
    int loaded = 0, refused = 0;
    for (const char* folder : {"gdk-pixbuf", "image-rs-image", "pillow", "twelvemonkeys"}) {
        for (const fs::path& file : test::FilesUnder(test::CorpusPath(folder), {".bmp"})) {
            SCOPED_TRACE(file.string());
            CImgFile bmp;
            if (bmp.Load(file.c_str()) == kOk) {
                EXPECT_EQ(bmp.image.state, Complete);
                EXPECT_NE(bmp.image.bits, nullptr);
                ++loaded;
            } else {
                EXPECT_EQ(bmp.image.bits, nullptr);
                ++refused;
            }
        }
    }
    EXPECT_GT(loaded, 60);
    EXPECT_GT(refused, 15);
}

}  // namespace
}  // namespace pelora
