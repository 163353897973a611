// The Trash and undo: trashed items with their .trashinfo, undo of every
// kind of operation, and an undo that refuses to overwrite.
#include <gtest/gtest.h>
#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <regex>

#include "platform/FileOperation.h"
#include "tests/gui/FileOpTestSupport.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::NamesBelow;
using test::ReadText;
using test::WriteText;

// Runs one operation with default-constructed callbacks, so no conflict handler is set. Trash
// takes no targets, which is why `targets` defaults to empty.
FileOpReport RunOp(FileOpKind kind, std::vector<std::string> sources,
                   std::vector<std::string> targets = {}) {
    FileOpCallbacks callbacks;
    return RunFileOperation({kind, std::move(sources), std::move(targets)}, callbacks);
}

// Replays an operation's UndoRecord with default callbacks. The returned report's outcome, reason,
// `created` and `removed` are what the tests check.
FileOpReport Undo(const UndoRecord& record) {
    FileOpCallbacks callbacks;
    return RunUndo(record, callbacks);
}

// The trash is expected under $XDG_DATA_HOME/Trash, with trashed items in files/ and their
// .trashinfo records in info/.
std::string TrashFolder() {
    return qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
}

TEST(FileUndo, TrashedItemsCarryTheirOriginAndComeBack) {
    test::ScratchDir dir;
    // A space, a percent sign and a byte that is not UTF-8 in one name.
    const std::string name = "a b%\xe9.jpg";
    WriteText(dir.file(name), "alpha");
    fs::create_directories(dir.file("album"));
    WriteText(dir.file("album/1.jpg"), "one");
    // One Trash call takes a file and a whole folder. The report lists them in `removed`, and the
    // undo entries follow the order of the sources.
    const FileOpReport report = RunOp(FileOpKind::Trash, {dir.file(name), dir.file("album")});
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    EXPECT_EQ(report.removed, (std::vector<std::string>{dir.file(name), dir.file("album")}));
    EXPECT_FALSE(fs::exists(dir.file(name)));
    ASSERT_EQ(report.undo.entries.size(), 2u);
    EXPECT_EQ(report.undo.description(), "Undo Delete");

    const UndoEntry& file = report.undo.entries[0];
    EXPECT_EQ(fs::path(file.current).parent_path(), TrashFolder() + "/files");
    EXPECT_EQ(ReadText(file.current), "alpha");
    EXPECT_EQ(fs::path(file.trashInfo).parent_path(), TrashFolder() + "/info");
    // Each info record is named after the trashed item's name in files/ plus ".trashinfo". A name
    // chosen to avoid a clash in files/ therefore keeps its info record unique too.
    EXPECT_EQ(fs::path(file.trashInfo).filename().string(),
              fs::path(file.current).filename().string() + ".trashinfo");
    const std::string info = ReadText(file.trashInfo);
    // The Path line is percent-encoded. "a b%\xe9.jpg" becomes "a%20b%25%E9.jpg": the space
    // becomes %20, the percent sign %25, and the byte 0xE9 %E9.
    EXPECT_NE(info.find("[Trash Info]\nPath=" + dir.file("a%20b%25%E9.jpg") + "\n"),
              std::string::npos)
        << info;
    // The date is local time in the form YYYY-MM-DDThh:mm:ss, with no zone. The newlines on both
    // sides make the whole line match exactly.
    EXPECT_TRUE(std::regex_search(
        info, std::regex("\nDeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << info;
    // A trashed folder moves as a whole, so its content sits inside the trashed copy.
    EXPECT_EQ(ReadText(report.undo.entries[1].current + "/1.jpg"), "one");

    const FileOpReport undone = Undo(report.undo);
    ASSERT_EQ(undone.outcome, FileOpOutcome::Done) << undone.reason;
    EXPECT_EQ(ReadText(dir.file(name)), "alpha");
    EXPECT_EQ(ReadText(dir.file("album/1.jpg")), "one");
    // Undo must both move each item out of files/ and delete its .trashinfo.
    for (const UndoEntry& entry : report.undo.entries) {
        EXPECT_FALSE(fs::exists(entry.current));
        EXPECT_FALSE(fs::exists(entry.trashInfo));
    }
    EXPECT_EQ(undone.created.size(), 2u);
}

TEST(FileUndo, TrashingTheSameNameTwiceKeepsBothEntries) {
    test::ScratchDir dir;
    WriteText(dir.file("twin.jpg"), "first");
    const FileOpReport first = RunOp(FileOpKind::Trash, {dir.file("twin.jpg")});
    WriteText(dir.file("twin.jpg"), "second");
    // The second trash of the same name must get a different name in files/ rather than replace
    // the first.
    const FileOpReport second = RunOp(FileOpKind::Trash, {dir.file("twin.jpg")});
    ASSERT_EQ(first.outcome, FileOpOutcome::Done);
    ASSERT_EQ(second.outcome, FileOpOutcome::Done);
    EXPECT_NE(first.undo.entries[0].current, second.undo.entries[0].current);
    EXPECT_EQ(ReadText(first.undo.entries[0].current), "first");
    EXPECT_EQ(ReadText(second.undo.entries[0].current), "second");
    // Undoing the older one while the newer one is back would overwrite it.
    ASSERT_EQ(Undo(second.undo).outcome, FileOpOutcome::Done);
    // The refused undo leaves the first entry's trashed file and its info record in place. Nothing
    // of it is lost.
    const FileOpReport refused = Undo(first.undo);
    EXPECT_EQ(refused.outcome, FileOpOutcome::Failed);
    EXPECT_EQ(ReadText(dir.file("twin.jpg")), "second");
    EXPECT_EQ(ReadText(first.undo.entries[0].current), "first");
    EXPECT_TRUE(fs::exists(first.undo.entries[0].trashInfo));
}

TEST(FileUndo, UndoingACopyTrashesTheCopies) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("dst"));
    fs::create_directories(dir.file("album"));
    WriteText(dir.file("a.jpg"), "alpha");
    WriteText(dir.file("album/1.jpg"), "one");
    WriteText(dir.file("dst/a.jpg"), "old alpha");
    FileOpCallbacks callbacks;
    // Every conflict is answered with KeepBoth. The copy of a.jpg therefore lands beside the
    // existing dst/a.jpg as "a (2).jpg".
    callbacks.conflict = [](const std::string&, const std::string&) {
        return ConflictAnswer{ConflictChoice::KeepBoth, false};
    };
    const FileOpReport report = RunFileOperation({FileOpKind::Copy,
                                                  {dir.file("a.jpg"), dir.file("album")},
                                                  {dir.file("dst/a.jpg"), dir.file("dst/album")}},
                                                 callbacks);
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    const FileOpReport undone = Undo(report.undo);
    ASSERT_EQ(undone.outcome, FileOpOutcome::Done) << undone.reason;
    EXPECT_EQ(NamesBelow(dir.file("dst")), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(ReadText(dir.file("dst/a.jpg")), "old alpha");  // not the copy's
    EXPECT_EQ(ReadText(dir.file("a.jpg")), "alpha");
    EXPECT_EQ(ReadText(dir.file("album/1.jpg")), "one");
    // Undoing a copy trashes the copies, in reverse order: dst/album first, then "dst/a (2).jpg".
    // The older dst/a.jpg and the sources stay untouched.
    EXPECT_EQ(undone.removed,
              (std::vector<std::string>{dir.file("dst/album"), dir.file("dst/a (2).jpg")}));
    EXPECT_TRUE(fs::exists(TrashFolder() + "/files/a (2).jpg"));
}

TEST(FileUndo, UndoingMovesAndRenamesPutsFilesBack) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("src/album"));
    fs::create_directories(dir.file("dst"));
    WriteText(dir.file("src/album/1.jpg"), "one");
    WriteText(dir.file("src/a.jpg"), "alpha");
    // A snapshot of the names under src, to compare with after the undo.
    const std::vector<std::string> before = NamesBelow(dir.file("src"));

    FileOpReport report = RunOp(FileOpKind::Move, {dir.file("src/album"), dir.file("src/a.jpg")},
                                {dir.file("dst/album"), dir.file("dst/a.jpg")});
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    EXPECT_EQ(report.undo.description(), "Undo Move");
    FileOpReport undone = Undo(report.undo);
    ASSERT_EQ(undone.outcome, FileOpOutcome::Done) << undone.reason;
    EXPECT_EQ(NamesBelow(dir.file("src")), before);
    EXPECT_TRUE(NamesBelow(dir.file("dst")).empty());

    report = RunOp(FileOpKind::Rename, {dir.file("src/a.jpg")}, {dir.file("src/b.jpg")});
    ASSERT_EQ(Undo(report.undo).outcome, FileOpOutcome::Done);
    EXPECT_EQ(ReadText(dir.file("src/a.jpg")), "alpha");
    EXPECT_FALSE(fs::exists(dir.file("src/b.jpg")));

    // This part needs a folder on another file system, where a move cannot be a plain rename. If
    // there is none, the test skips here, after the same-file-system checks have already run.
    const std::string other = test::OtherFileSystemFolder();
    if (other.empty()) GTEST_SKIP() << "no second file system to move across";
    report = RunOp(FileOpKind::Move, {dir.file("src/album")}, {other + "/album"});
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    undone = Undo(report.undo);
    ASSERT_EQ(undone.outcome, FileOpOutcome::Done) << undone.reason;
    EXPECT_EQ(ReadText(dir.file("src/album/1.jpg")), "one");
    EXPECT_TRUE(NamesBelow(other).empty());
    // This folder is not under the ScratchDir, so it is removed by hand.
    fs::remove_all(other);
}

