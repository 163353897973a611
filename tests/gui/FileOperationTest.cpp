// The file operation engine over real folders: copies and moves that keep
// what they copy, the conflict answers, and failures that lose nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/FileOperation.h"
#include "tests/gui/FileOpTestSupport.h"
#include "tests/gui/FilePermissions.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::NamesBelow;
using test::ReadText;
using test::WriteText;

// Builds a request whose targets default to empty, for kinds such as Delete and Trash that take no
// target.
FileOpRequest Request(FileOpKind kind, std::vector<std::string> sources,
                      std::vector<std::string> targets = {}) {
    return {kind, std::move(sources), std::move(targets)};
}

// Runs the operation synchronously with default-constructed callbacks, for tests that need no
// progress and no scripted answers.
FileOpReport RunOp(const FileOpRequest& request) {
    FileOpCallbacks callbacks;
    return RunFileOperation(request, callbacks);
}

// lstat describes a symlink itself and not what it points to; a failed call is recorded as a test
// failure and the zeroed struct is returned.
struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

TEST(FileOperation, CopyKeepsBytesPermissionsAndTimesOfFilesAndFolders) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("src/album/deep"));
    fs::create_directories(dir.file("dst"));
    WriteText(dir.file("src/a.jpg"), "alpha");
    WriteText(dir.file("src/album/1.jpg"), "one");
    WriteText(dir.file("src/album/deep/2.jpg"), std::string(3 << 20, 'x'));  // several chunks
    // A relative symlink, so the test can check that the copy keeps the link's text instead of
    // following it.
    fs::create_symlink("1.jpg", dir.file("src/album/link"));
    ::chmod(dir.file("src/a.jpg").c_str(), 0640);
    // Access time first, then a modification time with a nanosecond part, so the copy has to keep
    // sub-second precision.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
    ::utimensat(AT_FDCWD, dir.file("src/a.jpg").c_str(), old, 0);

    std::vector<int64_t> seen;
    FileOpCallbacks callbacks;
    callbacks.progress = [&](int64_t done, int64_t total, const std::string&) {
        seen.push_back(done);
        // The total counts file bytes only: 5 for "alpha", 3 for "one" and 3 << 20 = 3145728 for
        // 2.jpg, so the folders and the symlink add nothing.
        EXPECT_EQ(total, 5 + 3 + (3 << 20));
    };
    const FileOpReport report =
        RunFileOperation(Request(FileOpKind::Copy, {dir.file("src/a.jpg"), dir.file("src/album")},
                                 {dir.file("dst/a.jpg"), dir.file("dst/album")}),
                         callbacks);
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    // created lists only the top-level targets, not each file inside the copied folder.
    EXPECT_EQ(report.created,
              (std::vector<std::string>{dir.file("dst/a.jpg"), dir.file("dst/album")}));
    EXPECT_TRUE(report.removed.empty());
    EXPECT_EQ(NamesBelow(dir.file("dst")),
              (std::vector<std::string>{"a.jpg", "album", "album/1.jpg", "album/deep",
                                        "album/deep/2.jpg", "album/link"}));
    EXPECT_EQ(ReadText(dir.file("dst/album/deep/2.jpg")), std::string(3 << 20, 'x'));
    // The copied link keeps its relative text "1.jpg".
    EXPECT_EQ(fs::read_symlink(dir.file("dst/album/link")), "1.jpg");
    const struct stat copied = StatOf(dir.file("dst/a.jpg"));
    // Masking with 07777 keeps only the permission, setuid, setgid and sticky bits from st_mode.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(ReadText(dir.file("src/a.jpg")), "alpha");  // the source stays
    ASSERT_FALSE(seen.empty());
    // The last progress call reports every byte as done.
    EXPECT_EQ(seen.back(), 5 + 3 + (3 << 20));
    EXPECT_EQ(report.undo.description(), "Undo Copy");
    // The undo has one entry for each top-level item.
    EXPECT_EQ(report.undo.entries.size(), 2u);
}

