// PCX loader, saver and scan-line coding on small built files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Pcx.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Builds a PCX file in memory: a 128-byte header, then the encoded lines in data, then trailer.
// The defaults describe a 2 x 2 picture of one 8-bit plane. Fields a test does not set keep these
// defaults, and header bytes not written here stay 0.
struct PcxBytes {
    uint8_t version = 5;
    uint8_t bitsPerPixel = 8;
    uint8_t planes = 1;
    uint16_t width = 2;
    uint16_t height = 2;
    uint16_t bytesPerLine = 2;
    uint16_t paletteInfo = 1;
    // Each entry fills three bytes from offset 16, red first, so 16 entries fill offsets 16 to 63.
    // An empty list leaves the header colours all zero.
    std::vector<uint32_t> headerPalette{};  // 0xRRGGBB
    std::vector<uint8_t> data{};            // encoded lines
    std::vector<uint8_t> trailer{};         // appended as is

    [[nodiscard]] std::vector<uint8_t> build() const {
        std::vector<uint8_t> out(128, 0);
        // Offset 0 holds the PCX marker 0x0A and offset 2 holds encoding 1 (run-length).
        // HeaderChecks changes offset 0 to see the file refused.
        out[0] = 0x0A;
        out[1] = version;
        out[2] = 1;
        out[3] = bitsPerPixel;
        // xmin and ymin stay 0, so xmax and ymax are the size minus one, little-endian. Width 2
        // gives xmax 1; width 1 gives xmax 0, equal to xmin, which HeaderChecks expects to fail as
        // kWrongFormat.
        out[8] = uint8_t(width - 1);
        out[9] = uint8_t((width - 1) >> 8);
        out[10] = uint8_t(height - 1);
        out[11] = uint8_t((height - 1) >> 8);
        for (size_t i = 0; i < headerPalette.size(); ++i) {
            out[16 + 3 * i] = uint8_t(headerPalette[i] >> 16);
            out[17 + 3 * i] = uint8_t(headerPalette[i] >> 8);
            out[18 + 3 * i] = uint8_t(headerPalette[i]);
        }
        // Planes, bytes per line and palette info are written after the header colours. In the
        // saved files, offset 65 holds the plane count and offsets 66 and 67 hold the bytes per
        // line.
        out[65] = planes;
        out[66] = uint8_t(bytesPerLine);
        out[67] = uint8_t(bytesPerLine >> 8);
        out[68] = uint8_t(paletteInfo);
        // The encoded lines start right at offset 128, and any trailer (such as a 0x0C byte and
        // 768 palette bytes) comes after them with nothing between.
        out.insert(out.end(), data.begin(), data.end());
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }
};

// Writes the bytes to t.pcx in a ScratchDir local to this call and loads that path, so the whole
// load path of CImgFile runs, not only the line decoder.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.pcx");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

uint32_t Rgb(const ImageRecord& image, int x, int y) {
    // The top byte is masked off so that only red, green and blue are compared.
    return test::PixelAt(image, x, y) & 0xFFFFFF;
}

TEST(PcxLines, RunsAreCutAtTheLineEndAndTheNextLineStartsFresh) {
    // Line of 6: two literal bytes, then a run of 10 that has room for 4.
    const uint8_t data[] = {1, 2, 0xCA, 7, 0xC2, 9, 3, 3, 3, 3};
    // One call to DecodePcxLine fills one line of 6 bytes. pos carries the read offset from one
    // call to the next.
    uint8_t line[6];
    size_t pos = 0;
    // A count byte is 0xC0 plus a count, so 0xCA is a run of 10 sevens. Only 4 of them fit after 1
    // and 2; pos still moves past both bytes of the run, so the 6 left over are dropped.
    ASSERT_TRUE(DecodePcxLine(data, sizeof data, &pos, line, 6));
    EXPECT_EQ(std::vector<uint8_t>(line, line + 6), (std::vector<uint8_t>{1, 2, 7, 7, 7, 7}));
    // The second line starts fresh at offset 4. 0xC2 9 gives two nines, then four literal threes
    // fill it, and pos ends at 10.
    ASSERT_TRUE(DecodePcxLine(data, sizeof data, &pos, line, 6));
    EXPECT_EQ(std::vector<uint8_t>(line, line + 6), (std::vector<uint8_t>{9, 9, 3, 3, 3, 3}));
    EXPECT_FALSE(DecodePcxLine(data, sizeof data, &pos, line, 6)) << "data used up";
    const uint8_t cutRun[] = {0xC5};
    pos = 0;
    // 0xC5 is a count of 5 with no value byte after it, so the decode must fail rather than read
    // past the data.
    EXPECT_FALSE(DecodePcxLine(cutRun, 1, &pos, line, 6)) << "a run byte without its value";
}

