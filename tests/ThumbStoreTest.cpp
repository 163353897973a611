// The thumbnail database: its file layout, lookups and inserts, the lock,
// and damaged files that must never hang, crash or be written out of place.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "browser/ThumbMaker.h"
#include "browser/ThumbStore.h"
#include "image/ByteReader.h"
#include "image/codecs/Bmp.h"
#include "support/RecordBuilder.h"
#include "support/Records.h"
#include "support/TestFiles.h"

namespace pelora {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

struct SmallThumb {
    OwnedRecord owned = test::MakeBlockRecord(20, 10, 24);
    const ImageRecord& image = *owned;
};

ThumbInfo InfoFor(uint32_t timeKey) {
    ThumbInfo info;
    info.width = 640;
    info.height = 480;
    info.bitCount = 8;
    info.timeKey = timeKey;
    return info;
}

struct DatabaseFiles {
    std::vector<uint8_t> ddf, dff, dtf;
    bool operator==(const DatabaseFiles&) const = default;
};

DatabaseFiles ReadDatabase(const ScratchDir& dir) {
    return {ReadBytes(dir.file("image.ddf")), ReadBytes(dir.file("image.dff")),
            ReadBytes(dir.file("image.dtf"))};
}

TEST(ThumbStoreTest, SplitsFolderPathsIntoComponents) {
    const struct {
        const char* path;
        std::vector<std::string> components;
    } cases[] = {
        {"/home/ana/Photos/2004/", {"home", "ana", "Photos", "2004"}},
        {"//server/share/folder/", {"server", "share", "folder"}},
        {"/", {}},
        {"/a//b/", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitFolderPath(c.path), c.components) << c.path;
}

TEST(ThumbStoreTest, TimeKeyIsTheLowPartOfAWindowsFileTime) {
    // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
    EXPECT_EQ(TimeKeyFromUnix(0, 0), uint32_t(116444736000000000ull));
    EXPECT_EQ(TimeKeyFromUnix(1, 250), uint32_t(116444736000000000ull + 10000000 + 2));
}

TEST(ThumbStoreTest, FreshDatabaseBuildsNodesFromOffset32) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    for (const char* name : {"image.ddf", "image.dff", "image.dtf"}) {
        EXPECT_EQ(ReadBytes(dir.file(name)), std::vector<uint8_t>(32, 0)) << name;
    }

    const FolderLookup first = store.findFolder("/home/ana/Photos/2004/");
    EXPECT_FALSE(first.found);
    EXPECT_TRUE(first.usable);
    EXPECT_EQ(first.firstFile, 0u);
    EXPECT_EQ(first.node, 32u + 3 * 112);
    const std::vector<uint8_t> ddf = ReadBytes(dir.file("image.ddf"));
    ASSERT_EQ(ddf.size(), 32u + 4 * 112);
    EXPECT_STREQ(reinterpret_cast<const char*>(ddf.data() + 32 + 4), "home");
    EXPECT_EQ(LoadLE32(ddf.data() + 32), 32u + 112);  // firstChild
    EXPECT_STREQ(reinterpret_cast<const char*>(ddf.data() + 32 + 3 * 112 + 4), "2004");

    SmallThumb thumb;
    const uint32_t record = store.addFirst(first.node, InfoFor(7), "a.jpg", thumb.image);
    EXPECT_EQ(record, 32u);
    const FolderLookup again = store.findFolder("/home/ana/Photos/2004/");
    EXPECT_TRUE(again.found);
    EXPECT_EQ(again.node, first.node);
    EXPECT_EQ(again.firstFile, record);

    // A sibling folder goes behind the last node of its level.
    const FolderLookup sibling = store.findFolder("/home/ana/Photos/2005/");
    EXPECT_FALSE(sibling.found);
    EXPECT_EQ(sibling.node, 32u + 4 * 112);
    EXPECT_EQ(LoadLE32(ReadBytes(dir.file("image.ddf")).data() + first.node + 104), sibling.node);
}

TEST(ThumbStoreTest, RecordsChainAndMatchNameAndTimeExactly) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const FolderLookup folder = store.findFolder("/p/");
    SmallThumb thumb;
    const uint32_t a = store.addFirst(folder.node, InfoFor(100), "Photo.jpg", thumb.image);
    ASSERT_NE(a, 0u);

