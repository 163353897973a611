// The thumbnail database: its file layout, lookups and inserts, the lock,
// and damaged files: mended on opening (cut back, or moved aside), never
// followed or written out of place, and offsets from before a repair refused.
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

// Owns a 20x10, 24-bit block image and hands it out by reference; owned is declared first, so it
// is built before image binds to what it holds.
struct SmallThumb {
    OwnedRecord owned = test::MakeBlockRecord(20, 10, 24);
    const ImageRecord& image = *owned;
};

// Every record these tests store carries 640x480 at 8 bits, so lookups can check those three
// values back; only the time key differs from call to call.
ThumbInfo InfoFor(uint32_t timeKey) {
    ThumbInfo info;
    info.width = 640;
    info.height = 480;
    info.bitCount = 8;
    info.timeKey = timeKey;
    return info;
}

// Raw bytes of the three database files. The defaulted == compares all three, which lets a test
// assert that an operation wrote nothing at all.
struct DatabaseFiles {
    std::vector<uint8_t> ddf, dff, dtf;
    bool operator==(const DatabaseFiles&) const = default;
};

// Snapshots the node file, the record file and the stream file of the database in dir.
DatabaseFiles ReadDatabase(const ScratchDir& dir) {
    return {ReadBytes(dir.file("image.ddf")), ReadBytes(dir.file("image.dff")),
            ReadBytes(dir.file("image.dtf"))};
}

// Doubled slashes, including a leading "//", yield no empty components, and the root alone yields
// no components.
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
    // The path is streamed into the failure message so that a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(SplitFolderPath(c.path), c.components) << c.path;
}

TEST(ThumbStoreTest, TimeKeyIsTheLowPartOfAWindowsFileTime) {
    // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
    EXPECT_EQ(TimeKeyFromUnix(0, 0), uint32_t(116444736000000000ull));
    // One second adds 10000000 ticks of 100 ns and the 250 adds 2, with the remainder dropped; the
    // uint32_t casts keep only the low 32 bits of each 64-bit tick count.
    EXPECT_EQ(TimeKeyFromUnix(1, 250), uint32_t(116444736000000000ull + 10000000 + 2));
}

// Opening an empty directory creates each of the three files as a zeroed 32-byte header, so the
// first node and the first record both land at offset 32.
TEST(ThumbStoreTest, FreshDatabaseBuildsNodesFromOffset32) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    for (const char* name : {"image.ddf", "image.dff", "image.dtf"}) {
        EXPECT_EQ(ReadBytes(dir.file(name)), std::vector<uint8_t>(32, 0)) << name;
    }

    // Looking up a missing folder creates its whole path: four components give four 112-byte nodes
    // at 32, 144, 256 and 368. The lookup reports the last node as not found but usable, with no
    // records yet.
    const FolderLookup first = store.findFolder("/home/ana/Photos/2004/");
    EXPECT_FALSE(first.found);
    EXPECT_TRUE(first.usable);
    EXPECT_EQ(first.firstFile, 0u);
    EXPECT_EQ(first.node, 32u + 3 * 112);
    const std::vector<uint8_t> ddf = ReadBytes(dir.file("image.ddf"));
    // 32 + 4 * 112 = 480, so the file grew by exactly the new nodes; each node keeps its name from
    // byte 4.
    ASSERT_EQ(ddf.size(), 32u + 4 * 112);
    EXPECT_STREQ(reinterpret_cast<const char*>(ddf.data() + 32 + 4), "home");
    // The first node's child link holds 144, the second node, so the components are stored as a
    // parent-child chain.
    EXPECT_EQ(LoadLE32(ddf.data() + 32), 32u + 112);  // firstChild
    EXPECT_STREQ(reinterpret_cast<const char*>(ddf.data() + 32 + 3 * 112 + 4), "2004");

    SmallThumb thumb;
    // With the folder still empty, addFirst writes the first record right after the 32-byte header
    // and makes it the folder's first file.
    const uint32_t record = store.addFirst(first, InfoFor(7), "a.jpg", thumb.image);
    EXPECT_EQ(record, 32u);
    // A second lookup finds the same node and now reports that record as the head of the folder's
    // chain.
    const FolderLookup again = store.findFolder("/home/ana/Photos/2004/");
    EXPECT_TRUE(again.found);
    EXPECT_EQ(again.node, first.node);
    EXPECT_EQ(again.firstFile, record);

    // A sibling folder goes behind the last node of its level.
    const FolderLookup sibling = store.findFolder("/home/ana/Photos/2005/");
    EXPECT_FALSE(sibling.found);
    // Only the last component is missing, so one node is appended at 480, and the 2004 node's
    // sibling link at byte 104 is set to point at it.
    EXPECT_EQ(sibling.node, 32u + 4 * 112);
    EXPECT_EQ(LoadLE32(ReadBytes(dir.file("image.ddf")).data() + first.node + 104), sibling.node);
}

