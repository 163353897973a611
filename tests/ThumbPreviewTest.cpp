// Thumbnails of camera and progressive JPEGs: the EXIF preview stands in for
// the picture only when it fits and decodes cleanly; a progressive file's
// thumbnail matches the baseline one, even when the file ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/ThumbMaker.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/ExifBytes.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ToolReference.h"

namespace pelora {
namespace {

using test::ExifBytes;

// Colours are packed as alpha, red, green, blue from the top byte down. The two differ sharply in
// red and blue, so a probed centre pixel shows which source the thumbnail came from.
constexpr uint32_t kMainColour = 0xFFC02020;     // the picture: red
constexpr uint32_t kPreviewColour = 0xFF2020C0;  // its preview: blue

// Fills a 24-bit block record with one colour. Each pixel takes the low byte of argb first, so
// kMainColour is written as 0x20, 0x20, 0xC0 and the alpha byte is dropped.
OwnedRecord Solid(int width, int height, uint32_t argb) {
    OwnedRecord image = test::MakeBlockRecord(width, height, 24);
    // Rows are padded to the stride; only the first 3 x width bytes of each row are written.
    const size_t stride = size_t(RowStride(width, 24));
    for (int y = 0; y < height; ++y) {
        uint8_t* pixel = image->bits + size_t(y) * stride;
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = uint8_t(argb);
            pixel[1] = uint8_t(argb >> 8);
            pixel[2] = uint8_t(argb >> 16);
        }
    }
    return image;
}

class ThumbPreview : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    ThumbStore store;

    void SetUp() override { ASSERT_TRUE(store.open(dir.file("db"))); }

    // Takes the time key of the file as it lies on disk, so each call sees the key the store uses
    // for that file.
    int make(const std::string& path, Thumbnail& thumb) {
        uint32_t key = 0;
        EXPECT_TRUE(TimeKeyOfFile(path, key));
        return MakeThumbnail(store, path, key, thumb);
    }
    // Encodes through one scratch file shared by every call and returns the encoded bytes.
    std::vector<uint8_t> jpeg(const OwnedRecord& image, int quality = 90) {
        return test::JpegBytes(*image, quality, dir.file("scratch.jpg"));
    }
};

