// PNM loader and saver on small files.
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

// Copies the characters of a string byte for byte; literals built with an explicit length keep
// their embedded zero bytes this way.
std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Writes the bytes to a file in a local scratch directory and returns the result of Load on it, so
// the load always happens while that directory object is still in scope.
int LoadText(const std::vector<uint8_t>& bytes, CImgFile& file, const char* name = "t.pnm") {
    test::ScratchDir dir;
    const std::string path = dir.file(name);
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

// Drops the top eight bits of the probed pixel so that tests compare only the 0xRRGGBB part.
uint32_t Rgb(const ImageRecord& image, int x, int y) {
    return test::PixelAt(image, x, y) & 0xFFFFFF;
}

// With a maximum of 100, each sample comes out doubled: 50 gives 100 (0x64), 100 gives 200 (0xC8)
// and 3 gives 6.
TEST(PnmLoad, PlainGreymapWithCommentAndMaximumHundredIsScaled) {
    CImgFile file;
    ASSERT_EQ(LoadText(Bytes("P2\n# a comment\n3 2\n100\n0 50 100\n1 2 3\n"), file), kOk);
    EXPECT_EQ(file.image.formatCode, 30);
    EXPECT_EQ(file.image.compression, kCompressionPnmPlain);
    EXPECT_EQ(file.image.header.biBitCount, 8);
    EXPECT_EQ(file.image.header.biWidth, 3);
    EXPECT_EQ(file.image.header.biHeight, 2);
    EXPECT_EQ(Rgb(file.image, 1, 0), 0x646464u);  // 50 * 2
    EXPECT_EQ(Rgb(file.image, 2, 0), 0xC8C8C8u);  // 100 becomes 200
    EXPECT_EQ(Rgb(file.image, 2, 1), 0x060606u);
}

// Every encoding holds the same 3 x 2 picture, with white in the middle of the top row and at both
// ends of the bottom row; in the bitmap forms a 1 is black, so the rows 1 0 1 and 0 1 0 give that
// picture.
TEST(PnmLoad, KindsAndFormsDecodeAlike) {
    const struct {
        const char* name;
        std::string text;
        int formatCode;
    } cases[] = {
        {"plain bitmap", "P1 3 2\n1 0 1\n0 1 0\n", 29},
        {"raw bitmap", std::string("P4 3 2\n\xA0\x40", 9), 29},
        {"plain pixmap", "P3 3 2 255\n0 0 0 255 255 255 0 0 0\n255 255 255 0 0 0 255 255 255\n",
         31},
        {"raw greymap", std::string("P5 3 2 255\n\x00\xFF\x00\xFF\x00\xFF", 17), 30},
    };
    // The raw bitmap needs 2 bytes for 3 x 2 because each 3-pixel row is padded to a whole byte;
    // the explicit lengths keep the zero samples of the raw greymap in the string.
    for (const auto& c : cases) {
        CImgFile file;
        ASSERT_EQ(LoadText(Bytes(c.text), file), kOk) << c.name;
        EXPECT_EQ(file.image.formatCode, c.formatCode) << c.name;
        EXPECT_EQ(file.image.state, Complete);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(Rgb(file.image, x, 0), x == 1 ? 0xFFFFFFu : 0u) << c.name << " " << x;
            EXPECT_EQ(Rgb(file.image, x, 1), x == 1 ? 0u : 0xFFFFFFu) << c.name << " " << x;
        }
    }
}

// The single space after 255 ends the raw header, so the six bytes after it are red, green and
// blue of two pixels, in file order.
TEST(PnmLoad, RawPixmapKeepsRedGreenBlue) {
    CImgFile file;
    ASSERT_EQ(LoadText(Bytes(std::string("P6 2 1 255 \x10\x20\x30\x40\x50\x60", 17)), file), kOk);
    EXPECT_EQ(Rgb(file.image, 0, 0), 0x102030u);
    EXPECT_EQ(Rgb(file.image, 1, 0), 0x405060u);
}