TEST(ThumbStoreTest, RecordsChainAndMatchNameAndTimeExactly) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    SmallThumb thumb;
    const uint32_t a =
        store.addFirst(store.findFolder("/p/"), InfoFor(100), "Photo.jpg", thumb.image);
    ASSERT_NE(a, 0u);
    // The lookup is repeated because the one passed to addFirst still shows firstFile 0.
    const FolderLookup folder = store.findFolder("/p/");
    ASSERT_EQ(folder.firstFile, a);

    // A hit returns the record's offset and its stored info; thumbOffset 32 places the thumbnail
    // stream at the start of the stream file, right after its header.
    const FileLookup hit = store.findFile(folder, "Photo.jpg", 100);
    ASSERT_TRUE(hit.found);
    EXPECT_EQ(hit.offset, a);
    EXPECT_EQ(hit.info.width, 640);
    EXPECT_EQ(hit.info.height, 480);
    EXPECT_EQ(hit.info.bitCount, 8);
    EXPECT_EQ(hit.info.thumbOffset, 32u);
    EXPECT_FALSE(store.findFile(folder, "photo.jpg", 100).found);  // case matters
    // A prefix of the stored name misses too, so the match covers the whole name and not just its
    // start.
    EXPECT_FALSE(store.findFile(folder, "Photo.jp", 100).found);

    // A new last-write time misses and goes behind the first record.
    const FileLookup touched = store.findFile(folder, "Photo.jpg", 101);
    EXPECT_FALSE(touched.found);
    EXPECT_EQ(touched.offset, a);
    const uint32_t b =
        store.addAfter(folder, touched.offset, InfoFor(101), "Photo.jpg", thumb.image);
    ASSERT_GT(b, a);
    const std::vector<uint8_t> dff = ReadBytes(dir.file("image.dff"));
    // Record b is the last thing in the file: a 24-byte header and then the name, which is 10
    // bytes because "Photo.jpg" has 9 characters plus its NUL.
    ASSERT_EQ(dff.size(), size_t(b) + 24 + 10);
    // The chain is doubly linked: a's next link at byte 18 now holds b, and b's prev link at byte
    // 14 holds a.
    EXPECT_EQ(LoadLE32(dff.data() + a + 18), b);   // next
    EXPECT_EQ(LoadLE32(dff.data() + b + 14), a);   // prev
    EXPECT_EQ(LoadLE16(dff.data() + b + 22), 10);  // name length with its NUL
    // Adding under the new key keeps the old record, so both time keys stay findable and each
    // lookup returns its own record.
    EXPECT_TRUE(store.findFile(folder, "Photo.jpg", 100).found);
    EXPECT_EQ(store.findFile(folder, "Photo.jpg", 101).offset, b);

    OwnedRecord decoded;
    // readThumb returns 0 on success and decodes b's stored stream back into the 20x10, 24-bit
    // image that was saved.
    ASSERT_EQ(store.readThumb(store.findFile(folder, "Photo.jpg", 101), *decoded), 0);
    EXPECT_EQ(decoded->header.biWidth, 20);
    EXPECT_EQ(decoded->header.biHeight, 10);
    EXPECT_EQ(decoded->header.biBitCount, 24);
    // check walks the whole database and must find nothing damaged after these inserts.
    EXPECT_FALSE(store.check().damaged());
}

