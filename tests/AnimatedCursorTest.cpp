// The animated cursor reader on built files and on the public samples.
#include <gtest/gtest.h>

#include <functional>

#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/IconBytes.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::AniFileBytes;
using test::AnihChunk;
using test::RiffChunk;
using test::WordsChunk;

// Writes the bytes to cursor.ani in a fresh scratch folder and returns the loader's result code,
// so each case is read from a real file path.
int LoadAniBytes(const std::vector<uint8_t>& bytes, CImgFile& file) {
    test::ScratchDir dir;
    const std::string path = dir.file("cursor.ani");
    test::WriteBytes(path, bytes);
    return file.Load(path.c_str());
}

// A 2 x 2 one-bit picture whose first pixel is `colour`.
std::vector<uint8_t> IconChunk(std::vector<uint32_t> colours) {
    // Builds one picture per colour and puts them all into one icon file inside a single chunk;
    // each first pixel is palette index 1, which holds that picture's colour.
    std::vector<std::vector<uint8_t>> images;
    for (uint32_t colour : colours) {
        test::IconImageBytes image;
        image.width = 2;
        image.height = 2;
        image.depth = 1;
        image.palette = {0x000000, colour};
        image.pixels = {1, 0, 0, 0};
        images.push_back(image.build());
    }
    return RiffChunk("icon", test::IconFileBytes(1, images));
}

// The first picture lives in the image record itself, so only the pictures after it have a delay
// here: four pictures give three delays.
std::vector<int32_t> Delays(const ImageRecord& image) {
    std::vector<int32_t> delays;
    for (const FrameRecord* f = image.firstFrame; f != nullptr; f = f->next)
        delays.push_back(f->delay);
    return delays;
}

TEST(AnimatedCursor, PicturesFromEveryIconChunkInFileOrder) {
    // Three icon chunks carry one, one and two pictures, four in all; the INFO list before them
    // must be skipped without adding anything.
    const auto bytes = AniFileBytes(
        {AnihChunk(4, 4, 10, 1),
         RiffChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x', 0}),
         RiffChunk("LIST", [] {
             std::vector<uint8_t> list = {'f', 'r', 'a', 'm'};
             for (uint32_t c : {0x110000u, 0x220000u}) {
                 auto chunk = IconChunk({c});
                 list.insert(list.end(), chunk.begin(), chunk.end());
             }
             auto two = IconChunk({0x330000, 0x440000});
             list.insert(list.end(), two.begin(), two.end());
             return list;
         }())});
    CImgFile file;
    ASSERT_EQ(LoadAniBytes(bytes, file), kOk);
    const ImageRecord& image = file.image;
    EXPECT_EQ(image.kind, Animation);
    EXPECT_EQ(image.formatCode, kFormatAnimatedCursor);
    EXPECT_EQ(image.imageCount, 4);
    EXPECT_EQ(image.sequence, nullptr);
    EXPECT_EQ(test::PixelAt(image, 0, 0), 0xFF110000u);
    uint32_t colour = 0x220000;
    int index = 1;
    // Frames start at index 1 with colour 0x220000 and step by 0x110000, so the third frame must
    // hold 0x440000, the second picture of the last chunk.
    for (const FrameRecord* f = image.firstFrame; f != nullptr; f = f->next, colour += 0x110000) {
        EXPECT_EQ(f->index, index++);
        EXPECT_EQ(f->owner, &image);
        EXPECT_EQ(test::PixelAt(f->header, f->palette, f->bits, 0, 0, 0, 0, 0, 0),
                  0xFF000000u | colour);
    }
    EXPECT_EQ(index, 4);
    // A header rate of 10 jiffies is expected as a delay of 160, that is 16 per jiffy.
    EXPECT_EQ(Delays(image), (std::vector<int32_t>{160, 160, 160})) << "10 jiffies of the header";
}

