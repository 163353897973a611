// Lossless turns and mirrors of JPEG files, compared with what jpegtran (the
// libjpeg-turbo tool) makes of the same file, and the cases they refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"
#include "image/codecs/JpegTransform.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

// Saves a 24-bit block picture at quality 85. The fatal assertion only leaves this helper, so each
// caller goes on even when the save fails.
void WriteJpeg(const std::string& path, int width, int height) {
    const OwnedRecord image = test::MakeBlockRecord(width, height, 24);
    const int32_t options[4] = {85, 0, 0, 0};
    ASSERT_EQ(SaveJpeg(path.c_str(), *image, options), kOk);
}

// Decoded size and pixels of a file.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
};
// Loads the file and copies biSizeImage bytes of its pixels. A failed load is recorded by the
// EXPECT and returns a zero size with no bytes, so the comparisons that follow fail instead of
// crashing.
Decoded Decode(const std::string& path) {
    CImgFile file;
    EXPECT_EQ(file.Load(path.c_str()), kOk) << path;
    Decoded out;
    const ImageRecord& image = file.image;
    if (image.bits == nullptr) return out;
    out.width = image.header.biWidth;
    out.height = image.header.biHeight;
    out.bits.assign(image.bits, image.bits + image.header.biSizeImage);
    return out;
}

// jpegtran holds the arguments that ask jpegtran for the same turn. sideways marks the turns that
// swap width and height.
struct TransformCase {
    JpegTransformOp op;
    std::vector<std::string> jpegtran;
    bool sideways;
};

// 64 x 48 is whole 16 x 16 blocks both ways, so jpegtran's -perfect, which fails rather than trim
// edge blocks, accepts every case here.
TEST(JpegTransform, MatchesJpegtranForEveryTransform) {
    const TransformCase cases[] = {
        {JpegTransformOp::Rotate90, {"-rotate", "90"}, true},
        {JpegTransformOp::Rotate180, {"-rotate", "180"}, false},
        {JpegTransformOp::Rotate270, {"-rotate", "270"}, true},
        {JpegTransformOp::Mirror, {"-flip", "horizontal"}, false},
        {JpegTransformOp::Flip, {"-flip", "vertical"}, false},
    };
    test::ScratchDir dir;
    const std::string original = dir.file("original.jpg");
    WriteJpeg(original, 64, 48);
    const Decoded before = Decode(original);
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.jpegtran[0] + " " + c.jpegtran[1]);
        const std::string ours = dir.file("ours.jpg");
        const std::string theirs = dir.file("theirs.jpg");
        // TransformJpegFile rewrites the file in place, so each case starts from a fresh copy of
        // the original. jpegtran instead reads the original and writes to its own output.
        test::WriteBytes(ours, test::ReadBytes(original));
        ASSERT_EQ(TransformJpegFile(ours.c_str(), c.op), kOk);
        std::vector<std::string> argv = {"jpegtran", "-perfect"};
        argv.insert(argv.end(), c.jpegtran.begin(), c.jpegtran.end());
        argv.insert(argv.end(), {"-outfile", theirs, original});
        ASSERT_EQ(test::RunTool(argv), 0);
        const Decoded mine = Decode(ours);
        const Decoded reference = Decode(theirs);
        EXPECT_EQ(mine.width, c.sideways ? 48 : 64);
        EXPECT_EQ(mine.height, c.sideways ? 64 : 48);
        EXPECT_EQ(mine.width, reference.width);
        EXPECT_EQ(mine.height, reference.height);
        // Matching jpegtran alone would also pass if both left the picture untouched. The next
        // check rules that out, since the block picture changes under each of the five transforms.
        EXPECT_TRUE(mine.bits == reference.bits) << "pixels differ from jpegtran's";
        EXPECT_FALSE(mine.bits == before.bits) << "the picture did not change";
    }
}

TEST(JpegTransform, TurnsTwiceBackToTheSamePixels) {
    test::ScratchDir dir;
    const std::string path = dir.file("a.jpg");
    WriteJpeg(path, 64, 32);
    const Decoded before = Decode(path);
    // 64 x 32 is whole blocks, so a quarter turn each way must give back exactly the first decode.
    ASSERT_EQ(TransformJpegFile(path.c_str(), JpegTransformOp::Rotate90), kOk);
    ASSERT_EQ(TransformJpegFile(path.c_str(), JpegTransformOp::Rotate270), kOk);
    EXPECT_TRUE(Decode(path).bits == before.bits) << "a lossless turn lost something";
}

TEST(JpegTransform, RefusalsLeaveTheFileAsItWas) {
    struct Refusal {
        int width, height;
        JpegTransformOp op;
        int expected;
    };
    // The saver writes 4:2:0, coding blocks of 16 x 16.
    const Refusal cases[] = {
        {70, 48, JpegTransformOp::Mirror, kRefused},
        {70, 48, JpegTransformOp::Rotate270, kRefused},
        {64, 50, JpegTransformOp::Flip, kRefused},
        {64, 50, JpegTransformOp::Rotate90, kRefused},
        {64, 50, JpegTransformOp::Rotate180, kRefused},
        {64, 50, JpegTransformOp::Mirror, kOk},
    };
    test::ScratchDir dir;
    for (const Refusal& c : cases) {
        const std::string path = dir.file("r.jpg");
        WriteJpeg(path, c.width, c.height);
        // The bytes are taken before the call, so a refusal can be shown to leave the file byte
        // for byte as it was.
        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        EXPECT_EQ(TransformJpegFile(path.c_str(), c.op), c.expected)
            << c.width << "x" << c.height << " op " << int(c.op);
        if (c.expected != kOk) {
            EXPECT_EQ(test::ReadBytes(path), bytes);
        }
    }
    const std::string damaged = dir.file("damaged.jpg");
    // Ten bytes that are not a JPEG give kDamaged and stay at their size. A path with no file
    // gives kFileError.
    test::WriteBytes(damaged, {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
    EXPECT_EQ(TransformJpegFile(damaged.c_str(), JpegTransformOp::Rotate90), kDamaged);
    EXPECT_EQ(test::ReadBytes(damaged).size(), 10u);
    EXPECT_EQ(TransformJpegFile(dir.file("missing.jpg").c_str(), JpegTransformOp::Flip),
              kFileError);
}

TEST(JpegTransform, KeepsThePermissionsAndLeavesNoTemporaryFile) {
    test::ScratchDir dir;
    const std::string path = dir.file("p.jpg");
    WriteJpeg(path, 32, 32);
    // The mode is set to something other than the default, so the check after the turn shows the
    // permissions were carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(TransformJpegFile(path.c_str(), JpegTransformOp::Rotate180), kOk);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The scratch directory must hold only p.jpg, so no temporary file is left beside it.
    EXPECT_EQ(test::FilesUnder(dir.path(), {}).size(), 1u);
}

}  // namespace
}  // namespace pelora