// The fourth argument to findFile is where the search starts. Records before that point are still
// searched, and on a miss the result is the chain's tail, whatever the starting point.
TEST(ThumbStoreTest, LookupFromALaterRecordStillFindsEarlierOnes) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    SmallThumb thumb;
    const uint32_t a = store.addFirst(store.findFolder("/p/"), InfoFor(1), "a", thumb.image);
    const FolderLookup folder = store.findFolder("/p/");
    const uint32_t b = store.addAfter(folder, a, InfoFor(1), "b", thumb.image);
    const uint32_t c = store.addAfter(folder, b, InfoFor(1), "c", thumb.image);

    const FileLookup early = store.findFile(folder, "a", 1, c);
    EXPECT_TRUE(early.found);
    EXPECT_EQ(early.offset, a);
    const FileLookup missing = store.findFile(folder, "d", 1, b);
    EXPECT_FALSE(missing.found);
    EXPECT_EQ(missing.offset, c);  // the tail, not the resume point
}

TEST(ThumbStoreTest, StaleTailOrHeadStillAppendsAtTheChainsEnd) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const FolderLookup empty = store.findFolder("/p/");
    SmallThumb thumb;
    // Two writers that both saw an empty folder, then both saw tail a.
    const uint32_t a = store.addFirst(empty, InfoFor(1), "a", thumb.image);
    // The second addFirst carries the same stale, empty lookup. Instead of replacing a as head, b
    // is chained behind a, so all three names stay reachable.
    const uint32_t b = store.addFirst(empty, InfoFor(1), "b", thumb.image);
    const FolderLookup folder = store.findFolder("/p/");
    // Tail a is stale once b exists, yet the record still goes to the chain's real end, so c's
    // prev is b, as checked below.
    const uint32_t c = store.addAfter(folder, a, InfoFor(1), "c", thumb.image);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(store.findFile(folder, name, 1).found) << name;
    EXPECT_EQ(store.findFile(folder, "c", 1).info.prev, b);
    EXPECT_GT(c, b);
    // A writer that made a file another writer stored meanwhile adds nothing.
    const std::vector<uint8_t> before = ReadBytes(dir.file("image.dff"));
    // A name and time key already in the chain return the existing offset, and the record file
    // stays the same byte for byte.
    EXPECT_EQ(store.addFirst(empty, InfoFor(1), "b", thumb.image), b);
    EXPECT_EQ(store.addAfter(folder, a, InfoFor(1), "c", thumb.image), c);
    EXPECT_EQ(ReadBytes(dir.file("image.dff")), before);
    // The same name with time key 2 is another version of the file, so a new record is made.
    EXPECT_NE(store.addAfter(folder, a, InfoFor(2), "c", thumb.image), c);  // another time key
    EXPECT_FALSE(store.check().damaged());
}

TEST(ThumbStoreTest, OverlongComponentStoresNothing) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    const std::string fits(99, 'x');
    // A 99-character component is accepted and a 100-character one is not. This matches a node's
    // name field, which runs from byte 4 up to the sibling link at byte 104 and leaves room for a
    // NUL.
    EXPECT_TRUE(store.findFolder("/a/" + fits + "/").usable);
    const DatabaseFiles before = ReadDatabase(dir);
    // The whole path is rejected before any node is made: neither the long component nor b below
    // it is written, and node is 0.
    const FolderLookup tooLong = store.findFolder("/a/" + fits + "y/b/");
    EXPECT_FALSE(tooLong.usable);
    EXPECT_EQ(tooLong.node, 0u);
    EXPECT_EQ(ReadDatabase(dir), before);
}

