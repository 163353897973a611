// Making thumbnails through the database: the fit, hits without decoding,
// touched files, re-sorted passes and files that do not decode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/ThumbMaker.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Jpeg.h"
#include "support/RecordBuilder.h"
#include "support/TestFiles.h"

namespace pelora {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

void WriteImage(const std::string& path, int width, int height, int depth) {
    const OwnedRecord image = test::MakeBlockRecord(width, height, depth);
    const int32_t options[4] = {75, 0, 0, 0};
    const bool jpeg = path.ends_with(".jpg");
    ASSERT_EQ(
        jpeg ? SaveJpeg(path.c_str(), *image, options) : SaveBmp(path.c_str(), *image, options), 0)
        << path;
}

struct Folder {
    Folder() {
        images = dir.path() / "images";
        std::filesystem::create_directories(images);
        EXPECT_TRUE(store.open((dir.path() / "db").string()));
    }
    std::string image(const std::string& name) const { return (images / name).string(); }
    std::vector<uint8_t> databaseBytes() const {
        std::vector<uint8_t> all;
        for (const char* name : {"image.ddf", "image.dff", "image.dtf"}) {
            const std::vector<uint8_t> bytes = ReadBytes((dir.path() / "db" / name).string());
            all.insert(all.end(), bytes.begin(), bytes.end());
            all.push_back('|');
        }
        return all;
    }
    // Makes every name in order as one pass; returns {hits, stored, failed}.
    std::vector<int> pass(const std::vector<std::string>& names) {
        std::vector<int> counts(3, 0);
        ThumbPassCursor cursor;
        for (const std::string& name : names) {
            uint32_t key = 0;
            EXPECT_TRUE(TimeKeyOfFile(image(name), key));
            Thumbnail thumb;
            const int result = MakeThumbnail(store, image(name), key, thumb, &cursor);
            counts[0] += thumb.hit;
            counts[1] += thumb.stored;
            counts[2] += result != 0;
        }
        return counts;
    }

    ScratchDir dir;
    std::filesystem::path images;
    ThumbStore store;
};

TEST(ThumbMakerTest, FitsIntoTheThumbnailBoxAt24Bits) {
    Folder folder;
    const struct {
        const char* name;
        int width, height, depth;
        int thumbWidth, thumbHeight;
    } cases[] = {
        {"small.bmp", 40, 30, 8, 40, 30},
        {"wide.bmp", 800, 600, 24, 80, 60},
        {"tall.bmp", 100, 660, 4, 10, 66},
        {"photo.jpg", 1600, 1200, 24, 80, 60},  // decoded at a reduced scale
        {"one.bmp", 80, 66, 24, 80, 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteImage(folder.image(c.name), c.width, c.height, c.depth);
        for (bool expectHit : {false, true}) {
            Thumbnail thumb;
            ASSERT_EQ(MakeThumbnail(folder.store, folder.image(c.name), 9, thumb), 0);
            EXPECT_EQ(thumb.hit, expectHit);
            EXPECT_EQ(thumb.stored, !expectHit);
            EXPECT_EQ(thumb.image->header.biWidth, c.thumbWidth);
            EXPECT_EQ(thumb.image->header.biHeight, c.thumbHeight);
            EXPECT_EQ(thumb.image->header.biBitCount, 24);
            EXPECT_EQ(thumb.imageWidth, c.width);
            EXPECT_EQ(thumb.imageHeight, c.height);
            EXPECT_EQ(thumb.bitCount, c.depth);
        }
    }
}

TEST(ThumbMakerTest, SecondPassHitsAndLeavesTheFilesAlone) {
    Folder folder;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("img" + std::to_string(i) + (i % 2 ? ".bmp" : ".jpg"));
        WriteImage(folder.image(names.back()), 120 + i, 90, 24);
    }
    EXPECT_EQ(folder.pass(names), (std::vector<int>{0, 12, 0}));
    const std::vector<uint8_t> after = folder.databaseBytes();
    EXPECT_EQ(folder.pass(names), (std::vector<int>{12, 0, 0}));
    // Re-sorted, the lookups go round the chain instead of adding records.
    EXPECT_EQ(folder.pass({names.rbegin(), names.rend()}), (std::vector<int>{12, 0, 0}));
    EXPECT_EQ(folder.pass({names[5], names[0], names[11], names[3]}), (std::vector<int>{4, 0, 0}));
    EXPECT_EQ(folder.databaseBytes(), after);

    // Touching one file makes exactly one new record.
    const auto touched = folder.image(names[4]);
    std::filesystem::last_write_time(
        touched, std::filesystem::last_write_time(touched) + std::chrono::seconds(5));
    EXPECT_EQ(folder.pass(names), (std::vector<int>{11, 1, 0}));
    EXPECT_EQ(folder.pass(names), (std::vector<int>{12, 0, 0}));
    const ThumbCheckReport report = folder.store.check();
    EXPECT_FALSE(report.damaged());
    EXPECT_EQ(report.records, 13u);
}

TEST(ThumbMakerTest, FileThatDoesNotDecodeLeavesNoRecord) {
    Folder folder;
    WriteBytes(folder.image("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J'});
    WriteImage(folder.image("good.bmp"), 10, 10, 24);
    EXPECT_EQ(folder.pass({"good.bmp"}), (std::vector<int>{0, 1, 0}));
    const std::vector<uint8_t> before = folder.databaseBytes();
    for (int visit = 0; visit < 2; ++visit) {
        Thumbnail thumb;
        EXPECT_NE(MakeThumbnail(folder.store, folder.image("broken.jpg"), 3, thumb), 0);
        EXPECT_FALSE(thumb.hit);
        EXPECT_FALSE(thumb.stored);
        EXPECT_EQ(thumb.image->bits, nullptr);
    }
    EXPECT_EQ(folder.databaseBytes(), before);
}

}  // namespace
}  // namespace pelora