TEST(FileOperation, MoveRenamesWithinAFileSystemAndCopiesAcrossOne) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("src/album"));
    WriteText(dir.file("src/album/1.jpg"), "one");
    WriteText(dir.file("src/b.jpg"), "bee");
    // Taken before the move; a rename inside one file system keeps the inode, while a copy would
    // make a new one.
    const ino_t inode = StatOf(dir.file("src/b.jpg")).st_ino;
    FileOpReport report =
        RunOp(Request(FileOpKind::Move, {dir.file("src/b.jpg")}, {dir.file("b2.jpg")}));
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    EXPECT_EQ(StatOf(dir.file("b2.jpg")).st_ino, inode);  // the same file, renamed
    EXPECT_EQ(report.removed, std::vector<std::string>{dir.file("src/b.jpg")});

    const std::string other = test::OtherFileSystemFolder();
    // Without a base on another device, the cross-device part can't run and the test is skipped.
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
    // A rename fails across devices, so this move has to copy the folder and then remove the
    // source.
    report = RunOp(Request(FileOpKind::Move, {dir.file("src/album")}, {other + "/album"}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    EXPECT_EQ(ReadText(other + "/album/1.jpg"), "one");
    EXPECT_FALSE(fs::exists(dir.file("src/album")));
    EXPECT_EQ(report.created, std::vector<std::string>{other + "/album"});
    EXPECT_EQ(report.removed, std::vector<std::string>{dir.file("src/album")});
    // The second file system's folder is outside the scratch folder, so it is removed here.
    fs::remove_all(other);
}

// Three sources, of which a.txt and b.txt meet older files in the target.
struct ConflictCase {
    const char* name;
    // The answers are handed out in order, one for each question.
    std::vector<ConflictAnswer> answers;
    // The number of questions expected; in the cases below, an answer for all leaves only one
    // question for the two conflicts.
    size_t questions;
    FileOpOutcome outcome;
    std::vector<std::pair<std::string, std::string>> target;  // name -> text afterwards
    // The target names the report has to list as created, in request order.
    std::vector<std::string> created;
};

// Single answers: with forAll false, the next conflict is asked again.
constexpr ConflictAnswer kReplace{ConflictChoice::Replace, false};
constexpr ConflictAnswer kSkip{ConflictChoice::Skip, false};
constexpr ConflictAnswer kBoth{ConflictChoice::KeepBoth, false};
constexpr ConflictAnswer kCancel{ConflictChoice::Cancel, false};

TEST(FileOperation, ConflictAnswersForCopiesAndMoves) {
    const ConflictCase cases[] = {
        {"replace each",
         {kReplace, kReplace},
         2,
         FileOpOutcome::Done,
         {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}},
         {"a.txt", "b.txt", "c.txt"}},
        {"skip each",
         {kSkip, kSkip},
         2,
         FileOpOutcome::Done,
         {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "new c"}},
         {"c.txt"}},
        {"keep both",
         {kBoth, kBoth},
         2,
         FileOpOutcome::Done,
         {{"a (2).txt", "new a"},
          {"a (3).txt", "older a"},
          {"a.txt", "old a"},
          {"b (2).txt", "new b"},
          {"b.txt", "old b"},
          {"c.txt", "new c"}},
         {"a (2).txt", "b (2).txt", "c.txt"}},
        {"replace, then skip",
         {kReplace, kSkip},
         2,
         FileOpOutcome::Done,
         {{"a.txt", "new a"}, {"b.txt", "old b"}, {"c.txt", "new c"}},
         {"a.txt", "c.txt"}},
        {"replace for all",
         {{ConflictChoice::Replace, true}},
         1,
         FileOpOutcome::Done,
         {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}},
         {"a.txt", "b.txt", "c.txt"}},
        {"skip for all",
         {{ConflictChoice::Skip, true}},
         1,
         FileOpOutcome::Done,
         {{"a.txt", "old a"}, {"b.txt", "old b"}, {"c.txt", "new c"}},
         {"c.txt"}},
        {"keep both for all",
         {{ConflictChoice::KeepBoth, true}},
         1,
         FileOpOutcome::Done,
         {{"a (2).txt", "new a"},
          {"a (3).txt", "older a"},
          {"a.txt", "old a"},
          {"b (2).txt", "new b"},
          {"b.txt", "old b"},
          {"c.txt", "new c"}},
         {"a (2).txt", "b (2).txt", "c.txt"}},
        {"cancel at once",
         {kCancel},
         1,
         FileOpOutcome::Aborted,
         {{"a.txt", "old a"}, {"b.txt", "old b"}},
         {}},
        {"cancel at the second",
         {kReplace, kCancel},
         2,
         FileOpOutcome::Aborted,
         {{"a.txt", "new a"}, {"b.txt", "old b"}},
         {"a.txt"}},
    };
    // Every case runs for both copy and move, each in a fresh scratch folder.
    for (const FileOpKind kind : {FileOpKind::Copy, FileOpKind::Move}) {
        for (const ConflictCase& c : cases) {
            SCOPED_TRACE(std::string(kind == FileOpKind::Copy ? "copy: " : "move: ") + c.name);
            test::ScratchDir dir;
            fs::create_directories(dir.file("src"));
            fs::create_directories(dir.file("dst"));
            for (const char* name : {"a", "b", "c"})
                WriteText(dir.file("src/") + name + ".txt", std::string("new ") + name);
            WriteText(dir.file("dst/a.txt"), "old a");
            WriteText(dir.file("dst/b.txt"), "old b");
            WriteText(dir.file("dst/a (3).txt"), "older a");  // "keep both" steps over it
            FileOpRequest request{kind, {}, {}};
            for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                request.sources.push_back(dir.file("src/") + name);
                request.targets.push_back(dir.file("dst/") + name);
            }
            // The run starts with the case's answers and no recorded questions.
            test::ScriptedRun run{c.answers, {}};
            const FileOpReport report = run.run(request);
            EXPECT_EQ(report.outcome, c.outcome) << report.reason;
            ASSERT_EQ(run.asked.size(), c.questions);
            // In every case the first question is about dst/a.txt, because a.txt is the first
            // source and it conflicts.
            EXPECT_EQ(run.asked[0].second, dir.file("dst/a.txt"));
            std::vector<std::string> names;
            for (const auto& [name, text] : c.target) {
                names.push_back(name);
                EXPECT_EQ(ReadText(dir.file("dst/") + name), text) << name;
            }
            names.push_back("a (3).txt");  // never replaced by "keep both"
            EXPECT_EQ(ReadText(dir.file("dst/a (3).txt")), "older a");
            std::sort(names.begin(), names.end());
            // Duplicates are removed because the keep-both cases already list "a (3).txt".
            names.erase(std::unique(names.begin(), names.end()), names.end());
            // The target folder holds exactly these names, so no stray or temporary file is left.
            EXPECT_EQ(NamesBelow(dir.file("dst")), names);
            std::vector<std::string> created;
            for (const std::string& name : c.created)
                created.push_back(dir.file("dst/") + name);
            EXPECT_EQ(report.created, created);
            // A move takes exactly the sources it placed; the rest stay.
            for (const char* name : {"a", "b", "c"}) {
                const std::string source = dir.file("src/") + name + ".txt";
                // A source counts as placed when some created name starts with its letter, e.g. "a
                // (2).txt" for a.txt.
                const bool placed =
                    std::any_of(c.created.begin(), c.created.end(),
                                [&](const std::string& made) { return made[0] == name[0]; });
                // A copy keeps every source, while a move removes only the sources it placed, so
                // skipped and cancelled ones stay.
                EXPECT_EQ(fs::exists(source), kind == FileOpKind::Copy || !placed) << source;
            }
        }
    }
}