// Four threads each open their own store, so only a lock on the files can keep their inserts
// apart; afterwards the database must be whole, with 400 records in two folders.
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
            // Spins until all four writers have opened, so that their inserts overlap as much as
            // possible.
            for (++ready; ready < kWriters;)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                // Writers alternate between two folders, so both chains grow under contention.
                const FolderLookup folder = store.findFolder(i % 2 ? "/odd/" : "/even/");
                const std::string name = std::to_string(w) + "-" + std::to_string(i);
                // A lookup can be stale by the time it is used, because other writers insert in
                // between, so the store has to chain each record at the real end regardless. Names
                // are unique per writer and iteration, so findFile always misses and returns a
                // tail.
                if (folder.firstFile == 0) {
                    (void)store.addFirst(folder, InfoFor(5), name, thumb.image);
                } else {
                    const FileLookup tail = store.findFile(folder, name, 5);
                    (void)store.addAfter(folder, tail.offset, InfoFor(5), name, thumb.image);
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
    // Every record's stream must also decode.
    EXPECT_EQ(report.streamsDecoded, report.records);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            // Every name is found in its folder, so no insert was lost.
            const FolderLookup folder = store.findFolder(i % 2 ? "/odd/" : "/even/");
            EXPECT_TRUE(
                store.findFile(folder, std::to_string(w) + "-" + std::to_string(i), 5).found);
        }
    }
}

DatabaseFiles ReadAside(const ScratchDir& dir) {
    return {ReadBytes(dir.file("image.ddf.damaged")), ReadBytes(dir.file("image.dff.damaged")),
            ReadBytes(dir.file("image.dtf.damaged"))};
}

// A database of folder /p/q/ holding records a and b, then damaged by one patch.
class DamagedDatabaseTest : public ::testing::Test {
  public:
    // Builds the /p/q/ database: record a at 32, and b at 58, since a takes 24 header bytes plus
    // "a" and its NUL. bStream is b's stream offset, held at byte 6 of b's record.
    void SetUp() override {
        ThumbStore store;
        ASSERT_TRUE(store.open(dir.path().string()));
        SmallThumb thumb;
        a = store.addFirst(store.findFolder("/p/q/"), InfoFor(1), "a", thumb.image);
        b = store.addAfter(store.findFolder("/p/q/"), a, InfoFor(1), "b", thumb.image);
        ASSERT_EQ(a, 32u);
        ASSERT_EQ(b, 32u + 26);
        bStream = LoadLE32(ReadBytes(dir.file("image.dff")).data() + b + 6);
    }

    // Overwrites one little-endian 32-bit value in the named file; the assertion keeps the write
    // inside the file.
    void patch32(const char* name, size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = ReadBytes(dir.file(name));
        ASSERT_LE(at + 4, bytes.size());
        StoreLE32(bytes.data() + at, value);
        WriteBytes(dir.file(name), bytes);
    }
    // Overwrites count bytes at offset at with a fixed filler value.
    void garble(const char* name, size_t at, size_t count) {
        std::vector<uint8_t> bytes = ReadBytes(dir.file(name));
        ASSERT_LE(at + count, bytes.size());
        std::fill_n(bytes.begin() + at, count, 0x5A);
        WriteBytes(dir.file(name), bytes);
    }
    // Cuts the named file down to size bytes.
    void truncate(const char* name, size_t size) {
        std::filesystem::resize_file(dir.file(name), size);
    }

    ScratchDir dir;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t bStream = 0;
};

// KeepsBoth means a bad link is dropped and both records survive. KeepsA means the record file is
// cut back to where b began. KeepsNone means neither record survives. MovedAside means the damaged
// files are kept as .damaged copies and neither record is found.
enum class Outcome { KeepsBoth, KeepsA, KeepsNone, MovedAside };