    const FileLookup hit = store.findFile(a, "Photo.jpg", 100);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.offset, a);
    EXPECT_EQ(hit.info.width, 640);
    EXPECT_EQ(hit.info.height, 480);
    EXPECT_EQ(hit.info.bitCount, 8);
    EXPECT_EQ(hit.info.thumbOffset, 32u);
    EXPECT_FALSE(store.findFile(a, "photo.jpg", 100).found);  // case matters
    EXPECT_FALSE(store.findFile(a, "Photo.jp", 100).found);

    // A new last-write time misses and goes behind the first record.
    const FileLookup touched = store.findFile(a, "Photo.jpg", 101);
    EXPECT_FALSE(touched.found);
    EXPECT_EQ(touched.offset, a);
    const uint32_t b = store.addAfter(touched.offset, InfoFor(101), "Photo.jpg", thumb.image);
    ASSERT_GT(b, a);
    const std::vector<uint8_t> dff = ReadBytes(dir.file("image.dff"));
    ASSERT_EQ(dff.size(), size_t(b) + 24 + 10);
    EXPECT_EQ(LoadLE32(dff.data() + a + 18), b);   // next
    EXPECT_EQ(LoadLE32(dff.data() + b + 14), a);   // prev
    EXPECT_EQ(LoadLE16(dff.data() + b + 22), 10);  // name length with its NUL
    EXPECT_TRUE(store.findFile(a, "Photo.jpg", 100).found);
    EXPECT_EQ(store.findFile(a, "Photo.jpg", 101).offset, b);

    OwnedRecord decoded;
    ASSERT_TRUE(store.readThumb(store.findFile(a, "Photo.jpg", 101).info.thumbOffset, *decoded));
    EXPECT_EQ(decoded->header.biWidth, 20);
    EXPECT_EQ(decoded->header.biHeight, 10);
    EXPECT_EQ(decoded->header.biBitCount, 24);
    EXPECT_FALSE(store.check().damaged());
}

TEST(ThumbStoreTest, LookupFromALaterRecordStillFindsEarlierOnes) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const FolderLookup folder = store.findFolder("/p/");
    SmallThumb thumb;
    const uint32_t a = store.addFirst(folder.node, InfoFor(1), "a", thumb.image);
    const uint32_t b = store.addAfter(a, InfoFor(1), "b", thumb.image);
    const uint32_t c = store.addAfter(b, InfoFor(1), "c", thumb.image);

    const FileLookup early = store.findFile(a, "a", 1, c);
    EXPECT_TRUE(early.found);
    EXPECT_EQ(early.offset, a);
    const FileLookup missing = store.findFile(a, "d", 1, b);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.offset, c);  // the tail, not the resume point
}

TEST(ThumbStoreTest, StaleTailOrHeadStillAppendsAtTheChainsEnd) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const FolderLookup folder = store.findFolder("/p/");
    SmallThumb thumb;
    // Two writers that both saw an empty folder, then both saw tail a.
    const uint32_t a = store.addFirst(folder.node, InfoFor(1), "a", thumb.image);
    const uint32_t b = store.addFirst(folder.node, InfoFor(1), "b", thumb.image);
    const uint32_t c = store.addAfter(a, InfoFor(1), "c", thumb.image);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(store.findFile(a, name, 1).found) << name;
    EXPECT_EQ(store.findFile(a, "c", 1).info.prev, b);
    EXPECT_GT(c, b);
    EXPECT_FALSE(store.check().damaged());
}

TEST(ThumbStoreTest, OverlongComponentStoresNothing) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const std::string fits(99, 'x');
    EXPECT_TRUE(store.findFolder("/a/" + fits + "/").usable);
    const DatabaseFiles before = ReadDatabase(dir);
    const FolderLookup tooLong = store.findFolder("/a/" + fits + "y/b/");
    EXPECT_FALSE(tooLong.usable);
    EXPECT_EQ(tooLong.node, 0u);
    EXPECT_EQ(ReadDatabase(dir), before);
}

