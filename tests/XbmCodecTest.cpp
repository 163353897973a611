// XBM loader and saver on small files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Writes the text as the file's bytes, with no terminating zero, into a fresh scratch folder and
// returns the loader's code.
int LoadText(const std::string& text, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.xbm");
    test::WriteBytes(path, {text.begin(), text.end()});
    return file.Load(path.c_str());
}

bool Black(const ImageRecord& image, int x, int y) {
    // Alpha is masked off, so only the red, green and blue bytes decide.
    return (test::PixelAt(image, x, y) & 0xFFFFFF) == 0;
}

TEST(XbmLoad, CommentFirstAndHotSpotDefinitionsAreSkipped) {
    const std::string text =
        "/* made by hand */\n#define t_width 8\n#define t_height 2\n#define t_x_hot 1\n#define "
        "t_y_hot 1\n"
        "static unsigned char t_bits[] = {\n   0x01, 0x80 };\n";
    CImgFile file;
    // The comment line and the two hot-spot definitions are skipped; width and height still come
    // from the first two definitions.
    ASSERT_EQ(LoadText(text, file), kOk);
    EXPECT_EQ(file.image.compression, kCompressionXbm);
    EXPECT_EQ(file.image.header.biBitCount, 1);
    EXPECT_EQ(file.image.header.biClrUsed, 2u);
    // 0x01 sets the leftmost pixel of its group of eight.
    for (int x = 0; x < 8; ++x) {
        // Bits go least significant first: 0x01 lights x 0, and 0x80 on the second row lights x 7.
        EXPECT_EQ(Black(file.image, x, 0), x == 0) << x;
        EXPECT_EQ(Black(file.image, x, 1), x == 7) << x;
    }
}

TEST(XbmLoad, SixteenBitFormSpreadsEachValueOverSixteenPixels) {
    const std::string text =
        "#define s_width 16\n#define s_height 1\nstatic short s_bits[] = {\n 0x0180 };\n";
    CImgFile file;
    ASSERT_EQ(LoadText(text, file), kOk);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(Black(file.image, x, 0), x == 7 || x == 8) << x;
}

TEST(XbmLoad, ValuesMayFollowTheBraceOnTheDeclarationLine) {
    CImgFile file;
    ASSERT_EQ(
        LoadText("#define a_width 9\n#define a_height 1\nstatic char a_bits[] = { 0x00, 0x01 };\n",
                 file),
        kOk);
    // Width 9 needs two bytes per row; 0x01 in the second byte is the ninth pixel, x 8.
    EXPECT_TRUE(Black(file.image, 8, 0));
    EXPECT_FALSE(Black(file.image, 0, 0));
}

TEST(XbmLoad, FailuresHaveTheirCodes) {
    // Definitions out of order, a zero width or a first line that is no definition give
    // kWrongFormat; input that ends inside the array, lacks the named array, never closes a
    // comment, has a line of over 600 characters or is empty gives kFileError.
    const struct {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"height before width",
         "#define a_height 1\n#define a_width 1\nstatic char a_bits[] = {\n0x01 };\n",
         kWrongFormat},
        {"zero width", "#define a_width 0\n#define a_height 1\nstatic char a_bits[] = {\n0x01 };\n",
         kWrongFormat},
        {"not a definition", "int main() {}\n", kWrongFormat},
        {"ends inside the array",
         "#define a_width 16\n#define a_height 2\nstatic char a_bits[] = {\n0x01, 0x02,",
         kFileError},
        {"no array", "#define a_width 8\n#define a_height 1\n", kFileError},
        {"array of another name",
         "#define a_width 8\n#define a_height 1\nstatic char a_mask[] = {\n0x01 };\n", kFileError},
        {"unclosed comment", "/* never ends", kFileError},
        {"overlong line", "#define a_width 8" + std::string(600, ' ') + "\n", kFileError},
        {"empty", "", kFileError},
    };
    for (const auto& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadText(c.text, file), c.result) << c.name;
        // No failure leaves a pixel block behind.
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
    }
}

TEST(XbmSave, RoundTripsAndNamesTheArrayAfterTheFile) {
    test::ScratchDir dir;
    for (int width : {1, 9, 16, 30}) {
        CImgFile source;
        // A 1-bit picture, width by 3, with white at index 0 and black at index 1.
        test::FillPattern(source.image, width, 3, 1);
        source.image.palette[0] = RGBQUAD{255, 255, 255, 0};
        source.image.palette[1] = RGBQUAD{0, 0, 0, 0};
        const std::string path = dir.file("logo.xbm");
        // The defines and the array take their prefix from the file name, logo.xbm.
        ASSERT_EQ(source.Save(path.c_str(), 24, nullptr), kOk);
        CImgFile back;
        ASSERT_EQ(back.Load(path.c_str()), kOk) << width;
        EXPECT_EQ(test::CompareRgb(back.image, test::ToRgba(source.image), 0), "") << width;
        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        // rfind from position 0 can match only at the start, so the file must begin with the two
        // definitions and the array's opening.
        EXPECT_EQ(text.rfind("#define logo_width " + std::to_string(width) +
                                 "\n#define logo_height 3\n"
                                 "static unsigned char logo_bits[] = {\n   ",
                             0),
                  0u);
        // Nine pixels need two bytes a row, so three rows give six values, each written with 0x.
        if (width == 9) {  // two values per row
            size_t values = 0;
            for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 1))
                ++values;
            EXPECT_EQ(values, 6u);
            EXPECT_NE(text.find(" };\n   "), std::string::npos);
        }
    }
}

TEST(XbmSave, DarkColoursAreSetWhateverTheirIndex) {
    test::ScratchDir dir;
    CImgFile source;
    test::FillPattern(source.image, 8, 1, 1);
    // In the 1-bit source, 0x0F gives pixels 0 to 3 index 0 and pixels 4 to 7 index 1.
    source.image.bits[0] = 0x0F;
    source.image.palette[0] = RGBQUAD{0, 0, 0, 0};  // black at index 0
    source.image.palette[1] = RGBQUAD{250, 250, 250, 0};
    const std::string path = dir.file("inverse.xbm");
    ASSERT_EQ(source.Save(path.c_str(), 24, nullptr), kOk);
    CImgFile back;
    ASSERT_EQ(back.Load(path.c_str()), kOk);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Black(back.image, x, 0), x < 4) << x;
}

TEST(XbmSave, RefusesSeveralPicturesAndOtherDepths) {
    test::ScratchDir dir;
    CImgFile several;
    test::FillPattern(several.image, 4, 4, 1);
    several.image.imageCount = 2;
    // Two pictures are refused with kRefused, while an 8-bit picture fails with kOtherFailure.
    EXPECT_EQ(several.Save(dir.file("a.xbm").c_str(), 24, nullptr), kRefused);
    CImgFile grey;
    test::FillPattern(grey.image, 4, 4, 8);
    EXPECT_EQ(grey.Save(dir.file("b.xbm").c_str(), 24, nullptr), kOtherFailure);
}

}  // namespace
}  // namespace pelora