TEST_F(DamagedDatabaseTest, OpeningCutsBackOrMovesAside) {
    // A node keeps its first child at byte 0, its sibling at byte 104 and its first file at byte
    // 108, and the patches below rely on these offsets.
    const uint32_t p = 32, q = 32 + 112;  // the two nodes
    using Damage = std::function<void(DamagedDatabaseTest&)>;
    // Worked examples: cutting the record file at b + 10 leaves a whole and b partial, so the file
    // is cut back to 58. Cutting the stream file at 60 falls inside a's stream, which starts at
    // 32, so both records go.
    const struct {
        const char* what;
        Damage damage;
        Outcome outcome;
    } cases[] = {
        // A file cut short, or an item whose own bytes do not hold: the
        // database as it was before that item was appended.
        {"record links past the end", [&](auto& t) { t.patch32("image.dff", b + 18, 100000); },
         Outcome::KeepsBoth},
        {"firstFile past the end", [&](auto& t) { t.patch32("image.ddf", q + 108, 100000); },
         Outcome::KeepsNone},
        {"nodes cut inside the first", [&](auto& t) { t.truncate("image.ddf", 32 + 50); },
         Outcome::KeepsNone},
        {"records cut inside b", [&](auto& t) { t.truncate("image.dff", b + 10); },
         Outcome::KeepsA},
        {"b's name runs past the end",
         [&](auto& t) { t.patch32("image.dff", b + 20, 0xFFFF0000u); }, Outcome::KeepsA},
        {"b's name without its end", [&](auto& t) { t.garble("image.dff", b + 25, 1); },
         Outcome::KeepsA},
        {"b's prev wrong", [&](auto& t) { t.patch32("image.dff", b + 14, 7); }, Outcome::KeepsA},
        {"b's stream past the end", [&](auto& t) { t.patch32("image.dff", b + 6, 1u << 30); },
         Outcome::KeepsA},
        {"b's stream before a's", [&](auto& t) { t.patch32("image.dff", b + 6, 32); },
         Outcome::KeepsA},
        {"streams cut inside b's", [&](auto& t) { t.truncate("image.dtf", bStream + 20); },
         Outcome::KeepsA},
        {"b's stream garbled", [&](auto& t) { t.garble("image.dtf", bStream + 2, 40); },
         Outcome::KeepsA},
        {"streams cut inside a's", [&](auto& t) { t.truncate("image.dtf", 60); },
         Outcome::KeepsNone},
        // A link that no cut leaves: no earlier state can be told.
        {"record chain loops", [&](auto& t) { t.patch32("image.dff", b + 18, a); },
         Outcome::MovedAside},
        {"record links to itself", [&](auto& t) { t.patch32("image.dff", b + 18, b); },
         Outcome::MovedAside},
        {"record links into the header", [&](auto& t) { t.patch32("image.dff", b + 18, 4); },
         Outcome::MovedAside},
        {"firstFile into the header", [&](auto& t) { t.patch32("image.ddf", q + 108, 8); },
         Outcome::MovedAside},
        {"sibling loops", [&](auto& t) { t.patch32("image.ddf", p + 104, p); },
         Outcome::MovedAside},
        {"child loops", [&](auto& t) { t.patch32("image.ddf", q, p); }, Outcome::MovedAside},
        {"child into the header", [&](auto& t) { t.patch32("image.ddf", p, 8); },
         Outcome::MovedAside},
        {"child between nodes", [&](auto& t) { t.patch32("image.ddf", p, q + 8); },
         Outcome::MovedAside},
    };
    const DatabaseFiles sound = ReadDatabase(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the sound bytes with no .damaged copies, so no case sees another
        // case's damage or repair.
        WriteBytes(dir.file("image.ddf"), sound.ddf);
        WriteBytes(dir.file("image.dff"), sound.dff);
        WriteBytes(dir.file("image.dtf"), sound.dtf);
        for (const char* name : {"image.ddf", "image.dff", "image.dtf"})
            std::filesystem::remove(dir.file(std::string(name) + ".damaged"));
        c.damage(*this);
        const DatabaseFiles damaged = ReadDatabase(dir);
        {
            // Inspect mode must see the damage yet leave every byte as it was.
            ThumbStore inspect;
            ASSERT_TRUE(inspect.open(dir.path().string(), ThumbOpenMode::Inspect));
            EXPECT_TRUE(inspect.check().damaged());
        }
        EXPECT_EQ(ReadDatabase(dir), damaged) << "the check changes nothing";

        ThumbStore store;
        // An ordinary open mends the files, after which check reports nothing.
        ASSERT_TRUE(store.open(dir.path().string()));
        const ThumbCheckReport mended = store.check();
        EXPECT_FALSE(mended.damaged()) << mended.problems.front();
        // Copies are made only for damage that no cut can undo, and they hold the damaged bytes
        // unchanged.
        const bool movedAside = std::filesystem::exists(dir.file("image.dff.damaged"));
        EXPECT_EQ(movedAside, c.outcome == Outcome::MovedAside);
        if (movedAside) {
            EXPECT_EQ(ReadAside(dir), damaged);
        }
        if (c.outcome == Outcome::KeepsA) {
            // Cutting back to b leaves the record file ending where b began, at 58 bytes.
            EXPECT_EQ(ReadBytes(dir.file("image.dff")).size(), b);
        }

        const FolderLookup folder = store.findFolder("/p/q/");
        const FileLookup foundA = store.findFile(folder, "a", 1);
        // a is found unless nothing survived or the files were moved aside; b is found only when
        // the bad link was merely dropped.
        EXPECT_EQ(foundA.found, c.outcome == Outcome::KeepsBoth || c.outcome == Outcome::KeepsA);
        EXPECT_EQ(store.findFile(folder, "b", 1).found, c.outcome == Outcome::KeepsBoth);
        OwnedRecord image;
        if (foundA.found) {
            // A surviving a must still decode, so its stream was kept whole.
            EXPECT_EQ(store.readThumb(foundA, *image), 0);
        }

        // The mended database takes new thumbnails.
        SmallThumb thumb;
        const FileLookup tail = store.findFile(folder, "new", 1);
        // This store made the repair itself when opening, so its own fresh lookups are current and
        // not stale.
        ASSERT_FALSE(tail.stale);
        // An empty chain, as after KeepsNone or MovedAside, needs addFirst; otherwise the record
        // goes after the tail just found.
        const uint32_t added =
            folder.firstFile == 0
                ? store.addFirst(folder, InfoFor(1), "new", thumb.image)
                : store.addAfter(folder, tail.offset, InfoFor(1), "new", thumb.image);
        EXPECT_NE(added, 0u);
        // A fresh lookup must find the new record and decode its stream, and the mended database
        // must still pass check.
        const FileLookup again = store.findFile(store.findFolder("/p/q/"), "new", 1);
        EXPECT_TRUE(again.found);
        OwnedRecord newImage;
        EXPECT_EQ(store.readThumb(again, *newImage), 0);
        EXPECT_FALSE(store.check().damaged());
    }
}

