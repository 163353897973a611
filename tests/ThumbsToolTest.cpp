// pelora-tool thumbs as separate processes sharing one database: two runs at
// once on the same 200 images, then re-runs that must add nothing; and two
// runs at once meeting the same damaged database.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/ThumbStore.h"
#include "image/ByteReader.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Jpeg.h"
#include "support/RecordBuilder.h"
#include "support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ScratchDir;

// Starts pelora-tool with args, its output into outputFile; returns the pid.
pid_t Start(const std::vector<std::string>& args, const std::string& outputFile) {
    // fork, then execv: the child sends its stdout to outputFile and runs the tool with
    // PELORA_TOOL_PATH as argv[0]. The parent gets the pid at once, so two runs can overlap.
    const pid_t pid = fork();
    if (pid == 0) {
        // _exit rather than exit, so a failed child runs no atexit handlers and flushes none of
        // the stdio buffers it copied from the test process; 127 marks a start that failed.
        if (!std::freopen(outputFile.c_str(), "w", stdout)) _exit(127);
        // execv takes non-const char pointers but leaves the strings unchanged, and argv must end
        // with a null pointer.
        std::vector<char*> argv{const_cast<char*>(PELORA_TOOL_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PELORA_TOOL_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    // Returns the exit code, or -1 if waiting fails or the child did not exit normally, for
    // example when a signal killed it.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int RunTool(const std::vector<std::string>& args, const std::string& outputFile) {
    return Wait(Start(args, outputFile));
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Concatenates the three files with a separator after each, so a comparison also catches bytes
// shifting from one file to another.
std::vector<uint8_t> DatabaseBytes(const fs::path& db) {
    std::vector<uint8_t> all;
    for (const char* name : {"image.ddf", "image.dff", "image.dtf"}) {
        const std::vector<uint8_t> bytes = ReadBytes((db / name).string());
        all.insert(all.end(), bytes.begin(), bytes.end());
        all.push_back('|');
    }
    return all;
}

// 200 images, one in ten in a subfolder; returns their names below images.
std::vector<std::string> MakeImages(const fs::path& images) {
    // Every fourth image is a BMP and the rest are JPEGs, and every tenth goes into sub. So img0
    // is sub/img0.bmp and img7 is img7.jpg. All of them share one 96x64, 24-bit picture.
    fs::create_directories(images / "sub");
    std::vector<std::string> names;
    const OwnedRecord image = test::MakeBlockRecord(96, 64, 24);
    const int32_t options[4] = {75, 0, 0, 0};
    for (int i = 0; i < 200; ++i) {
        const bool jpeg = i % 4 != 0;
        const std::string name = (i % 10 == 0 ? "sub/" : "") + std::string("img") +
                                 std::to_string(i) + (jpeg ? ".jpg" : ".bmp");
        const std::string path = (images / name).string();
        EXPECT_EQ(
            jpeg ? SaveJpeg(path.c_str(), *image, options) : SaveBmp(path.c_str(), *image, options),
            0);
        names.push_back(name);
    }
    return names;
}

// Each image must have exactly one record in its folder's chain, read from
// the database's files.
void ExpectEveryImageOnce(const fs::path& db, const fs::path& images,
                          const std::vector<std::string>& names) {
    ThumbStore store;
    ASSERT_TRUE(store.open(db.string()));
    const std::vector<uint8_t> dff = ReadBytes((db / "image.dff").string());
    for (const std::string& name : names) {
        // The folder is looked up by its canonical path plus a trailing slash, the form the test
        // expects the tool to have stored.
        const fs::path path = fs::canonical(images / name);
        uint32_t key = 0;
        ASSERT_TRUE(TimeKeyOfFile(path.string(), key));
        const FolderLookup folder = store.findFolder(path.parent_path().string() + "/");
        EXPECT_TRUE(folder.found) << name;
        int records = 0;
        // Walks the chain through each record's next link at byte 18, stopping at 0 or where a
        // 24-byte header would run past the end of the file.
        for (uint32_t at = folder.firstFile; at != 0 && at + 24 <= dff.size();
             at = LoadLE32(dff.data() + at + 18)) {
            const char* stored = reinterpret_cast<const char*>(dff.data() + at + 24);
            // A record counts when both its time key at byte 10 and its name at byte 24 match the
            // file on disk.
            records += LoadLE32(dff.data() + at + 10) == key && path.filename() == stored;
        }
        EXPECT_EQ(records, 1) << name;
    }
}

TEST(ThumbsToolTest, TwoProcessesShareOneDatabase) {
    ScratchDir dir;
    const fs::path images = dir.path() / "images";
    const fs::path db = dir.path() / "db";
    const std::vector<std::string> names = MakeImages(images);

    // Index 4 holds the job count, which the re-runs below replace.
    const std::vector<std::string> fill{"thumbs", images.string(), "-r",       "--jobs",
                                        "2",      "--db",          db.string()};
    // Both processes start before either is waited on, so they fill the empty database at the same
    // time.
    const pid_t first = Start(fill, dir.file("first.txt"));
    const pid_t second = Start(fill, dir.file("second.txt"));
    ASSERT_EQ(Wait(first), 0);
    ASSERT_EQ(Wait(second), 0);
    // The check run must exit with 0 and print a line that reads whole.
    EXPECT_EQ(RunTool({"thumbs", "--check", "--db", db.string()}, dir.file("check.txt")), 0)
        << Text(dir.file("check.txt"));
    EXPECT_NE(Text(dir.file("check.txt")).find("\nwhole\n"), std::string::npos);

    ExpectEveryImageOnce(db, images, names);

    // Unchanged files: all hits, whatever the job count, and not a byte more.
    const std::vector<uint8_t> before = DatabaseBytes(db);
    const std::vector<uint8_t> ddfBefore = ReadBytes((db / "image.ddf").string());
    uint64_t recordsBefore = 0;
    {
        ThumbStore store;
        ASSERT_TRUE(store.open(db.string()));
        recordsBefore = store.check().records;
        // Two makers of one file: the second keeps the first one's record.
        EXPECT_EQ(recordsBefore, names.size());
    }
    // Re-runs with one job and with two must find all 200 images and make none, leaving every byte
    // of the database unchanged.
    for (const char* jobs : {"1", "2"}) {
        std::vector<std::string> again = fill;
        again[4] = jobs;
        ASSERT_EQ(RunTool(again, dir.file("again.txt")), 0);
        EXPECT_NE(Text(dir.file("again.txt")).find("hits: 200, made: 0, failed: 0"),
                  std::string::npos)
            << Text(dir.file("again.txt"));
    }
    EXPECT_EQ(DatabaseBytes(db), before);

    // One touched file: one new record.
    const fs::path touched = images / names[7];
    // Moving the last-write time by 3 seconds changes the time key, so this image misses and gets
    // a second record, while no folder node is added.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(3));
    ASSERT_EQ(RunTool(fill, dir.file("touched.txt")), 0);
    EXPECT_NE(Text(dir.file("touched.txt")).find("hits: 199, made: 1, failed: 0"),
              std::string::npos)
        << Text(dir.file("touched.txt"));
    ThumbStore store;
    ASSERT_TRUE(store.open(db.string()));
    const ThumbCheckReport report = store.check();
    EXPECT_FALSE(report.damaged());
    EXPECT_EQ(report.records, recordsBefore + 1);
    EXPECT_EQ(ReadBytes((db / "image.ddf").string()), ddfBefore);
}

TEST(ThumbsToolTest, TwoProcessesMeetingADamagedDatabaseAgree) {
    ScratchDir dir;
    const fs::path images = dir.path() / "images";
    const std::vector<std::string> names = MakeImages(images);
    const fs::path sound = dir.path() / "sound";
    ASSERT_EQ(RunTool({"thumbs", images.string(), "-r", "--jobs", "2", "--db", sound.string()},
                      dir.file("fill.txt")),
              0);
    const std::vector<uint8_t> records = ReadBytes((sound / "image.dff").string());
    // The offsets of the records, in file order, and their streams.
    std::vector<uint32_t> recordAt, streamAt;
    // Records are walked in file order from 32, each taking 24 header bytes plus the name length
    // held at byte 22; byte 6 holds the offset of the record's stream.
    for (size_t at = 32; at + 24 <= records.size(); at += 24 + LoadLE16(records.data() + at + 22)) {
        recordAt.push_back(uint32_t(at));
        streamAt.push_back(LoadLE32(records.data() + at + 6));
    }
    ASSERT_EQ(recordAt.size(), names.size());

    // Cutting 30 bytes into record 120 leaves records 0 to 119, and cutting 200 bytes into stream
    // 50 leaves the first 50 records, so a lone run gets 120 or 50 hits.
    const struct {
        const char* file;
        uint32_t cut;
        int hits;
    } cases[] = {
        {"image.dff", recordAt[120] + 30, 120},
        {"image.dtf", streamAt[50] + 200, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut at " + std::to_string(c.cut));
        const fs::path db = dir.path() / "db", copy = dir.path() / "copy";
        // Two equal damaged copies: db for the pair that runs at once, and copy for a lone run.
        for (const fs::path& to : {db, copy}) {
            fs::remove_all(to);
            fs::copy(sound, to);
            fs::resize_file(to / c.file, c.cut);
        }
        auto fill = [&](const fs::path& at) {
            return std::vector<std::string>{"thumbs", images.string(), "-r",       "--jobs",
                                            "2",      "--db",          at.string()};
        };
        const pid_t first = Start(fill(db), dir.file("first.txt"));
        const pid_t second = Start(fill(db), dir.file("second.txt"));
        EXPECT_EQ(Wait(first), 0) << Text(dir.file("first.txt"));
        EXPECT_EQ(Wait(second), 0) << Text(dir.file("second.txt"));
        // Neither concurrent run may fail a single image.
        for (const char* output : {"first.txt", "second.txt"})
            EXPECT_NE(Text(dir.file(output)).find(", failed: 0,"), std::string::npos);
        EXPECT_EQ(RunTool({"thumbs", "--check", "--db", db.string()}, dir.file("check.txt")), 0)
            << Text(dir.file("check.txt"));
        // Whichever process met the damage first, each image must end up with exactly one record.
        ExpectEveryImageOnce(db, images, names);

        // Alone, on the same damaged files, the pass keeps what the cut left.
        ASSERT_EQ(RunTool(fill(copy), dir.file("alone.txt")), 0);
        const std::string expected = "hits: " + std::to_string(c.hits) +
                                     ", made: " + std::to_string(200 - c.hits) + ", failed: 0";
        EXPECT_NE(Text(dir.file("alone.txt")).find(expected), std::string::npos)
            << Text(dir.file("alone.txt"));
    }
}

}  // namespace
}  // namespace pelora