// A wrong magic gives kWrongFormat, a bad header field or sample gives kDamaged and data that
// stops early gives kFileError; a header whose last field runs into the end of the file is
// damaged, not short.
TEST(PnmLoad, FailuresHaveTheirCodes) {
    const struct {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"not a magic number", "P7 1 1 255\n\x01", kWrongFormat},
        {"no P", "X1 1 1\n1", kWrongFormat},
        {"maximum 65535", "P2 1 1 65535\n1\n", kDamaged},
        {"maximum 0", "P2 1 1 0\n0\n", kDamaged},
        {"width 0", "P2 0 1 255\n", kDamaged},
        {"letter in a header field", "P2 a 1 255\n1\n", kDamaged},
        {"header ends after its last digit", "P2 1 1 255", kDamaged},
        {"2 in a plain bitmap", "P1 2 1\n1 2\n", kDamaged},
        {"comment in a plain bitmap raster", "P1 2 1\n1 # x\n0\n", kDamaged},
        {"sample above the maximum", "P2 2 1 100\n5 101\n", kDamaged},
        {"plain bitmap cut short", "P1 2 2\n1 0 1", kFileError},
        {"plain greymap cut short", "P2 2 2 255\n1 2 3", kFileError},
        {"raw pixmap one byte short", "P6 2 1 255\n\x01\x02\x03\x04\x05", kFileError},
        {"empty", "", kFileError},
    };
    for (const auto& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadText(Bytes(c.text), file), c.result) << c.name;
        // No failure may leave a raster behind.
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
    }
}

// Unlike the header, the last plain sample may end the file with no whitespace after it.
TEST(PnmLoad, LastPlainSampleMayEndTheFile) {
    CImgFile file;
    ASSERT_EQ(LoadText(Bytes("P2 2 1 255\n7 9"), file), kOk);
    EXPECT_EQ(Rgb(file.image, 1, 0), 0x090909u);
}

// Saves the record with format code 28 and the form in options[0] (1 plain, 0 raw), then returns
// the file's text, or "save result N" when Save fails.
std::string SaveText(const ImageRecord& image, int form, const test::ScratchDir& dir,
                     const char* name) {
    CImgFile file;
    file.image = image;  // shares the pixels for the save only
    const int32_t options[4] = {form, 0, 0, 0};
    const int rc = file.Save(dir.file(name).c_str(), 28, options);
    // The pointer is shared with the caller's record, so it is cleared before file goes out of
    // scope and the caller's record stays the only holder.
    file.image.bits = nullptr;
    if (rc != kOk) return "save result " + std::to_string(rc);
    const std::vector<uint8_t> bytes = test::ReadBytes(dir.file(name));
    return {bytes.begin(), bytes.end()};
}

// Every depth goes through a save and a load in both forms: form 1 must come back plain and form 0
// raw, with the same depth and identical RGB.
TEST(PnmSave, RoundTripsBitmapsGreymapsAndPixmapsInBothForms) {
    test::ScratchDir dir;
    for (int depth : {1, 8, 24}) {
        for (int form : {0, 1}) {
            CImgFile source;
            test::FillPattern(source.image, 13, 4, depth);
            if (depth == 8) {  // a grey record saves its grey levels as they stand
                for (int i = 0; i < 256; ++i)
                    source.image.palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
            }
            // Index 0 is white and index 1 is black here.
            if (depth == 1) {
                source.image.palette[0] = RGBQUAD{255, 255, 255, 0};
                source.image.palette[1] = RGBQUAD{0, 0, 0, 0};
            }
            const std::string path = dir.file("out.pnm");
            const int32_t options[4] = {form, 0, 0, 0};
            ASSERT_EQ(source.Save(path.c_str(), 28, options), kOk);
            CImgFile back;
            ASSERT_EQ(back.Load(path.c_str()), kOk) << depth << "/" << form;
            EXPECT_EQ(back.image.header.biBitCount, depth);
            EXPECT_EQ(back.image.compression,
                      form == 1 ? kCompressionPnmPlain : kCompressionPnmRaw);
            EXPECT_EQ(test::CompareRgb(back.image, test::ToRgba(source.image), 0), "")
                << depth << "/" << form;
        }
    }
}

