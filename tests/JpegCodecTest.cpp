// The JPEG codec through CImgFile and its stream entry points: scaled
// decoding, grey files, refusals, the saver's depths and the streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "image/GuardedLoad.h"
#include "image/ImgFile.h"
#include "image/codecs/Jpeg.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::ChannelDistance;
using test::PixelAt;

// Centres of the flat 16 x 16 blocks survive JPEG coding within a few levels.
int WorstBlockCentreDistance(const ImageRecord& a, const ImageRecord& b) {
    // Samples (8, 8), (24, 8) and so on, the centre of each 16 x 16 block, and returns the largest
    // ChannelDistance; b must be at least as large as a.
    int worst = 0;
    for (int y = 8; y < a.header.biHeight; y += 16) {
        for (int x = 8; x < a.header.biWidth; x += 16) {
            worst = std::max(worst, ChannelDistance(PixelAt(a, x, y), PixelAt(b, x, y)));
        }
    }
    return worst;
}

class JpegLargeFile : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The 4000 x 3000 file is written once, at quality 75, for every test in the suite. It is
        // removed with the scratch directory in TearDownTestSuite.
        scratch_ = new test::ScratchDir;
        const OwnedRecord image = test::MakeBlockRecord(4000, 3000, 24);
        const int32_t options[4] = {75, 0, 0, 0};
        ASSERT_EQ(SaveJpeg(scratch_->file("photo.jpg").c_str(), *image, options), 0);
    }
    static void TearDownTestSuite() { delete scratch_; }
    static test::ScratchDir* scratch_;
};
test::ScratchDir* JpegLargeFile::scratch_ = nullptr;

TEST_F(JpegLargeFile, BoxAndPercentagePickTheDctScale) {
    struct Case {
        int32_t boxWidth, boxHeight, percent, width, height;
    };
    // Each row holds the box width and height, the percentage, then the expected size. Every
    // expected size is 4000 x 3000 divided by 1, 2, 4 or 8.
    const Case cases[] = {
        {80, 66, 0, 500, 375},        // q = 60: 1/8
        {2000, 1500, 0, 2000, 1500},  // q = 2: 1/2
        {2001, 1501, 0, 4000, 3000},  // q = 1: full size
        {1000, 0, 25, 1000, 750},     // half a box is no box: the percentage holds
        {0, 0, 25, 1000, 750},        // q = 4: 1/4
        {0, 0, 12, 500, 375},         // q = 8
        {0, 0, 50, 4000, 3000},      {0, 0, 0, 4000, 3000},
        {500, 375, 50, 500, 375},  // a box outranks the percentage
    };
    for (const Case& c : cases) {
        CImgFile file;
        file.decodeWidth = c.boxWidth;
        file.decodeHeight = c.boxHeight;
        file.decodeOption = c.percent;
        ASSERT_EQ(file.Load(scratch_->file("photo.jpg").c_str()), 0);
        EXPECT_EQ(file.image.header.biWidth, c.width)
            << c.boxWidth << "x" << c.boxHeight << " " << c.percent;
        EXPECT_EQ(file.image.header.biHeight, c.height)
            << c.boxWidth << "x" << c.boxHeight << " " << c.percent;
        // The source size stays 4000 x 3000 whatever scale was decoded.
        EXPECT_EQ(file.image.sourceWidth, 4000);
        EXPECT_EQ(file.image.sourceHeight, 3000);
        EXPECT_EQ(file.image.compression, kCompressionJpegYCbCr);
        EXPECT_EQ(file.image.state, Complete);
    }
}