TEST(ThumbStoreTest, InstancesNeverInterleaveInsideAnOperation) {
    ScratchDir dir;
    constexpr int kWriters = 4;
    constexpr int kEach = 100;
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&dir, &ready, w] {
            ThumbStore store;  // its own descriptors: the file lock must hold
            if (!store.open(dir.path().string())) return;
            SmallThumb thumb;
            for (++ready; ready < kWriters;)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                const FolderLookup folder = store.findFolder(i % 2 ? "/odd/" : "/even/");
                const std::string name = std::to_string(w) + "-" + std::to_string(i);
                if (folder.firstFile == 0) {
                    (void)store.addFirst(folder.node, InfoFor(5), name, thumb.image);
                } else {
                    const FileLookup tail = store.findFile(folder.firstFile, name, 5);
                    (void)store.addAfter(tail.offset, InfoFor(5), name, thumb.image);
                }
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const ThumbCheckReport report = store.check();
    EXPECT_FALSE(report.damaged()) << report.problems.front();
    EXPECT_EQ(report.folders, 2u);
    EXPECT_EQ(report.records, uint64_t(kWriters * kEach));
    EXPECT_EQ(report.streamsDecoded, report.records);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            const FolderLookup folder = store.findFolder(i % 2 ? "/odd/" : "/even/");
            EXPECT_TRUE(
                store.findFile(folder.firstFile, std::to_string(w) + "-" + std::to_string(i), 5)
                    .found);
        }
    }
}

// A database of folder /p/ holding records a and b, then damaged by one patch.
class DamagedDatabaseTest : public ::testing::Test {
  public:
    void SetUp() override {
        ThumbStore store;
        ASSERT_TRUE(store.open(dir.path().string()));
        const FolderLookup folder = store.findFolder("/p/q/");
        SmallThumb thumb;
        a = store.addFirst(folder.node, InfoFor(1), "a", thumb.image);
        b = store.addAfter(a, InfoFor(1), "b", thumb.image);
        ASSERT_EQ(a, 32u);
        ASSERT_EQ(b, 32u + 26);
    }

    void patch32(const char* name, size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = ReadBytes(dir.file(name));
        ASSERT_LE(at + 4, bytes.size());
        StoreLE32(bytes.data() + at, value);
        WriteBytes(dir.file(name), bytes);
    }
    void truncate(const char* name, size_t size) {
        std::filesystem::resize_file(dir.file(name), size);
    }

    ScratchDir dir;
    uint32_t a = 0;
    uint32_t b = 0;
};

TEST_F(DamagedDatabaseTest, BadLinksAreNeitherFollowedNorWrittenThrough) {
    const uint32_t p = 32, q = 32 + 112;  // the two nodes
    const struct {
        const char* what;
        std::function<void(DamagedDatabaseTest&)> damage;
    } cases[] = {
        {"record chain loops", [&](auto& t) { t.patch32("image.dff", b + 18, a); }},
        {"record links to itself", [&](auto& t) { t.patch32("image.dff", b + 18, b); }},
        {"record links into the header", [&](auto& t) { t.patch32("image.dff", b + 18, 4); }},
        {"record links past the end", [&](auto& t) { t.patch32("image.dff", b + 18, 100000); }},
        {"name runs past the end", [&](auto& t) { t.patch32("image.dff", b + 20, 0xFFFF0000u); }},
        {"records truncated", [&](auto& t) { t.truncate("image.dff", b + 10); }},
        {"firstFile past the end", [&](auto& t) { t.patch32("image.ddf", q + 108, 100000); }},
        {"firstFile into the header", [&](auto& t) { t.patch32("image.ddf", q + 108, 8); }},
        {"sibling loops", [&](auto& t) { t.patch32("image.ddf", p + 104, p); }},
        {"child loops", [&](auto& t) { t.patch32("image.ddf", q, p); }},
        {"child into the header", [&](auto& t) { t.patch32("image.ddf", p, 8); }},
        {"nodes truncated", [&](auto& t) { t.truncate("image.ddf", 32 + 50); }},
    };
    const DatabaseFiles sound = ReadDatabase(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir.file("image.ddf"), sound.ddf);
        WriteBytes(dir.file("image.dff"), sound.dff);
        WriteBytes(dir.file("image.dtf"), sound.dtf);
        c.damage(*this);
        const DatabaseFiles damaged = ReadDatabase(dir);

        ThumbStore store;
        ASSERT_TRUE(store.open(dir.path().string()));
        SmallThumb thumb;
        for (const char* path : {"/p/q/", "/p/r/", "/s/"}) {
            const FolderLookup folder = store.findFolder(path);
            const FileLookup miss = store.findFile(folder.firstFile, "new", 1);
            EXPECT_FALSE(miss.found);
            if (folder.usable && folder.firstFile == 0) continue;  // a sound new folder
            // A chain that cannot be trusted takes no record, by either way in.
            if (miss.damaged) {
                EXPECT_EQ(store.addAfter(miss.offset, InfoFor(1), "new", thumb.image), 0u);
                EXPECT_EQ(store.addFirst(folder.node, InfoFor(1), "new", thumb.image), 0u);
            }
        }
        (void)store.findFile(a, "b", 1);
        (void)store.findFile(b, "zz", 1, a);
        EXPECT_TRUE(store.check().damaged());
        const DatabaseFiles after = ReadDatabase(dir);
        // Only new folders may have been appended; nothing already there moved.
        EXPECT_EQ(after.dff, damaged.dff);
        EXPECT_EQ(after.dtf, damaged.dtf);
        ASSERT_GE(after.ddf.size(), damaged.ddf.size());
        EXPECT_TRUE(std::equal(damaged.ddf.begin(), damaged.ddf.begin() + 32, after.ddf.begin()));
    }
}