TEST(PnmSave, LayoutOfThePlainAndRawForms) {
    test::ScratchDir dir;
    CImgFile pixmap;
    test::FillPattern(pixmap.image, 7, 3, 24);
    const std::string plain = SaveText(pixmap.image, 1, dir, "a.ppm");
    ASSERT_EQ(plain.rfind("P3\n#Created by Tavi PNM \n7 3 255\n", 0), 0u) << plain;
    // 63 values, a line feed after every 15th.
    const std::string raster = plain.substr(plain.find("255\n") + 4);
    // 63 = 7 x 3 x 3 numbers with a line feed after every 15th gives 4 full lines and 3 numbers
    // after the last line feed; the per-line check of 15 also shows that no line feed closes that
    // short tail.
    size_t lines = 0, numbers = 0, numbersInLine = 0;
    for (size_t i = 0; i < raster.size(); ++i) {
        // A number is counted at its last digit, that is, a digit that is not followed by another
        // digit.
        if (std::isdigit(raster[i]) && (i + 1 == raster.size() || !std::isdigit(raster[i + 1])))
            ++numbers, ++numbersInLine;
        if (raster[i] == '\n') {
            EXPECT_EQ(numbersInLine, 15u);
            numbersInLine = 0;
            ++lines;
        }
    }
    EXPECT_EQ(numbers, 63u);
    EXPECT_EQ(lines, 4u);
    const std::string raw = SaveText(pixmap.image, 0, dir, "b.ppm");
    // The raw raster is exactly 3 bytes for each of the 21 pixels, with nothing after it.
    EXPECT_EQ(raw.size(), std::string("P6\n#Created by Tavi PNM \n7 3 255\n").size() + 3 * 7 * 3);
    CImgFile bitmap;
    test::FillPattern(bitmap.image, 9, 2, 1);
    // The bitmap header has width and height but no maximum.
    EXPECT_EQ(SaveText(bitmap.image, 0, dir, "c.pbm").rfind("P4\n#Created by Tavi PNM \n9 2\n", 0),
              0u);
}

TEST(PnmSave, ColourPaletteGreymapsWriteLuminanceInBothForms) {
    test::ScratchDir dir;
    CImgFile image;
    test::FillPattern(image.image, 2, 1, 8);
    image.image.bits[0] = 0;
    image.image.bits[1] = 1;
    // RGBQUAD order is blue, green, red, so this entry is pure red.
    image.image.palette[0] = RGBQUAD{0, 0, 255, 0};  // red: (3 * 255) / 10 = 76
    image.image.palette[1] = RGBQUAD{255, 0, 0, 0};  // blue: 25
    const std::string plain = SaveText(image.image, 1, dir, "a.pgm");
    EXPECT_NE(plain.find("255\n76 25 "), std::string::npos) << plain;
    const std::string raw = SaveText(image.image, 0, dir, "b.pgm");
    // In the raw form the same levels, 76 and 25, are the last two bytes.
    EXPECT_EQ(raw.substr(raw.size() - 2), std::string("\x4C\x19", 2));
}

TEST(PnmSave, BitmapsWriteDarkColoursAsOneWhateverTheirIndex) {
    test::ScratchDir dir;
    CImgFile image;
    test::FillPattern(image.image, 8, 1, 1);
    // The first four pixels use index 1 (white) and the last four use index 0 (black); the
    // expected byte 0x0F sets bits only for the black pixels, so the saver chooses bits by colour.
    image.image.bits[0] = 0xF0;
    image.image.palette[0] = RGBQUAD{0, 0, 0, 0};  // black at index 0
    image.image.palette[1] = RGBQUAD{255, 255, 255, 0};
    const std::string raw = SaveText(image.image, 0, dir, "a.pbm");
    EXPECT_EQ(uint8_t(raw.back()), 0x0F);
}

// A 4-bit record, a negative form and an imageCount of 3 each give the same result, 8, and write
// nothing.
TEST(PnmSave, Refusals) {
    test::ScratchDir dir;
    CImgFile four;
    test::FillPattern(four.image, 2, 2, 4);
    EXPECT_EQ(SaveText(four.image, 0, dir, "a.pnm"), "save result 8");
    CImgFile grey;
    test::FillPattern(grey.image, 2, 2, 8);
    EXPECT_EQ(SaveText(grey.image, -1, dir, "b.pnm"), "save result 8");
    grey.image.imageCount = 3;
    EXPECT_EQ(SaveText(grey.image, 0, dir, "c.pnm"), "save result 8");
}

}  // namespace
}  // namespace pelora