TEST(FileOperation, ReplacingAFolderMergesItAskingForEachFileInside) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("src/album"));
    fs::create_directories(dir.file("dst/album"));
    WriteText(dir.file("src/album/1.jpg"), "new 1");
    WriteText(dir.file("src/album/2.jpg"), "new 2");
    WriteText(dir.file("dst/album/1.jpg"), "old 1");
    WriteText(dir.file("dst/album/9.jpg"), "old 9");
    // The two answers go to the two questions in order: Replace for the album folder itself, which
    // makes it merge, and then Skip for 1.jpg inside it.
    test::ScriptedRun run{{kReplace, kSkip}, {}};
    const FileOpReport report =
        run.run(Request(FileOpKind::Move, {dir.file("src/album")}, {dir.file("dst/album")}));
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    ASSERT_EQ(run.asked.size(), 2u);
    EXPECT_EQ(run.asked[1].second, dir.file("dst/album/1.jpg"));  // skipped
    EXPECT_EQ(ReadText(dir.file("dst/album/1.jpg")), "old 1");
    EXPECT_EQ(ReadText(dir.file("dst/album/2.jpg")), "new 2");
    // A file that exists only in the target stays, because replacing a folder merges into it and
    // does not delete it first.
    EXPECT_EQ(ReadText(dir.file("dst/album/9.jpg")), "old 9");
    EXPECT_EQ(ReadText(dir.file("src/album/1.jpg")), "new 1");  // the skipped one stays
    // The moved file leaves the source; the source folder is still there because the skipped 1.jpg
    // remains in it.
    EXPECT_FALSE(fs::exists(dir.file("src/album/2.jpg")));
}

