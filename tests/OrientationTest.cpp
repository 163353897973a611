// Photographs upright by their orientation: the EXIF reader and the damage it
// survives, the eight orientations of JPEG and TIFF against pixels turned by
// hand, the setting that turns it off, and the lossless turn that resets the
// tag.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "image/ExifReader.h"
#include "image/ImgFile.h"
#include "image/Orientation.h"
#include "image/ResultCode.h"
#include "image/codecs/JpegTransform.h"
#include "tests/support/ExifBytes.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TiffFixture.h"

namespace pelora {
namespace {

using test::ExifBytes;

// Turns the setting for one test and back on (its default) at the end.
struct AutoRotateFor {
    explicit AutoRotateFor(bool on) { SetAutoRotate(on); }
    ~AutoRotateFor() { SetAutoRotate(true); }
};

// Where the stored pixel (sx, sy) of a w x h picture is shown, read off the
// orientation's meaning: which side of the scene the stored first row and
// first column hold.
std::array<int, 2> ShownAt(int orientation, int sx, int sy, int w, int h) {
    switch (orientation) {
        case 2:  // first row top, first column right
            return {w - 1 - sx, sy};
        case 3:  // first row bottom, first column right
            return {w - 1 - sx, h - 1 - sy};
        case 4:  // first row bottom, first column left
            return {sx, h - 1 - sy};
        case 5:  // first row left, first column top
            return {sy, sx};
        case 6:  // first row right, first column top
            return {h - 1 - sy, sx};
        case 7:  // first row right, first column bottom
            return {h - 1 - sy, w - 1 - sx};
        case 8:  // first row left, first column bottom
            return {sy, w - 1 - sx};
        default:
            return {sx, sy};
    }
}

// Every pixel of `shown` against `stored` turned by hand, each channel within
// `tolerance`.
void ExpectTurnedByHand(const ImageRecord& stored, const ImageRecord& shown, int orientation,
                        int tolerance = 0) {
    const int w = stored.header.biWidth, h = stored.header.biHeight;
    const bool sideways = orientation >= 5;
    ASSERT_EQ(shown.header.biWidth, sideways ? h : w) << orientation;
    ASSERT_EQ(shown.header.biHeight, sideways ? w : h) << orientation;
    int wrong = 0;
    for (int sy = 0; sy < h; ++sy) {
        for (int sx = 0; sx < w; ++sx) {
            const auto [x, y] = ShownAt(orientation, sx, sy, w, h);
            wrong += test::ChannelDistance(test::PixelAt(shown, x, y),
                                           test::PixelAt(stored, sx, sy)) > tolerance;
        }
    }
    EXPECT_EQ(wrong, 0) << "orientation " << orientation;
}

TEST(ExifReader, ReadsBothByteOrdersAndSurvivesDamage) {
    const std::vector<uint8_t> preview = {0xFF, 0xD8, 0xFF, 0xD9, 0, 0};
    struct Case {
        const char* name;
        ExifBytes exif;
        size_t cut;  // bytes taken off the block's end
        uint16_t orientation;
        bool preview;
    };
    ExifBytes motorola = test::CameraExif(true, 8, preview);
    ExifBytes intel = test::CameraExif(false, 6, preview);
    ExifBytes lengthPast = intel, offsetPast = intel, offsetHuge = intel, loop = intel,
              notJpeg = intel, headerPast = intel, outOfRange = intel;
    lengthPast.previewLengthShift = 1;
    offsetPast.previewOffsetShift = 4;
    offsetHuge.previewOffsetShift = 0x7FFFFFF0;
    loop.loopToFirst = true;
    notJpeg.previewOffsetShift = 1;
    notJpeg.previewLengthShift = -1;
    headerPast.firstOffset = 0xFFFFFFF0u;
    outOfRange.orientation = 9;
    const Case cases[] = {
        {"big-endian", motorola, 0, 8, true},
        {"little-endian", intel, 0, 6, true},
        {"preview length past the block", lengthPast, 0, 6, false},
        {"preview offset past the block", offsetPast, 0, 6, false},
        {"preview offset wraps", offsetHuge, 0, 6, false},
        {"chain loops back to IFD0", loop, 0, 6, false},
        {"preview not a JPEG stream", notJpeg, 0, 6, false},
        {"IFD0 past the block", headerPast, 0, 0, false},
        {"orientation out of range", outOfRange, 0, 0, true},
        {"block cut inside IFD1", intel, preview.size() + 20, 6, false},
        {"block cut inside IFD0", intel, preview.size() + 60, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> block = c.exif.build();
        ASSERT_LT(c.cut, block.size());
        block.resize(block.size() - c.cut);
        ExifInfo info;
        EXPECT_TRUE(ReadExif(block.data(), block.size(), info));
        EXPECT_EQ(info.orientation, c.orientation);
        EXPECT_EQ(info.thumbnailLength != 0, c.preview);
        if (info.thumbnailLength != 0) {
            ASSERT_LE(info.thumbnailOffset + info.thumbnailLength, block.size());
            EXPECT_EQ(block[info.thumbnailOffset], 0xFF);
            EXPECT_EQ(block[info.thumbnailOffset + 1], 0xD8);
        }
    }
    // Not an EXIF block: another APP1, a bad byte-order mark, too short.
    std::vector<uint8_t> badOrder = ExifBytes{}.build();
    badOrder[6] = 'X';
    std::vector<uint8_t> tooShort = ExifBytes{}.build();
    tooShort.resize(13);
    const std::vector<uint8_t> other = {'h', 't', 't', 'p', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    for (const auto& block : {other, badOrder, tooShort}) {
        ExifInfo info;
        EXPECT_FALSE(ReadExif(block.data(), block.size(), info)) << block.size();
        EXPECT_EQ(info.orientation, 0);
    }
}

TEST(ExifReader, RewritesTheOrientationInItsByteOrder) {
    for (const bool bigEndian : {false, true}) {
        std::vector<uint8_t> block = test::CameraExif(bigEndian, 6).build();
        ASSERT_TRUE(WriteExifOrientation(block.data(), block.size(), 1));
        ExifInfo info;
        ASSERT_TRUE(ReadExif(block.data(), block.size(), info));
        EXPECT_EQ(info.orientation, 1) << bigEndian;
        std::vector<uint8_t> none = test::CameraExif(bigEndian, 0).build();
        EXPECT_FALSE(WriteExifOrientation(none.data(), none.size(), 1));
    }
}

class Orientation : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    std::vector<uint8_t> plain;  // 48 x 32, six flat blocks, no EXIF

    void SetUp() override {
        plain = test::JpegBytes(*test::MakeBlockRecord(48, 32, 24), 95, dir.file("plain.jpg"));
    }
    std::string cameraFile(int orientation, bool bigEndian) {
        const std::string path = dir.file("o" + std::to_string(orientation) + ".jpg");
        const ExifBytes exif = test::CameraExif(bigEndian, uint16_t(orientation));
        test::WriteBytes(path, test::WithApp1(plain, exif.build()));
        return path;
    }
};

TEST_F(Orientation, JpegShowsEachOfTheEightUprightAndTheSettingOffKeepsTodaysRecord) {
    CImgFile reference;
    ASSERT_EQ(reference.Load(dir.file("plain.jpg").c_str()), kOk);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = cameraFile(orientation, orientation % 2 == 0);
        CImgFile asStored;
        {
            AutoRotateFor off(false);
            ASSERT_EQ(asStored.Load(path.c_str()), kOk);
        }
        // Off: the record is the one of the same file without EXIF, the tag aside.
        const ImageRecord& a = asStored.image;
        const ImageRecord& b = reference.image;
        EXPECT_EQ(std::memcmp(&a.header, &b.header, sizeof a.header), 0);
        EXPECT_EQ(std::memcmp(a.bits, b.bits, a.header.biSizeImage), 0);
        EXPECT_EQ(a.sourceWidth, 48);
        EXPECT_EQ(a.sourceHeight, 32);
        EXPECT_EQ(a.orientation, orientation);

        CImgFile upright;
        ASSERT_EQ(upright.Load(path.c_str()), kOk);
        ExpectTurnedByHand(asStored.image, upright.image, orientation);
        EXPECT_EQ(upright.image.orientation, orientation);
        EXPECT_EQ(upright.image.sourceWidth, orientation >= 5 ? 32 : 48);
        EXPECT_EQ(upright.image.sourceHeight, orientation >= 5 ? 48 : 32);
    }
}

TEST_F(Orientation, ReducedDecodeMeetsTheBoxAsShown) {
    // 640 x 480 held upright, shown in a tall box of 80 x 320: the shown
    // width of 480 must come down by at most 6, so a quarter, not an eighth.
    plain = test::JpegBytes(*test::MakeBlockRecord(640, 480, 24), 80, dir.file("plain.jpg"));
    CImgFile file;
    file.decodeWidth = 80;
    file.decodeHeight = 320;
    ASSERT_EQ(file.Load(cameraFile(6, false).c_str()), kOk);
    EXPECT_EQ(file.image.header.biWidth, 120);
    EXPECT_EQ(file.image.header.biHeight, 160);
    EXPECT_EQ(file.image.sourceWidth, 480);
    EXPECT_EQ(file.image.sourceHeight, 640);
}

TEST_F(Orientation, TiffShowsEachOfTheEightUpright) {
    // 5 x 3 grey samples, each its own value; the rows as stored.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        test::TiffPage page;
        page.width = 5;
        page.height = 3;
        page.orientation = uint16_t(orientation);
        for (uint8_t y = 0; y < 3; ++y)
            page.rows.push_back({uint8_t(10 * y + 1), uint8_t(10 * y + 2), uint8_t(10 * y + 3),
                                 uint8_t(10 * y + 4), uint8_t(10 * y + 5)});
        const std::string path = dir.file("o.tif");
        ASSERT_TRUE(test::WriteTiffPages(path, {page}));
        CImgFile upright;
        ASSERT_EQ(upright.Load(path.c_str()), kOk);
        EXPECT_EQ(upright.image.orientation, orientation);
        const ImageRecord& shown = upright.image;
        ASSERT_EQ(shown.header.biWidth, orientation >= 5 ? 3 : 5);
        for (int sy = 0; sy < 3; ++sy) {
            for (int sx = 0; sx < 5; ++sx) {
                const auto [x, y] = ShownAt(orientation, sx, sy, 5, 3);
                const uint32_t value = uint32_t(10 * sy + sx + 1);
                EXPECT_EQ(test::PixelAt(shown, x, y), 0xFF000000u | value * 0x010101u)
                    << sx << "," << sy;
            }
        }
    }
}

TEST_F(Orientation, LosslessTurnIsOfThePictureAsShownAndWritesOrientationOne) {
    plain = test::JpegBytes(*test::MakeBlockRecord(64, 32, 24), 90, dir.file("plain.jpg"));
    struct Case {
        int orientation;
        bool bigEndian;
        JpegTransformOp op;
        int asOrientation;  // the same turn of the shown picture as a tag would say it
    };
    const Case cases[] = {
        {6, false, JpegTransformOp::Rotate90, 6},
        {8, true, JpegTransformOp::Rotate90, 6},  // the stored rows stay as they are
        {3, false, JpegTransformOp::Mirror, 2},
        {5, true, JpegTransformOp::Rotate270, 8},
        {7, false, JpegTransformOp::Flip, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = cameraFile(c.orientation, c.bigEndian);
        CImgFile before;
        ASSERT_EQ(before.Load(path.c_str()), kOk);
        ASSERT_EQ(TransformJpegFile(path.c_str(), c.op), kOk);
        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        const uint8_t* block = nullptr;
        size_t size = 0;
        ASSERT_TRUE(FindExifSegment(bytes.data(), bytes.size(), block, size));
        ExifInfo info;
        ASSERT_TRUE(ReadExif(block, size, info));
        EXPECT_EQ(info.orientation, 1);
        CImgFile after;
        ASSERT_EQ(after.Load(path.c_str()), kOk);
        // Moving coded blocks rounds chroma a little differently.
        ExpectTurnedByHand(before.image, after.image, c.asOrientation, 3);
    }
}

}  // namespace
}  // namespace pelora