// What another instance holds when one repairs: its offsets and its open
// files name what may be gone. It must neither read nor write through them.
TEST(ThumbStoreTest, AnotherInstancesRepairMakesOffsetsStale) {
    // Both kinds of damage lose record a. Pointing a's next link into the header forces the files
    // aside. Cutting the stream file to 40 falls inside a's stream at 32, so the repair cuts a
    // away.
    const struct {
        const char* what;
        const char* file;
        uint32_t at;  // patched to 4, or when file is image.dtf, the cut
        bool movedAside;
    } cases[] = {
        {"a link into the header: moved aside", "image.dff", 32 + 18, true},
        {"streams cut: cut back", "image.dtf", 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ThumbStore first;
        ASSERT_TRUE(first.open(dir.path().string()));
        SmallThumb thumb;
        const uint32_t a = first.addFirst(first.findFolder("/p/"), InfoFor(1), "a", thumb.image);
        const FolderLookup folder = first.findFolder("/p/");
        const FileLookup hit = first.findFile(folder, "a", 1);
        ASSERT_TRUE(hit.found);
        // The damage is made behind first's back, after it has taken its lookups.
        if (std::string(c.file) == "image.dtf") {
            std::filesystem::resize_file(dir.file(c.file), c.at);
        } else {
            std::vector<uint8_t> bytes = ReadBytes(dir.file(c.file));
            StoreLE32(bytes.data() + c.at, 4);
            WriteBytes(dir.file(c.file), bytes);
        }

        ThumbStore second;
        // The open of second performs the repair while first still holds folder, hit and its own
        // open files.
        ASSERT_TRUE(second.open(dir.path().string()));
        EXPECT_EQ(std::filesystem::exists(dir.file("image.dff.damaged")), c.movedAside);
        const DatabaseFiles repaired = ReadDatabase(dir);
        const DatabaseFiles aside = c.movedAside ? ReadAside(dir) : DatabaseFiles{};

        // The repair changed the generation, so first's old lookup no longer counts as current,
        // and findFile with it reports stale.
        EXPECT_FALSE(first.isCurrent(folder.generation));
        EXPECT_TRUE(first.findFile(folder, "a", 1).stale);
        OwnedRecord image;
        // readThumb through the old hit fails and leaves the image without pixel bits.
        EXPECT_NE(first.readThumb(hit, *image), 0);
        EXPECT_EQ(image->bits, nullptr);
        // Both inserts through old offsets refuse with 0 and write nothing, either to the repaired
        // files or to the aside copies.
        EXPECT_EQ(first.addAfter(folder, a, InfoFor(1), "b", thumb.image), 0u);
        EXPECT_EQ(first.addFirst(folder, InfoFor(1), "b", thumb.image), 0u);
        EXPECT_EQ(ReadDatabase(dir), repaired);
        if (c.movedAside) {
            EXPECT_EQ(ReadAside(dir), aside);
        }

        // A fresh lookup works on what the repair left, for both instances.
        const FolderLookup fresh = first.findFolder("/p/");
        // After the repair a is gone from the folder, so firstFile is 0 and b goes in with
        // addFirst; second then sees b through the shared files.
        EXPECT_EQ(fresh.firstFile, 0u);
        EXPECT_NE(first.addFirst(fresh, InfoFor(1), "b", thumb.image), 0u);
        EXPECT_TRUE(second.findFile(second.findFolder("/p/"), "b", 1).found);
        EXPECT_FALSE(second.check().damaged());
    }
}

TEST(ThumbStoreTest, ShortFilesGetTheirHeaderCompleted) {
    ScratchDir dir;
    // A three-byte node file is padded out to a full zeroed 32-byte header, so the first node
    // lands at 32.
    WriteBytes(dir.file("image.ddf"), {0, 0, 0});
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    EXPECT_EQ(ReadBytes(dir.file("image.ddf")), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(store.findFolder("/p/").node, 32u);
}

TEST(ThumbStoreTest, FilesCutShortWhileOpenAreMendedByTheNextOperation) {
    ScratchDir dir;
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.path().string()));
    SmallThumb thumb;
    ASSERT_NE(store.addFirst(store.findFolder("/p/"), InfoFor(1), "a", thumb.image), 0u);
    const FolderLookup folder = store.findFolder("/p/");
    for (const char* name : {"image.dff", "image.dtf"}) {
        // Both the record file and the stream file are emptied while the store is open. The next
        // lookup notices and reports stale, and the insert through the old head offset refuses.
        std::filesystem::resize_file(dir.file(name), 0);
    }
    EXPECT_TRUE(store.findFile(folder, "b", 1).stale);
    EXPECT_FALSE(store.isCurrent(folder.generation));
    EXPECT_EQ(store.addAfter(folder, folder.firstFile, InfoFor(1), "b", thumb.image), 0u);
    // By then both files hold a zeroed 32-byte header again.
    for (const char* name : {"image.dff", "image.dtf"}) {
        EXPECT_EQ(ReadBytes(dir.file(name)), std::vector<uint8_t>(32, 0)) << name;
    }
    const FolderLookup fresh = store.findFolder("/p/");
    // The folder's link to the lost record has been cleared, so firstFile is 0 and a new head can
    // be added.
    EXPECT_EQ(fresh.firstFile, 0u);
    EXPECT_NE(store.addFirst(fresh, InfoFor(1), "b", thumb.image), 0u);
    EXPECT_FALSE(store.check().damaged());
}

}  // namespace
}  // namespace pelora