TEST(FileUndo, UndoNeverOverwritesAFileThatTookTheOriginalPlace) {
    test::ScratchDir dir;
    fs::create_directories(dir.file("dst"));
    WriteText(dir.file("a.jpg"), "alpha");
    WriteText(dir.file("b.jpg"), "bee");
    const FileOpReport report = RunOp(FileOpKind::Move, {dir.file("a.jpg"), dir.file("b.jpg")},
                                      {dir.file("dst/a.jpg"), dir.file("dst/b.jpg")});
    ASSERT_EQ(report.outcome, FileOpOutcome::Done) << report.reason;
    // A new file now takes a.jpg's original place. The undo must fail for that entry rather than
    // overwrite it.
    WriteText(dir.file("a.jpg"), "a newcomer");
    const FileOpReport undone = Undo(report.undo);
    EXPECT_EQ(undone.outcome, FileOpOutcome::Failed);
    // The reason names the item and the path it could not return to.
    EXPECT_EQ(undone.reason, "Could not put a.jpg back as " + dir.file("a.jpg") +
                                 ": a file of that name is there now.");
    EXPECT_EQ(ReadText(dir.file("a.jpg")), "a newcomer");
    EXPECT_EQ(ReadText(dir.file("dst/a.jpg")), "alpha");
    // The other entry is still undone.
    EXPECT_EQ(ReadText(dir.file("b.jpg")), "bee");
    // The failure of one entry does not stop the others. b.jpg is put back and is the only path in
    // `created`, while the overall outcome is still Failed.
    EXPECT_EQ(undone.created, std::vector<std::string>{dir.file("b.jpg")});
}

}  // namespace
}  // namespace pelora