TEST(JpegCodec, GreyFileIsEightBitsWithTheGreyPalette) {
    test::ScratchDir dir;
    const OwnedRecord grey = test::MakeBlockRecord(64, 48, 8, false, true);
    const int32_t options[4] = {90, 0, 0, 0};
    ASSERT_EQ(SaveJpeg(dir.file("grey.jpg").c_str(), *grey, options), 0);
    CImgFile file;
    ASSERT_EQ(file.Load(dir.file("grey.jpg").c_str()), 0);
    const ImageRecord& image = file.image;
    EXPECT_EQ(image.header.biBitCount, 8);
    EXPECT_EQ(image.header.biClrUsed, 256u);
    EXPECT_EQ(image.compression, kCompressionJpegGrey);
    // A grey file reports no colour masks; its pixels index the ramp palette checked below.
    EXPECT_EQ(image.redMask | image.greenMask | image.blueMask, 0u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(image.palette[i].rgbRed, i);
        EXPECT_EQ(image.palette[i].rgbBlue, i);
    }
    // At quality 90, block centres stay within 4 levels.
    EXPECT_LE(WorstBlockCentreDistance(image, *grey), 4);
}

TEST(JpegCodec, RefusalsAndDamage) {
    test::ScratchDir dir;
    const std::string original = test::CorpusPath("libjpeg-turbo/testorig.jpg").string();
    std::vector<uint8_t> bytes = test::ReadBytes(original);

    std::vector<uint8_t> half(bytes.begin(), bytes.begin() + bytes.size() / 2);
    test::WriteBytes(dir.file("truncated.jpg"), half);
    // The PNG signature bytes come first, with the JPEG start marker FF D8 only after them.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0xFF, 0xD8};
    test::WriteBytes(dir.file("png.jpg"), png);
    test::WriteBytes(dir.file("one.jpg"), {0xFF});
    // Only the first 300 bytes of the corpus file.
    std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 300);
    test::WriteBytes(dir.file("header-only.jpg"), header);

    struct Case {
        std::string path;
        int result;
    };
    // Each path maps to the result Load must return. The missing file and the one-byte file share
    // one code.
    const Case cases[] = {
        {dir.file("truncated.jpg"), 0},  // libjpeg pads the missing data
        {dir.file("png.jpg"), 3},
        {dir.file("one.jpg"), 5},
        {dir.file("missing.jpg"), 5},
        {dir.file("header-only.jpg"), 2},
        {test::CorpusPath("libjpeg-turbo/monkey12.jpg").string(), 2},  // 12-bit samples
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(file.Load(c.path.c_str()), c.result) << c.path;
        // Pixels exist, and the state is Complete, only after a successful load.
        EXPECT_EQ(file.image.bits != nullptr, c.result == 0) << c.path;
        EXPECT_EQ(file.image.state == Complete, c.result == 0) << c.path;
    }
    CImgFile truncated;
    ASSERT_EQ(truncated.Load(dir.file("truncated.jpg").c_str()), 0);
    // The header lies in the first half, so the truncated file still reports the full 227 x 149
    // size.
    EXPECT_EQ(truncated.image.header.biWidth, 227);
    EXPECT_EQ(truncated.image.header.biHeight, 149);
}

