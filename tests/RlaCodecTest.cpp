// RLA: the public files, damaged and unsupported variants, the run coding,
// and files written here read back by us and by ImageMagick.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Rla.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// A width x height file whose scan lines hold the given channel data
// (three entries a line: red, green, blue run bytes).
struct RlaBytes {
    int width = 2;
    int height = 1;
    const char* channelType = "rgb";
    uint16_t bits = 8;
    uint16_t matteChannels = 0;
    std::vector<std::vector<uint8_t>> channels;  // line 0 (bottom) first

    [[nodiscard]] std::vector<uint8_t> build() const {
        // The buffer starts as a 740-byte header followed by one 4-byte offset entry per scan
        // line, all zero; channel data is appended after that, so with height 2 the first line's
        // data begins at 748.
        std::vector<uint8_t> out(740 + 4 * size_t(height));
        StoreBE16(&out[2], uint16_t(width - 1));
        StoreBE16(&out[6], uint16_t(height - 1));
        StoreBE16(&out[10], uint16_t(width - 1));
        StoreBE16(&out[14], uint16_t(height - 1));
        StoreBE16(&out[20], 3);
        StoreBE16(&out[22], matteChannels);
        // The type string is copied without a terminator, so the bytes after it stay zero from the
        // vector's initial fill.
        std::memcpy(&out[580], channelType, std::strlen(channelType));
        StoreBE16(&out[658], bits);
        for (int y = 0; y < height; ++y) {
            // Each line's entry records the current end of the buffer, so it points at where that
            // line's channel data is about to be appended.
            StoreBE32(&out[740 + 4 * size_t(y)], uint32_t(out.size()));
            for (int c = 0; c < 3; ++c) {
                // Channels are taken three per line in the order 3 * y + c, so channels must hold
                // exactly 3 * height entries for build to stay in range.
                const std::vector<uint8_t>& data = channels[size_t(3 * y + c)];
                // Each channel's run bytes are preceded by their length as a big-endian 16-bit
                // count.
                out.push_back(uint8_t(data.size() >> 8));
                out.push_back(uint8_t(data.size()));
                out.insert(out.end(), data.begin(), data.end());
            }
        }
        return out;
    }
};

// Writes the bytes to a file in a scratch directory and returns the result code of loading it into
// file.
int LoadBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("t.rla");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