TEST(PcxLines, EncoderWritesHighBytesAsRunsOfOneAndSplitsLongRuns) {
    std::vector<uint8_t> out(400);
    const uint8_t single[] = {0xC5, 0x12};
    // 0xC5 is at least 0xC0 and would be read as a count byte, so it is written as a run of one
    // (0xC1 0xC5). 0x12 stays a plain literal.
    ASSERT_EQ(EncodePcxLine(single, 2, out.data()), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3),
              (std::vector<uint8_t>{0xC1, 0xC5, 0x12}));
    const std::vector<uint8_t> hundred(100, 0x44);
    // A count byte holds at most 63 (0xFF is 0xC0 + 63). So 100 bytes become 63 + 37, and 0xC0 +
    // 37 is 0xE5.
    ASSERT_EQ(EncodePcxLine(hundred.data(), 100, out.data()), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4),
              (std::vector<uint8_t>{0xFF, 0x44, 0xE5, 0x44}));
    // Whatever is encoded decodes back.
    std::vector<uint8_t> mixed;
    // Every seventh byte is 0xFF, which needs escaping. The others are i / 9, which gives runs of
    // up to nine equal bytes broken by the 0xFF bytes.
    for (int i = 0; i < 300; ++i)
        mixed.push_back(uint8_t(i % 7 == 0 ? 0xFF : i / 9));
    const size_t n = EncodePcxLine(mixed.data(), mixed.size(), out.data());
    std::vector<uint8_t> back(mixed.size());
    size_t pos = 0;
    ASSERT_TRUE(DecodePcxLine(out.data(), n, &pos, back.data(), back.size()));
    EXPECT_EQ(back, mixed);
    // pos equal to n shows the decoder used exactly the encoded bytes and no more.
    EXPECT_EQ(pos, n);
}

TEST(PcxLoad, HeaderChecks) {
    // Width 1 makes xmax equal to xmin (both 0).
    PcxBytes pcx{.width = 1, .data = {1, 2, 3, 4}};
    CImgFile narrow;
    EXPECT_EQ(LoadBytes(pcx.build(), narrow), kWrongFormat) << "xmax equal to xmin";
    std::vector<uint8_t> notPcx = PcxBytes{}.build();
    notPcx[0] = 0x0B;
    CImgFile wrong;
    EXPECT_EQ(LoadBytes(notPcx, wrong), kWrongFormat);
    CImgFile shortHeader;
    // 100 bytes cannot hold the 128-byte header. Even with the right marker byte this is a read
    // failure, not a format mismatch.
    EXPECT_EQ(LoadBytes(std::vector<uint8_t>(100, 0x0A), shortHeader), kFileError);
    // Three 8-bit pixels need 3 bytes per line but the header gives 2, so the file is damaged.
    // This holds even though 8 bytes of data would be enough to read.
    PcxBytes shortLines{.bitsPerPixel = 8,
                        .width = 3,
                        .bytesPerLine = 2,
                        .paletteInfo = 2,
                        .data = std::vector<uint8_t>(8, 1)};
    CImgFile tooShort;
    EXPECT_EQ(LoadBytes(shortLines.build(), tooShort), kDamaged) << "lines shorter than the width";
    // 16 bits per pixel in one plane is not a layout the loader accepts.
    PcxBytes sixteen{.bitsPerPixel = 16, .data = std::vector<uint8_t>(16)};
    CImgFile unsupported;
    EXPECT_EQ(LoadBytes(sixteen.build(), unsupported), kDamaged);
}

// Pixel x of a plane is bit 7 - x of its byte. 0x55 gives bit 0 = x % 2, 0x33 gives bit 1, 0x0F
// gives bit 2, and plane 3 repeats 0x55. For x = 3 this is 1 + 2 + 0 + 8 = 11, which is 3 + 8.
TEST(PcxLoad, FourPlanesOfOneBitGiveFourBitIndicesWithTheHeaderPalette) {
    std::vector<uint32_t> palette;
    // Entry i is grey level i * 0x10, so each index shows up directly as its colour; index 15 is
    // 0xF0F0F0.
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(i * 0x101010);
    // One line of 8 pixels: pixel x has index x + 8 * (x % 2).
    // planes 0..3 hold bits 0..3 of the indices (first pixel in bit 7).
    PcxBytes pcx{.bitsPerPixel = 1,
                 .planes = 4,
                 .width = 8,
                 .height = 2,
                 .bytesPerLine = 1,
                 .headerPalette = palette,
                 .data = {0x55, 0x33, 0x0F, 0x55, 0x55, 0x33, 0x0F, 0x55}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(pcx.build(), file), kOk);
    // Four planes of one bit come out as a 4-bit picture with all 16 header colours.
    EXPECT_EQ(file.image.header.biBitCount, 4);
    EXPECT_EQ(file.image.header.biClrUsed, 16u);
    for (int x = 0; x < 8; ++x) {
        const uint32_t index = uint32_t(x + 8 * (x % 2));
        EXPECT_EQ(Rgb(file.image, x, 0), index * 0x101010) << x;
    }
}