TEST(AnimatedCursor, RatesFollowTheSequence) {
    const auto icons = IconChunk({1, 2, 3, 4});
    CImgFile withSequence;
    // Six steps over four pictures: the sequence repeats pictures 1 and 2, each at two steps with
    // different rates, while picture 3 appears only at step 3, with rate 4, giving 64.
    ASSERT_EQ(
        LoadAniBytes(AniFileBytes({AnihChunk(4, 6, 10, 1), WordsChunk("seq ", {0, 1, 2, 3, 2, 1}),
                                   WordsChunk("rate", {1, 2, 3, 4, 5, 6}), icons}),
                     withSequence),
        kOk);
    ASSERT_EQ(withSequence.image.sequenceLength, 6);
    EXPECT_EQ(std::vector<int32_t>(withSequence.image.sequence, withSequence.image.sequence + 6),
              (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
    // Picture 1 keeps the rate of step 5, picture 2 that of step 4.
    EXPECT_EQ(Delays(withSequence.image), (std::vector<int32_t>{6 * 16, 5 * 16, 4 * 16}));

    CImgFile withoutSequence;
    ASSERT_EQ(LoadAniBytes(
                  AniFileBytes({AnihChunk(4, 4, 10, 1), WordsChunk("rate", {1, 2, 3, 4}), icons}),
                  withoutSequence),
              kOk);
    // Without a sequence, rate n belongs to picture n: rates 2, 3 and 4 for pictures 1 to 3 give
    // 32, 48 and 64.
    EXPECT_EQ(Delays(withoutSequence.image), (std::vector<int32_t>{32, 48, 64}));

    CImgFile shortRates;
    ASSERT_EQ(
        LoadAniBytes(AniFileBytes({AnihChunk(4, 4, 10, 1), WordsChunk("rate", {1, 2}), icons}),
                     shortRates),
        kOk);
    EXPECT_EQ(Delays(shortRates.image), (std::vector<int32_t>{32, 160, 160}))
        << "pictures past the rate chunk play at the header's rate";
}

TEST(AnimatedCursor, DamagedFilesAreRefused) {
    const auto icons = IconChunk({1, 2});
    std::vector<uint8_t> longChunk = AniFileBytes({AnihChunk(2, 2, 10, 1), icons});
    // Byte 60 comes after the 12-byte RIFF header, the anih chunk's 8-byte header and 36-byte
    // body, and the icon chunk's 4-byte id; setting it makes the chunk claim bytes past the end of
    // the file.
    longChunk[12 + 4 + 4 + 36 + 4] = 0xFF;  // the icon chunk's length
    std::vector<uint8_t> longList =
        AniFileBytes({AnihChunk(2, 2, 10, 1), RiffChunk("LIST", {'f', 'r'})});
    std::vector<uint8_t> badOffset = AniFileBytes({AnihChunk(2, 2, 10, 1), icons});
    // The index skips the 12-byte RIFF header, the 44-byte anih chunk, the icon chunk's 8-byte
    // header and the 6-byte icon file header, then goes 12 bytes into the first 16-byte directory
    // entry, where the image offset is stored.
    badOffset[12 + 44 + 8 + 6 + 12] = 0xF0;  // first image's offset inside the icon chunk
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Only the file that holds just the 12-byte header and the one whose form type is not ACON
    // count as a wrong format; every other case is a damaged animated cursor.
    const std::vector<Case> cases = {
        {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'}, kWrongFormat},
        {"not ACON",
         [] {
             auto b = AniFileBytes({AnihChunk(2, 2, 10, 1), IconChunk({1})});
             // Byte 8 is the first letter of the form type, which follows RIFF and the 4-byte
             // size.
             b[8] = 'W';
             return b;
         }(),
         kWrongFormat},
        {"frames not icons", AniFileBytes({AnihChunk(2, 2, 10, 0), icons}), kDamaged},
        {"no anih", AniFileBytes({icons}), kDamaged},
        {"no icon", AniFileBytes({AnihChunk(2, 2, 10, 1)}), kDamaged},
        {"icon before anih", AniFileBytes({icons, AnihChunk(2, 2, 10, 1)}), kDamaged},
        {"second anih", AniFileBytes({AnihChunk(2, 2, 10, 1), icons, AnihChunk(2, 2, 10, 1)}),
         kDamaged},
        {"nested RIFF", AniFileBytes({AnihChunk(2, 2, 10, 1), icons, RiffChunk("RIFF", {})}),
         kDamaged},
        {"sequence index too large",
         AniFileBytes({AnihChunk(2, 2, 10, 1), WordsChunk("seq ", {0, 2}), icons}), kDamaged},
        {"chunk past the end", longChunk, kDamaged},
        {"list past the end", longList, kDamaged},
        {"image offset outside the chunk", badOffset, kDamaged},
        {"short anih", AniFileBytes({RiffChunk("anih", {36, 0, 0, 0}), icons}), kDamaged},
    };
    for (const Case& c : cases) {
        CImgFile file;
        EXPECT_EQ(LoadAniBytes(c.bytes, file), c.result) << c.name;
        // A refused file must leave no pixels, frames or sequence behind.
        EXPECT_EQ(file.image.bits, nullptr) << c.name;
        EXPECT_EQ(file.image.firstFrame, nullptr) << c.name;
        EXPECT_EQ(file.image.sequence, nullptr) << c.name;
    }
}

uint32_t FramePixel(const FrameRecord& f, int x, int y) {
    return test::PixelAt(f.header, f.palette, f.bits, f.redMask, f.greenMask, f.blueMask,
                         f.alphaMask, x, y);
}

// Where the expected picture is opaque, the pixels must match.
int Mismatches(const test::RgbaImage& expected, const std::function<uint32_t(int, int)>& pixel) {
    int wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // Only pixels that are fully opaque in the reference are compared, and only by their
            // RGB bits, so colours under transparency and the alpha channel never count.
            const uint32_t want = expected.at(x, y);
            if (want >> 24 == 0xFF && (pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF)) ++wrong;
        }
    }
    return wrong;
}

TEST(AnimatedCursor, KdeSampleMatchesItsFramesSequenceAndRates) {
    CImgFile file;
    ASSERT_EQ(file.Load(test::CorpusPath("kde-kimageformats/ani/test.ani").c_str()), kOk);
    const ImageRecord& image = file.image;
    ASSERT_EQ(image.imageCount, 3);
    ASSERT_EQ(image.sequenceLength, 4);
    EXPECT_EQ(std::vector<int32_t>(image.sequence, image.sequence + 4),
              (std::vector<int32_t>{0, 1, 2, 1}));
    // Step 1 (picture 1) has 20 jiffies and step 3 (picture 1 again) 10: the last one holds.
    EXPECT_EQ(Delays(image), (std::vector<int32_t>{160, 160}));
    std::vector<test::RgbaImage> expected(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(test::ReadPng(
            test::CorpusPath("kde-kimageformats/ani/test_" + std::to_string(i + 1) + ".png")
                .string(),
            expected[size_t(i)]));
    }
    EXPECT_EQ(image.header.biWidth, expected[0].width);
    // The first picture is read from the image record and the others from the frame list in order,
    // each against its own reference PNG.
    EXPECT_EQ(Mismatches(expected[0], [&](int x, int y) { return test::PixelAt(image, x, y); }), 0);
    const FrameRecord* f = image.firstFrame;
    for (int i = 1; i < 3; ++i, f = f->next) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(
            Mismatches(expected[size_t(i)], [&](int x, int y) { return FramePixel(*f, x, y); }), 0)
            << i;
    }
}

TEST(AnimatedCursor, CorpusSamplesLoadOrFailCleanly) {
    CImgFile sample;
    // A sample from the corpus must load as an animation with more than one picture, while a
    // damaged file from its fail folder must be refused with no pixel buffer left.
    EXPECT_EQ(sample.Load(test::CorpusPath("gdk-pixbuf/misc/test-animation.ani").c_str()), kOk);
    EXPECT_EQ(sample.image.kind, Animation);
    EXPECT_GT(sample.image.imageCount, 1);
    CImgFile hostile;
    EXPECT_EQ(hostile.Load(test::CorpusPath("gdk-pixbuf/fail/CVE-2022-48622.ani").c_str()),
              kDamaged);
    EXPECT_EQ(hostile.image.bits, nullptr);
}

}  // namespace
}  // namespace pelora