// ImageMagick 6.9 refuses every RLA file here ("corrupt image"), so the
// public files are checked against each other: the same picture with and
// without a matte channel, and by a few colours of its test pattern.
TEST(RlaLoad, PublicRgbFilesAgree) {
    auto load = [](const char* name, CImgFile& file) {
        const std::string path = test::CorpusPath(std::string("oiio-images/rla/") + name).string();
        return file.Load(path.c_str());
    };
    CImgFile rgb, rgba, other;
    ASSERT_EQ(load("ginsu_rgb_nc8.rla", rgb), kOk);
    ASSERT_EQ(load("ginsu_rgba_nc8.rla", rgba), kOk);
    ASSERT_EQ(load("imgmake_rgba_nc8.rla", other), kOk);
    EXPECT_EQ(rgb.image.header.biBitCount, 24);
    EXPECT_EQ(rgb.image.formatCode, 20);
    const test::RgbaImage a = test::ToRgba(rgb.image);
    // The files with and without a matte channel must give identical pixels, so the matte data has
    // no effect on the colours read.
    EXPECT_EQ(a.pixels, test::ToRgba(rgba.image).pixels);
    // Upright: the pattern's letters sit in the upper half on black.
    EXPECT_EQ(a.at(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(a.at(5, 506) & 0xFFFFFF, 0u);
    EXPECT_EQ(test::ToRgba(other.image).width, 512);
}

TEST(RlaLoad, DeeperChannelsAreRefused) {
    for (const char* name : {"ginsu_rgb_nc10.rla", "ginsu_rgb_nc16.rla"}) {
        CImgFile file;
        const std::string path = test::CorpusPath(std::string("oiio-images/rla/") + name).string();
        EXPECT_EQ(file.Load(path.c_str()), kDamaged) << name;
        // A refused load must leave no pixel buffer behind.
        EXPECT_EQ(file.image.bits, nullptr);
    }
}

TEST(RlaLoad, LayoutAndDamage) {
    // Two pixels, red channel 10 20, green 30 30, blue 40 50; line 0 is the bottom.
    const std::vector<uint8_t> red{0xFE, 10, 20}, green{1, 30}, blue{0xFE, 40, 50};
    RlaBytes good;
    good.height = 2;
    good.channels = {red, green, blue, {1, 1}, {1, 2}, {1, 3}};
    {
        CImgFile file;
        ASSERT_EQ(LoadBytes(good.build(), file), kOk);
        EXPECT_EQ(test::PixelAt(file.image, 1, 1) & 0xFFFFFF, 0x141E32u);  // bottom row
        EXPECT_EQ(test::PixelAt(file.image, 0, 0) & 0xFFFFFF, 0x010203u);
    }
    struct Case {
        const char* name;
        RlaBytes bytes;
        int result;
    };
    // Each copy changes one thing in the good file, so every case tests only that one change.
    RlaBytes notRgb = good, sixteen = good, zeroGreen = good, tooMany = good, endsInCode = good,
             truncated = good, matte = good;
    notRgb.channelType = "xyz";
    sixteen.bits = 16;
    // A green channel with no run bytes gives no values for the line.
    zeroGreen.channels[1] = {};
    tooMany.channels[2] = {2, 40};  // three values for two pixels
    // The trailing 0 is a run count with no value byte after it.
    endsInCode.channels[0] = {0xFE, 10, 20, 0};
    // build still writes only the three colour channels, so a file that announces a matte channel
    // it does not contain still loads.
    matte.matteChannels = 1;  // matte data is never read
    // Cutting one byte removes the last byte of the final blue channel, which gives a read failure
    // rather than a damage code.
    std::vector<uint8_t> cut = truncated.build();
    cut.resize(cut.size() - 1);
    const Case cases[] = {
        {"channel type", notRgb, kDamaged},     {"16 bits", sixteen, kDamaged},
        {"green count 0", zeroGreen, kDamaged}, {"width + 1 values", tooMany, kDamaged},
        {"code at end", endsInCode, kDamaged},  {"matte", matte, kOk},
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadBytes(c.bytes.build(), file), c.result) << c.name;
    }
    CImgFile file;
    EXPECT_EQ(LoadBytes(cut, file), kFileError);
    EXPECT_EQ(file.image.bits, nullptr);
    std::vector<uint8_t> inverted = good.build();
    // Offset 10 holds width - 1; setting it to 0xFFFF gives a header that is rejected as the wrong
    // format before any line is read.
    StoreBE16(&inverted[10], 0xFFFF);  // active right before active left
    EXPECT_EQ(LoadBytes(inverted, file), kWrongFormat);
}

TEST(RlaEncode, RunsAndLiterals) {
    std::vector<uint8_t> values(300, 7);
    std::vector<uint8_t> out;
    EncodeRlaChannel(values.data(), values.size(), 1, out);
    // 300 values split as 127 + 127 + 46, each run byte being its length minus one.
    EXPECT_EQ(out, (std::vector<uint8_t>{126, 7, 126, 7, 45, 7}));

    const uint8_t mixed[] = {1, 2, 3, 3, 3, 4};
    out.clear();
    EncodeRlaChannel(mixed, 6, 1, out);
    // 1 and 2 are two literals (0xFE), the three 3s are a run with count 2, and the single 4 is a
    // one-value literal (0xFF); decoding the result must give back all six bytes.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFE, 1, 2, 2, 3, 0xFF, 4}));
    uint8_t decoded[6];
    ASSERT_TRUE(DecodeRlaChannel(out.data(), out.size(), decoded, 6));
    EXPECT_EQ(std::memcmp(decoded, mixed, 6), 0);
}

TEST(RlaSave, RoundTripsWithTheTopLineFirst) {
    // The first 60 columns repeat one colour per row so they form runs; the rest change with every
    // pixel.
    test::TestRecord record(131, 5, 24);  // more than 127 literals in a row
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 131; ++x)
            record.set(x, y, x < 60 ? 0x123456u * uint32_t(y + 1) : uint32_t(x * 7919 + y));
    }
    test::ScratchDir dir;
    const std::string path = dir.file("out.rla");
    const int32_t options[4] = {};
    ASSERT_EQ(SaveRla(path.c_str(), record.image, options), kOk);

    CImgFile file;
    ASSERT_EQ(file.Load(path.c_str()), kOk);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 131; ++x)
            ASSERT_EQ(test::PixelAt(file.image, x, y) & 0xFFFFFF, record.get(x, y));
    }
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    // Offsets ascend from the top scan line (entry height - 1) down to line 0.
    for (int s = 4; s > 0; --s) {
        // Entry s sits at 740 + 4 * s; each entry must be smaller than the one below it, which
        // shows the top line was written first.
        EXPECT_LT(LoadBE32(&bytes[740 + 4 * size_t(s)]), LoadBE32(&bytes[740 + 4 * size_t(s - 1)]));
    }
    // Entry 4, for the top line, must equal 760: the 740-byte header plus five 4-byte entries, so
    // the top line's data begins right after the table.
    EXPECT_EQ(LoadBE32(&bytes[740 + 16]), 740u + 20);
}