TEST_F(DamagedDatabaseTest, NameWithoutItsEndNeverMatches) {
    std::vector<uint8_t> dff = ReadBytes(dir.file("image.dff"));
    dff[b + 24 + 1] = 'x';  // "b" loses its NUL
    WriteBytes(dir.file("image.dff"), dff);
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    EXPECT_FALSE(store.findFile(a, "b", 1).found);
    EXPECT_FALSE(store.findFile(a, "bx", 1).found);
    EXPECT_TRUE(store.findFile(a, "a", 1).found);
    EXPECT_TRUE(store.check().damaged());
}

TEST_F(DamagedDatabaseTest, StreamOutsideOrBrokenReadsNothing) {
    patch32("image.dff", b + 6, 1u << 30);  // thumbOffset past the end of image.dtf
    std::vector<uint8_t> dtf = ReadBytes(dir.file("image.dtf"));
    dtf.resize(60);  // a's stream cut short
    WriteBytes(dir.file("image.dtf"), dtf);
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    OwnedRecord image;
    EXPECT_FALSE(store.readThumb(store.findFile(a, "a", 1).info.thumbOffset, *image));
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_FALSE(store.readThumb(store.findFile(a, "b", 1).info.thumbOffset, *image));
    EXPECT_EQ(image->bits, nullptr);
    EXPECT_FALSE(store.readThumb(0, *image));
    const ThumbCheckReport report = store.check();
    EXPECT_EQ(report.records, 2u);
    EXPECT_EQ(report.streamsDecoded, 0u);
    EXPECT_EQ(report.problems.size(), 2u);
}

TEST(ThumbStoreTest, ShortFilesGetTheirHeaderCompleted) {
    ScratchDir dir;
    WriteBytes(dir.file("image.ddf"), {0, 0, 0});
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    EXPECT_EQ(ReadBytes(dir.file("image.ddf")), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(store.findFolder("/p/").node, 32u);
}

TEST(ThumbStoreTest, FilesCutShortWhileOpenTakeNothing) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const FolderLookup folder = store.findFolder("/p/");
    for (const char* name : {"image.dff", "image.dtf"}) {
        std::filesystem::resize_file(dir.file(name), 0);
    }
    SmallThumb thumb;
    EXPECT_EQ(store.addFirst(folder.node, InfoFor(1), "a", thumb.image), 0u);
    for (const char* name : {"image.dff", "image.dtf"}) {
        EXPECT_TRUE(ReadBytes(dir.file(name)).empty()) << name;
    }
}

}  // namespace
}  // namespace pelora