TEST(JpegCodec, NegativeQualityWritesNothing) {
    test::ScratchDir dir;
    const OwnedRecord image = test::MakeBlockRecord(16, 16, 24);
    const int32_t options[4] = {-1, 0, 0, 0};
    // A negative quality is refused before any output is opened, which leaves the scratch
    // directory empty.
    EXPECT_EQ(SaveJpeg(dir.file("q.jpg").c_str(), *image, options), 8);
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.jpg")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Depths 1, 4, 8 with colours, 16 and 32 are written as colour pictures;
// 8 bits with the grey ramp stay grey; depths the saver cannot write give 5.
TEST(JpegCodec, SaverWritesEveryDepthWithItsColours) {
    struct Case {
        int depth;
        bool grey;
        int result;
        int loadedDepth;
    };
    // Each case gives the depth, whether to use the grey ramp, the expected result and the depth
    // the written file loads back at.
    const Case cases[] = {
        {1, false, 0, 24},  {4, false, 0, 24},  {8, false, 0, 24},  {8, true, 0, 8},
        {16, false, 0, 24}, {24, false, 0, 24}, {32, false, 0, 24}, {2, false, 5, 0},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        const OwnedRecord image = test::MakeBlockRecord(80, 48, c.depth, false, c.grey);
        const std::string path =
            dir.file("d" + std::to_string(c.depth) + (c.grey ? "g" : "") + ".jpg");
        const int32_t options[4] = {95, 0, 0, 0};
        ASSERT_EQ(SaveJpeg(path.c_str(), *image, options), c.result) << c.depth;
        if (c.result == 0) {
            CImgFile file;
            ASSERT_EQ(file.Load(path.c_str()), 0);
            EXPECT_EQ(file.image.header.biBitCount, c.loadedDepth) << c.depth;
            // Quality 95 keeps block centres within 12 levels, which leaves room for the colour
            // conversion of indexed and 16-bit sources.
            EXPECT_LE(WorstBlockCentreDistance(file.image, *image), 12) << c.depth;
        } else {
            // A refused depth leaves no file behind.
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
}

TEST(JpegCodec, AppendedStreamsReadBackAtTheirOffsets) {
    test::ScratchDir dir;
    const OwnedRecord first = test::MakeBlockRecord(96, 64, 24);
    const OwnedRecord second = test::MakeBlockRecord(33, 17, 8, false, true);

    const std::string database = dir.file("thumbs.db");
    // Nine header bytes, so the first stream is expected at offset 9.
    test::WriteBytes(database, {'h', 'e', 'a', 'd', 'e', 'r', 0, 1, 2});
    // Opened read-write without truncation, so the header stays and LoadJpegStream can later read
    // through the same handle.
    std::FILE* file = std::fopen(database.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(AppendJpegStream(*first, file), 0);
    ASSERT_EQ(std::fseek(file, 0, SEEK_END), 0);
    // The second stream's offset is wherever the file ends after the first stream.
    const long secondOffset = std::ftell(file);
    ASSERT_EQ(AppendJpegStream(*second, file), 0);

    // The appender uses libjpeg's default quality, 75: a file saved at 75 decodes alike.
    const int32_t options[4] = {75, 0, 0, 0};
    const std::pair<const ImageRecord*, long> streams[] = {{&*first, 9}, {&*second, secondOffset}};
    for (const auto& [record, offset] : streams) {
        OwnedRecord owned;
        ImageRecord& streamed = *owned;
        // Each stream is decoded from its offset through GuardedLoad, then compared byte for byte
        // with the same record saved at quality 75 and loaded by CImgFile.
        ASSERT_EQ(GuardedLoad(streamed, [&] { return LoadJpegStream(streamed, file, offset); }), 0);
        ASSERT_EQ(SaveJpeg(dir.file("same.jpg").c_str(), *record, options), 0);
        CImgFile saved;
        ASSERT_EQ(saved.Load(dir.file("same.jpg").c_str()), 0);
        ASSERT_EQ(streamed.header.biWidth, saved.image.header.biWidth);
        ASSERT_EQ(streamed.header.biHeight, saved.image.header.biHeight);
        ASSERT_EQ(streamed.header.biBitCount, saved.image.header.biBitCount);
        const size_t bytes =
            size_t(RowStride(streamed.header.biWidth, streamed.header.biBitCount)) *
            size_t(streamed.header.biHeight);
        EXPECT_EQ(0, std::memcmp(streamed.bits, saved.image.bits, bytes));
        EXPECT_EQ(streamed.sourceWidth, 0);  // the stream loader leaves the source size alone
    }
    OwnedRecord damaged;
    // Inside the header: no JPEG there.
    EXPECT_EQ(GuardedLoad(*damaged, [&] { return LoadJpegStream(*damaged, file, 3); }), 2);
    // The refused stream leaves no pixels.
    EXPECT_EQ(damaged->bits, nullptr);
    std::fclose(file);
}

}  // namespace
}  // namespace pelora