// 0x1B is 00 01 10 11, four 2-bit indices 0 to 3, and two bytes give them twice. Planes 0x55 and
// 0x33 give x % 4, and adding 0x0F as a third plane gives x.
TEST(PcxLoad, TwoAndThreeBitLayoutsComeOutAsTheirPictures) {
    const std::vector<uint32_t> palette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                           0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA};
    // Eight pixels with indices 0..7 (0..3 twice for two bits).
    const struct {
        const char* name;
        uint8_t bitsPerPixel, planes, bytesPerLine;
        std::vector<uint8_t> line;
        int modulo;
    } cases[] = {
        {"one plane of 2 bits", 2, 1, 2, {0x1B, 0x1B}, 4},
        {"two planes of 1 bit", 1, 2, 1, {0x55, 0x33}, 4},
        {"three planes of 1 bit", 1, 3, 1, {0x55, 0x33, 0x0F}, 8},
    };
    for (const auto& c : cases) {
        PcxBytes pcx{.bitsPerPixel = c.bitsPerPixel,
                     .planes = c.planes,
                     .width = 8,
                     .height = 2,
                     .bytesPerLine = c.bytesPerLine,
                     .headerPalette = palette};
        // Every byte is below 0xC0, so each is a literal and both rows decode to the same line.
        for (int y = 0; y < 2; ++y)
            pcx.data.insert(pcx.data.end(), c.line.begin(), c.line.end());
        CImgFile file;
        ASSERT_EQ(LoadBytes(pcx.build(), file), kOk) << c.name;
        // loadedBitCount keeps the file's bits per pixel times planes (2 or 3), while the image is
        // stored at 4 bits.
        EXPECT_EQ(file.loadedBitCount, c.bitsPerPixel * c.planes) << c.name;
        EXPECT_EQ(file.image.header.biBitCount, 4) << c.name;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Rgb(file.image, x, y), palette[size_t(x % c.modulo)])
                    << c.name << " x " << x;
        }
    }
}

// The planes 0x55, 0x33, 0x0F and 0x00 give index x for pixels 0 to 7. The expected colours are
// the first eight of the loader's fixed set.
TEST(PcxLoad, VersionThreeUsesTheStandardSixteenColours) {
    // Header palette all white: a version 3 file ignores it.
    PcxBytes pcx{.version = 3,
                 .bitsPerPixel = 1,
                 .planes = 4,
                 .width = 8,
                 .height = 2,
                 .bytesPerLine = 1,
                 .headerPalette = std::vector<uint32_t>(16, 0xFFFFFF),
                 .data = {0x55, 0x33, 0x0F, 0x00, 0x55, 0x33, 0x0F, 0x00}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(pcx.build(), file), kOk);
    const uint32_t expected[8] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA,
                                  0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Rgb(file.image, x, 0), expected[x]) << x;
}