TEST_F(ThumbPreview, PreviewStandsInOnlyWhenItFitsAndDecodes) {
    const std::vector<uint8_t> main = jpeg(Solid(640, 480, kMainColour));
    const std::vector<uint8_t> preview = jpeg(Solid(160, 120, kPreviewColour));
    std::vector<uint8_t> cut = preview;
    // Keeps half of the preview's bytes, so it ends inside its data.
    cut.resize(cut.size() / 2);

    struct Case {
        const char* name;
        ExifBytes exif;
        bool used;
    };
    auto camera = [&](bool bigEndian) { return test::CameraExif(bigEndian, 6, preview); };
    // Every variant starts from the same little-endian camera EXIF and has one thing changed
    // below.
    ExifBytes otherProportions = camera(false), tooSmall = camera(false), damaged = camera(false),
              lengthPast = camera(false), offsetPast = camera(false), loop = camera(false),
              grey = camera(false), nearly = camera(false);
    otherProportions.preview = jpeg(Solid(160, 100, kPreviewColour));
    // 121 rows against 120 is 0.83 % off the 4 : 3 proportions, inside the 1 % allowed.
    nearly.preview = jpeg(Solid(160, 121, kPreviewColour));  // 0.8 % off
    // Even turned, 40 x 30 cannot fill the 49 x 66 box, so the picture itself is decoded instead.
    tooSmall.preview = jpeg(Solid(40, 30, kPreviewColour));
    damaged.preview = cut;
    lengthPast.previewLengthShift = 1 << 20;  // past the segment and the file
    offsetPast.previewOffsetShift = 0x10000;
    loop.loopToFirst = true;
    // An 8-bit grey block record, which may not stand in for a colour picture.
    grey.preview = jpeg(test::MakeBlockRecord(160, 120, 8, false, true));
    const Case cases[] = {
        {"little-endian", camera(false), true},
        {"big-endian", camera(true), true},
        {"other proportions", otherProportions, false},
        {"smaller than the fit", tooSmall, false},
        {"preview cut short", damaged, false},
        {"length past the file", lengthPast, false},
        {"offset past the segment", offsetPast, false},
        {"loop in the chain", loop, false},
        {"grey preview of a colour picture", grey, false},
        {"proportions within 1 %", nearly, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("camera" + std::to_string(index++) + ".jpg");
        test::WriteBytes(path, test::WithApp1(main, c.exif.build()));
        Thumbnail thumb;
        // Every case gives a stored thumbnail whether the preview is used or not; only its source
        // differs.
        ASSERT_EQ(make(path, thumb), kOk);
        EXPECT_TRUE(thumb.stored);
        // Held upright: 480 x 640 shown, fitted into 80 x 66.
        EXPECT_EQ(thumb.imageWidth, 480);
        EXPECT_EQ(thumb.imageHeight, 640);
        // 640 x 480 shown turned is 480 x 640. Fitted to 66 rows, the width is 480 x 66 / 640 =
        // 49.5, kept as 49.
        ASSERT_EQ(thumb.image->header.biWidth, 49);
        ASSERT_EQ(thumb.image->header.biHeight, 66);
        // The centre of the 49 x 66 thumbnail must be within 6 of the preview's blue when the
        // preview is used, and of the picture's red otherwise.
        const uint32_t centre = test::PixelAt(*thumb.image, 24, 33);
        EXPECT_LE(test::ChannelDistance(centre, c.used ? kPreviewColour : kMainColour), 6)
            << std::hex << centre;
    }
}

TEST_F(ThumbPreview, ProgressiveMatchesBaselineAndTruncatedStillGivesOne) {
    const std::string baseline = dir.file("baseline.jpg");
    test::WriteBytes(baseline, jpeg(test::MakeBlockRecord(800, 600, 24), 90));
    const std::string progressive = dir.file("progressive.jpg");
    // Rewrites the baseline file as a progressive one with jpegtran, so both carry the same coded
    // picture.
    ASSERT_EQ(test::RunTool({"jpegtran", "-progressive", "-outfile", progressive, baseline}), 0);

    Thumbnail expected;
    ASSERT_EQ(make(baseline, expected), kOk);
    Thumbnail thumb;
    ASSERT_EQ(make(progressive, thumb), kOk);
    // 800 x 600 fitted into the box gives 80 x 60, one tenth each way.
    ASSERT_EQ(thumb.image->header.biWidth, 80);
    ASSERT_EQ(thumb.image->header.biHeight, 60);
    ASSERT_EQ(expected.image->header.biWidth, 80);
    int worst = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x)
            worst = std::max(worst, test::ChannelDistance(test::PixelAt(*thumb.image, x, y),
                                                          test::PixelAt(*expected.image, x, y)));
    }
    // Only the last bit of DC differs: the first DC scan leaves it out.
    EXPECT_LE(worst, 4);

    // The later scans are never read: a last scan whose header is broken
    // stops the full decode but not the thumbnail.
    std::vector<uint8_t> broken = test::ReadBytes(progressive);
    size_t lastScan = 0;
    // Keeps the position of the last 0xFF 0xDA start-of-scan marker. The bound i + 4 keeps the
    // write below inside the buffer.
    for (size_t i = 0; i + 4 < broken.size(); ++i) {
        if (broken[i] == 0xFF && broken[i + 1] == 0xDA) lastScan = i;
    }
    ASSERT_GT(lastScan, 0u);
    broken[lastScan + 4] = 0;  // no components
    const std::string brokenPath = dir.file("broken.jpg");
    test::WriteBytes(brokenPath, broken);
    CImgFile full;
    // The full decode reads every scan and fails on this one with kDamaged.
    EXPECT_EQ(full.Load(brokenPath.c_str()), kDamaged);
    Thumbnail fromFirstScans;
    ASSERT_EQ(make(brokenPath, fromFirstScans), kOk);
    // The thumbnail of the broken file must equal, byte for byte, the thumbnail of the intact
    // progressive file.
    ASSERT_EQ(fromFirstScans.image->header.biSizeImage, thumb.image->header.biSizeImage);
    EXPECT_EQ(
        std::memcmp(fromFirstScans.image->bits, thumb.image->bits, thumb.image->header.biSizeImage),
        0);

    // Cut in the middle of the later scans, and inside the first one.
    const std::vector<uint8_t> whole = test::ReadBytes(progressive);
    for (const size_t keep : {whole.size() / 2, size_t(1200)}) {
        SCOPED_TRACE(keep);
        const std::string cut = dir.file("cut" + std::to_string(keep) + ".jpg");
        test::WriteBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + long(keep)));
        Thumbnail partial;
        // Both cut files must still give a kOk thumbnail at the full 80 x 60 size; their pixels
        // are not checked.
        ASSERT_EQ(make(cut, partial), kOk);
        EXPECT_EQ(partial.image->header.biWidth, 80);
        EXPECT_EQ(partial.image->header.biHeight, 60);
    }
}

}  // namespace
}  // namespace pelora