TEST(FileOperation, FreeNamesForKeepingBoth) {
    test::ScratchDir dir;
    // Because "a (2).jpg" is taken, a.jpg has to move on to (3).
    WriteText(dir.file("a (2).jpg"), "");
    // The number goes before the last extension only, so a.tar.gz becomes "a.tar (2).gz"; a
    // leading-dot name and a folder name get the suffix at their end.
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "a (3).jpg"},   {"b.jpg", "b (2).jpg"},       {".hidden", ".hidden (2)"},
        {"folder", "folder (2)"}, {"a.tar.gz", "a.tar (2).gz"},
    };
    for (const auto& [name, free] : cases)
        EXPECT_EQ(FreeNameFor(dir.file(name)), dir.file(free)) << name;
}

// The target file system refuses more bytes in the middle of the second
// file of a folder: the move fails, naming the file and the system's error,
// the source folder is whole and nothing of the copy is left.
void ExpectFailedMoveLeavesNothing(const std::string& source, const std::string& targetFolder,
                                   const std::string& error) {
    // A snapshot of the source tree, compared with the tree after the failure.
    const std::vector<std::string> before = NamesBelow(source);
    const FileOpReport report =
        RunOp(Request(FileOpKind::Move, {source}, {targetFolder + "/album"}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    // 1.jpg (300 KiB) fits under both the 1 MiB size limit and the size=1m tmpfs, but 2.jpg (2
    // MiB) does not, so 2.jpg is the file named; the reason gives the target folder, not the file.
    EXPECT_EQ(report.reason, "Could not move 2.jpg to " + targetFolder + "/album: " + error);
    EXPECT_EQ(NamesBelow(source), before);
    EXPECT_EQ(ReadText(source + "/1.jpg"), std::string(300 << 10, '1'));
    EXPECT_EQ(ReadText(source + "/2.jpg"), std::string(2 << 20, '2'));
    // Everything the copy wrote, including the whole 1.jpg, has to be gone from the target.
    EXPECT_TRUE(NamesBelow(targetFolder).empty());
    EXPECT_TRUE(report.created.empty());
    EXPECT_TRUE(report.removed.empty());
    // A failed move that left no trace adds nothing to undo.
    EXPECT_TRUE(report.undo.empty());
}

// The sizes sit around the limits: 300 << 10 = 307200 bytes is under 1 MiB, and 2 << 20 = 2097152
// is over it.
void WriteAlbum(const std::string& folder) {
    fs::create_directories(folder);
    WriteText(folder + "/1.jpg", std::string(300 << 10, '1'));
    WriteText(folder + "/2.jpg", std::string(2 << 20, '2'));
    WriteText(folder + "/3.jpg", "three");
}

TEST(FileOperation, AMoveAcrossFileSystemsThatFailsMidwayLosesNothing) {
    test::ScratchDir dir;
    WriteAlbum(dir.file("album"));
    const std::string other = test::OtherFileSystemFolder();
    ASSERT_FALSE(other.empty()) << "the move must cross file systems to copy";
    ASSERT_FALSE(test::SameFileSystem(dir.file("album"), other));
    {
        // Scoped so the limit is lifted at the end of the block; it applies to the whole process,
        // so the album is written before it is set.
        test::FileSizeLimit limit(1 << 20);
        // "File too large" is the system's text for EFBIG.
        ExpectFailedMoveLeavesNothing(dir.file("album"), other, "File too large");
    }
    // The same on the same file system, where only a copy writes.
    {
        test::FileSizeLimit limit(1 << 20);
        fs::create_directories(dir.file("dst"));
        // Within one file system the copy hits the same limit, and the partial dst/album has to be
        // removed.
        const FileOpReport report =
            RunOp(Request(FileOpKind::Copy, {dir.file("album")}, {dir.file("dst/album")}));
        EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
        EXPECT_EQ(report.reason,
                  "Could not copy 2.jpg to " + dir.file("dst/album") + ": File too large");
        EXPECT_TRUE(NamesBelow(dir.file("dst")).empty());
    }
    // The folder on the other file system is outside the scratch folder, so it is removed by hand.
    fs::remove_all(other);
}

// A small tmpfs that fills up, and one mounted read-only (root only).
TEST(FileOperation, AFullOrReadOnlyFileSystemLosesNothing) {
    test::ScratchDir dir;
    WriteAlbum(dir.file("album"));
    const std::string mount = dir.file("mnt");
    fs::create_directories(mount);
    // Mounting needs privileges; without them the test is skipped.
    if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here; the file size limit test covers the failure";
    // Detaches the mount when its scope ends, which also covers an early return from a failed
    // ASSERT.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    };
    {
        Unmount full{mount};
        // The 1 MiB tmpfs can't hold the 2 MiB file, so the move fails with ENOSPC's text.
        ExpectFailedMoveLeavesNothing(dir.file("album"), mount, "No space left on device");
    }
    // A new read-only tmpfs is mounted at the same point after the full one was detached.
    ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", MS_RDONLY, "size=1m"), 0);
    Unmount readOnly{mount};
    const FileOpReport report =
        RunOp(Request(FileOpKind::Copy, {dir.file("album/3.jpg")}, {mount + "/3.jpg"}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    // Here too the reason names the target's folder and not the target file.
    EXPECT_EQ(report.reason, "Could not copy 3.jpg to " + mount + ": Read-only file system");
}

TEST(FileOperation, VanishedSourcesAndDeniedTargetsFailWithAReason) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("dst"));
    WriteText(dir.file("a.jpg"), "alpha");
    WriteText(dir.file("c.jpg"), "see");
    // The first is copied, the second has vanished: the operation stops there.
    FileOpReport report = RunOp(
        Request(FileOpKind::Copy, {dir.file("a.jpg"), dir.file("gone.jpg"), dir.file("c.jpg")},
                {dir.file("dst/a.jpg"), dir.file("dst/gone.jpg"), dir.file("dst/c.jpg")}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    // When the source is missing, the reason still names the target's folder.
    EXPECT_EQ(report.reason,
              "Could not copy gone.jpg to " + dir.file("dst") + ": No such file or directory");
    // a.jpg was copied before the failure, and c.jpg after it is not created.
    EXPECT_EQ(report.created, std::vector<std::string>{dir.file("dst/a.jpg")});
    EXPECT_EQ(report.undo.entries.size(), 1u);  // what was done can still be undone

    fs::create_directories(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    for (const FileOpKind kind : {FileOpKind::Copy, FileOpKind::Move, FileOpKind::Trash}) {
        test::ObeyFilePermissions asAUser;
        const bool trash = kind == FileOpKind::Trash;
        // Trash takes no target, so it is pointed at the locked folder itself.
        const std::string source = trash ? dir.file("locked") : dir.file("a.jpg");
        FileOpRequest request = Request(kind, {source});
        if (!trash) request.targets = {dir.file("locked/a.jpg")};
        report = RunOp(request);
        EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
        // Only the system's error text is required here, not the whole reason.
        EXPECT_NE(report.reason.find("Permission denied"), std::string::npos) << report.reason;
        EXPECT_EQ(ReadText(dir.file("a.jpg")), "alpha");
        // Whatever the kind, nothing ends up inside the locked folder.
        EXPECT_TRUE(NamesBelow(dir.file("locked")).empty());
    }
    ::chmod(dir.file("locked").c_str(), 0755);
}

TEST(FileOperation, RenameNeverReplaces) {
    test::ScratchDir dir;
    WriteText(dir.file("a.jpg"), "alpha");
    WriteText(dir.file("b.jpg"), "bee");
    FileOpReport report =
        RunOp(Request(FileOpKind::Rename, {dir.file("a.jpg")}, {dir.file("b.jpg")}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    // Rename reasons use bare file names, and the existing b.jpg is refused instead of replaced.
    EXPECT_EQ(report.reason, "Could not rename a.jpg to b.jpg: b.jpg already exists.");
    EXPECT_EQ(ReadText(dir.file("a.jpg")), "alpha");
    EXPECT_EQ(ReadText(dir.file("b.jpg")), "bee");

    fs::create_directories(dir.file("sub"));
    // A rename into another folder fails too, even though sub/a.jpg doesn't exist.
    report = RunOp(Request(FileOpKind::Rename, {dir.file("a.jpg")}, {dir.file("sub/a.jpg")}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    EXPECT_EQ(ReadText(dir.file("a.jpg")), "alpha");

    report = RunOp(Request(FileOpKind::Rename, {dir.file("a.jpg")}, {dir.file("c.jpg")}));
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    EXPECT_EQ(ReadText(dir.file("c.jpg")), "alpha");
    // A successful rename reports the new name as created and the old one as removed.
    EXPECT_EQ(report.created, std::vector<std::string>{dir.file("c.jpg")});
    EXPECT_EQ(report.removed, std::vector<std::string>{dir.file("a.jpg")});
    EXPECT_EQ(report.undo.description(), "Undo Rename");
}

TEST(FileOperation, PermanentDeleteRemovesFoldersWholeAndCannotBeUndone) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("album/deep"));
    WriteText(dir.file("album/deep/1.jpg"), "one");
    WriteText(dir.file("a.jpg"), "alpha");
    const FileOpReport report =
        RunOp(Request(FileOpKind::Delete, {dir.file("album"), dir.file("a.jpg")}));
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    // dir.path() lists nothing, so the nested folder went with everything inside it.
    EXPECT_TRUE(NamesBelow(dir.path().string()).empty());
    EXPECT_EQ(report.removed.size(), 2u);
    EXPECT_TRUE(report.undo.empty());
    // An empty undo has an empty description.
    EXPECT_EQ(report.undo.description(), "");
}

TEST(FileOperation, AFolderIsNotCopiedIntoItself) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("album"));
    WriteText(dir.file("album/1.jpg"), "one");
    const FileOpReport report =
        RunOp(Request(FileOpKind::Copy, {dir.file("album")}, {dir.file("album/inner")}));
    EXPECT_EQ(report.outcome, FileOpOutcome::Failed);
    EXPECT_EQ(report.reason, "Could not copy album into itself.");
    // Nothing is created, not even the inner folder.
    EXPECT_EQ(NamesBelow(dir.file("album")), std::vector<std::string>{"1.jpg"});
}

}  // namespace
}  // namespace pelora
