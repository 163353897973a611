// Making thumbnails through the database: the fit, hits without decoding,
// touched files, re-sorted passes, files that do not decode, and one pass
// that leaves a damaged database whole with every image in it once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "browser/ThumbMaker.h"
#include "image/ByteReader.h"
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

struct StoredRecord {
    uint32_t offset;
    uint32_t thumbOffset;
};

// The records of image.dff in file order: they lie one behind the other.
std::vector<StoredRecord> RecordsInFileOrder(const std::vector<uint8_t>& dff) {
    std::vector<StoredRecord> records;
    for (size_t at = 32; at + 24 <= dff.size(); at += 24 + LoadLE16(dff.data() + at + 22))
        records.push_back({uint32_t(at), LoadLE32(dff.data() + at + 6)});
    return records;
}

// How many records each name has in a folder's chain, read from the file.
std::map<std::string, int> NamesInChain(ThumbStore& store, const std::string& folderPath,
                                        const std::vector<uint8_t>& dff) {
    std::map<std::string, int> names;
    for (uint32_t at = store.findFolder(folderPath).firstFile; at != 0 && at + 24 <= dff.size();
         at = LoadLE32(dff.data() + at + 18)) {
        ++names[reinterpret_cast<const char*>(dff.data() + at + 24)];
    }
    return names;
}

// A folder and its subfolder, filled; damage, one pass, then the database
// must be whole with every image in it once, hit the next time.
class DamagedFolderTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::filesystem::create_directories(folder.images / "sub");
        for (int i = 0; i < 8; ++i) {
            names.push_back((i >= 5 ? "sub/img" : "img") + std::to_string(i) + ".bmp");
            WriteImage(folder.image(names.back()), 60 + 7 * i, 40, 24);
        }
        ASSERT_EQ(folder.pass(names), (std::vector<int>{0, 8, 0}));
        for (const char* name : {"image.ddf", "image.dff", "image.dtf"})
            sound[name] = ReadBytes(file(name));
        records = RecordsInFileOrder(sound["image.dff"]);
        ASSERT_EQ(records.size(), names.size());
    }
    std::string file(const std::string& name) const {
        return (folder.dir.path() / "db" / name).string();
    }
    void restore() {
        for (const auto& [name, bytes] : sound)
            WriteBytes(file(name), bytes);
    }
    // One pass after reopening; the database must then be whole, with each
    // image once and hit by the next pass. Returns {hits, stored, failed}.
    std::vector<int> passAndCheck() {
        EXPECT_TRUE(folder.store.open((folder.dir.path() / "db").string()));
        const std::vector<int> counts = folder.pass(names);
        const ThumbCheckReport report = folder.store.check();
        EXPECT_FALSE(report.damaged()) << report.problems.front();
        EXPECT_EQ(report.streamsDecoded, names.size());
        const std::vector<uint8_t> dff = ReadBytes(file("image.dff"));
        std::map<std::string, int> found = NamesInChain(folder.store, folder.image(""), dff);
        for (const auto& [name, count] : NamesInChain(folder.store, folder.image("sub/"), dff))
            found["sub/" + name] += count;
        for (const std::string& name : names)
            EXPECT_EQ(found[name], 1) << name;
        EXPECT_EQ(found.size(), names.size());
        EXPECT_EQ(folder.pass(names), (std::vector<int>{8, 0, 0}));
        return counts;
    }

    Folder folder;
    std::vector<std::string> names;
    std::map<std::string, std::vector<uint8_t>> sound;
    std::vector<StoredRecord> records;
};

TEST_F(DamagedFolderTest, FileCutAnywhereIsMendedByOnePass) {
    const size_t nodesSize = sound["image.ddf"].size();
    const size_t recordsSize = sound["image.dff"].size();
    const size_t streamsSize = sound["image.dtf"].size();
    // The last node is sub/'s; img5 to img7 are in it.
    const struct {
        const char* file;
        size_t cut;
        int hits;  // the images whose records the cut leaves
    } cases[] = {
        {"image.ddf", nodesSize - 112 + 50, 5},    // inside sub/'s node
        {"image.ddf", nodesSize - 112, 5},         // just before it
        {"image.ddf", 32 + 50, 0},                 // inside the first node
        {"image.dff", records[6].offset + 10, 6},  // inside a record's header
        {"image.dff", records[6].offset + 26, 6},  // inside its name
        {"image.dff", recordsSize - 1, 7},
        {"image.dff", 32, 0},
        {"image.dtf", records[3].thumbOffset + 100, 3},  // inside a stream
        {"image.dtf", records[5].thumbOffset, 5},        // where one begins
        {"image.dtf", streamsSize - 1, 7},               // the last one's end marker
        {"image.dtf", 32, 0},
        {"image.dtf", 10, 0},  // inside the header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(c.cut));
        restore();
        std::filesystem::resize_file(file(c.file), c.cut);
        EXPECT_EQ(passAndCheck(), (std::vector<int>{c.hits, 8 - c.hits, 0}));
    }
}

TEST_F(DamagedFolderTest, StreamThatDoesNotDecodeIsMadeAgain) {
    // A garbled stream goes with its record and every record behind it:
    // those images are made again in the same pass.
    for (size_t garbled : {size_t{7}, size_t{2}, size_t{0}}) {
        SCOPED_TRACE("stream of record " + std::to_string(garbled));
        restore();
        std::vector<uint8_t> dtf = sound["image.dtf"];
        std::fill_n(dtf.begin() + records[garbled].thumbOffset + 2, 40, 0x5A);
        WriteBytes(file("image.dtf"), dtf);
        EXPECT_EQ(passAndCheck(), (std::vector<int>{int(garbled), 8 - int(garbled), 0}));
    }
}

}  // namespace
}  // namespace pelora