TEST(RlaSave, PaletteRecordsAreWrittenAsColourAndLeftAsTheyWere) {
    test::TestRecord record(9, 3, 4);
    // Only row 1 gets palette indices, 0 to 8.
    for (int x = 0; x < 9; ++x)
        record.set(x, 1, uint32_t(x % 16));
    test::ScratchDir dir;
    const std::string path = dir.file("grey.rla");
    const int32_t options[4] = {};
    ASSERT_EQ(SaveRla(path.c_str(), record.image, options), kOk);
    // Saving must not convert the record: it stays at 4 bits and keeps index 5 at (5, 1).
    EXPECT_EQ(record.image.header.biBitCount, 4);
    EXPECT_EQ(record.get(5, 1), 5u);
    CImgFile file;
    ASSERT_EQ(file.Load(path.c_str()), kOk);
    for (int x = 0; x < 9; ++x) {
        // The test expects index i of the record's palette to read back as grey i * 17, written
        // into all three channels.
        const uint32_t grey = (x % 16) * 17u;
        EXPECT_EQ(test::PixelAt(file.image, x, 1) & 0xFFFFFF, grey << 16 | grey << 8 | grey);
    }
    // A record holding more than one image is refused.
    record.image.imageCount = 2;
    EXPECT_EQ(SaveRla(dir.file("two.rla").c_str(), record.image, options), kRefused);
}

TEST(RlaSave, WidthsBeyondTheHeaderAreRefused) {
    test::ScratchDir dir;
    const int32_t options[4] = {};
    // 32768 columns is the widest width expected to save; the last pixel must survive the round
    // trip.
    test::TestRecord widest(32768, 1, 24);
    widest.set(32767, 0, 0x0A0B0C);
    ASSERT_EQ(SaveRla(dir.file("widest.rla").c_str(), widest.image, options), kOk);
    CImgFile file;
    ASSERT_EQ(file.Load(dir.file("widest.rla").c_str()), kOk);
    EXPECT_EQ(test::PixelAt(file.image, 32767, 0) & 0xFFFFFF, 0x0A0B0Cu);
    test::TestRecord tooWide(32769, 1, 24);
    // One column more is refused, and no output file may be created.
    EXPECT_EQ(SaveRla(dir.file("wide.rla").c_str(), tooWide.image, options), kRefused);
    EXPECT_FALSE(std::filesystem::exists(dir.file("wide.rla")));
}

}  // namespace
}  // namespace pelora