TEST(PcxLoad, MonoWithoutHeaderColoursIsBlackAndWhite) {
    // 0xC1 0xF0 is a run of one 0xF0, needed because 0xF0 is at least 0xC0. The 0 after it pads
    // the line to 2 bytes. Set bits (pixels 0 to 3) show white and clear bits (pixels 4 to 7) show
    // black.
    PcxBytes pcx{.bitsPerPixel = 1,
                 .width = 8,
                 .height = 2,
                 .bytesPerLine = 2,
                 .data = {0xC1, 0xF0, 0, 0xC1, 0xF0, 0}};
    CImgFile file;
    ASSERT_EQ(LoadBytes(pcx.build(), file), kOk);
    EXPECT_EQ(Rgb(file.image, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Rgb(file.image, 7, 0), 0x000000u);
}

TEST(PcxLoad, GreyEightBitFileIgnoresItsTrailingPalette) {
    // 0x0C followed by 768 bytes of 0x77 is a trailing palette of 256 colours, all 0x777777.
    std::vector<uint8_t> trailer(769, 0x77);
    trailer[0] = 0x0C;
    // Palette info 2 marks greyscale. Each byte is then its own grey level: 10 gives 0x0A0A0A, and
    // the pixel at (1, 1) is 40, which gives 0x282828.
    PcxBytes pcx{.paletteInfo = 2, .data = {10, 20, 30, 40}, .trailer = trailer};
    CImgFile grey;
    ASSERT_EQ(LoadBytes(pcx.build(), grey), kOk);
    EXPECT_EQ(Rgb(grey.image, 0, 0), 0x0A0A0Au);
    EXPECT_EQ(Rgb(grey.image, 1, 1), 0x282828u);
    // With palette info 1 the same bytes index the trailing palette, so every pixel is 0x777777.
    pcx.paletteInfo = 1;
    CImgFile colour;
    ASSERT_EQ(LoadBytes(pcx.build(), colour), kOk);
    EXPECT_EQ(Rgb(colour.image, 0, 0), 0x777777u);
}

TEST(PcxLoad, DataEndingEarlyIsAReadFailure) {
    // A 2 x 2 picture needs 4 bytes of lines; 3 bytes leave the second line short.
    PcxBytes pcx{.data = {1, 2, 3}};
    CImgFile file;
    EXPECT_EQ(LoadBytes(pcx.build(), file), kFileError);
    EXPECT_EQ(file.image.bits, nullptr);
    // The header was read but no pixel buffer is kept.
    EXPECT_EQ(file.image.state, InfoRead);
}

TEST(PcxSave, RoundTripsEveryWritableDepth) {
    test::ScratchDir dir;
    for (int depth : {1, 4, 8, 24}) {
        for (int width : {5, 16, 17}) {
            CImgFile source;
            test::FillPattern(source.image, width, 3, depth);
            const std::string path = dir.file("out" + std::to_string(depth) + ".pcx");
            // The second argument to Save is 8 in every call here.
            ASSERT_EQ(source.Save(path.c_str(), 8, nullptr), kOk) << depth;
            CImgFile back;
            ASSERT_EQ(back.Load(path.c_str()), kOk) << depth;
            EXPECT_EQ(back.image.header.biBitCount, depth);
            EXPECT_EQ(test::CompareRgb(back.image, test::ToRgba(source.image), 0), "")
                << depth << " " << width;

            const std::vector<uint8_t> bytes = test::ReadBytes(path);
            // A 4-bit picture is saved as four planes of 1 bit, and 24 bits as three planes of 8;
            // 1 and 8 bits use one plane.
            const int planes = depth == 4 ? 4 : depth == 24 ? 3 : 1;
            EXPECT_EQ(bytes[65], planes);
            EXPECT_EQ(bytes[3], depth == 1 || depth == 4 ? 1 : 8);
            // Width 17 at 1 bit needs 3 bytes per plane line, an odd count, so this check fails
            // unless the saver pads the line.
            EXPECT_EQ(bytes[66] % 2, 0) << "bytes per line even";
            // The lines fill the file up to the trailing palette, which only 8 bits have.
            const size_t lineBytes = size_t(bytes[66] | bytes[67] << 8) * planes;
            const size_t end = bytes.size() - (depth == 8 ? 769 : 0);
            std::vector<uint8_t> line(lineBytes);
            size_t pos = 0;
            for (int y = 0; y < 3; ++y) {
                ASSERT_TRUE(
                    DecodePcxLine(bytes.data() + 128, end - 128, &pos, line.data(), lineBytes));
            }
            // pos reaching end - 128 shows that the three rows use every byte between the header
            // and the palette, with nothing left over.
            EXPECT_EQ(pos, end - 128) << depth;
            if (depth == 8) {
                // The 769 bytes at end are the 0x0C marker and 256 three-byte colours.
                EXPECT_EQ(bytes[end], 0x0C);
            }
        }
    }
}

TEST(PcxSave, RefusesSeveralPicturesAndOtherDepths) {
    test::ScratchDir dir;
    CImgFile several;
    test::FillPattern(several.image, 4, 4, 8);
    // imageCount 2 makes the save refuse, even though the pixels are a valid 8-bit picture.
    several.image.imageCount = 2;
    EXPECT_EQ(several.Save(dir.file("a.pcx").c_str(), 8, nullptr), kRefused);
    CImgFile sixteen;
    test::FillPattern(sixteen.image, 4, 4, 16);
    // 16 bits is not among the depths the saver writes, and it fails with a different code than
    // the refusal above.
    EXPECT_EQ(sixteen.Save(dir.file("b.pcx").c_str(), 8, nullptr), kOtherFailure);
}

}  // namespace
}  // namespace pelora
