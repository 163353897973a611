// Files between Pelora and other programs: the clipboard formats file
// managers read and write, where a paste or drop puts each file, which
// drops the list and the tree take, and the folder watcher that keeps the
// list in step with changes made by anybody.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileClipboard.h"
#include "browser/FileCommands.h"
#include "browser/FileListCommands.h"
#include "browser/TransferPlan.h"
#include "platform/FileOperationRunner.h"
#include "tests/gui/PaneFixture.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::PaneFixture;
using test::WriteFile;
using Paths = std::vector<std::string>;

// The raw bytes of one clipboard format, looked up by its MIME type name.
QByteArray Format(const QMimeData& data, const char* type) {
    return data.data(QString::fromLatin1(type));
}

TEST(FileClipboard, WritesTheFormatsFileManagersRead) {
    // The paths are raw bytes. The space and the Latin-1 byte must be percent-encoded in each URI
    // and must come back unchanged.
    const Paths paths = {"/photos/a b.jpg", "/photos/caf\xE9.png"};  // a space, a Latin-1 byte
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "copy");
        // Copy and cut write the same URI list. The cut flag shows only in the first line of the
        // GNOME format and in the KDE cut-selection value.
        const auto data = MakeFileMimeData(paths, cut);
        EXPECT_EQ(Format(*data, "text/uri-list"),
                  "file:///photos/a%20b.jpg\r\nfile:///photos/caf%E9.png\r\n");
        // The GNOME format puts the word first, then one URI per line separated by bare newlines
        // with no trailing one, unlike the CRLF-terminated URI list.
        EXPECT_EQ(Format(*data, "x-special/gnome-copied-files"),
                  QByteArray(cut ? "cut" : "copy") +
                      "\nfile:///photos/a%20b.jpg\nfile:///photos/caf%E9.png");
        EXPECT_EQ(Format(*data, "application/x-kde-cutselection"), cut ? "1" : "0");
        const auto back = ReadFileMimeData(data.get());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->paths, paths);  // bytes kept exactly
        EXPECT_EQ(back->cut, cut);
    }
}

TEST(FileClipboard, ReadsWhatFileManagersWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QByteArray>> formats;
        Paths paths;
        bool cut;
    };
    // Each case sets only its listed formats. The KDE flag turns a plain URI list into a cut,
    // lines starting with # are skipped, localhost counts as local, and other hosts and schemes
    // are dropped.
    const std::vector<Case> cases = {
        {"GNOME copy",
         {{"x-special/gnome-copied-files", "copy\nfile:///a/x.jpg\nfile:///a/y.jpg"}},
         {"/a/x.jpg", "/a/y.jpg"},
         false},
        {"GNOME cut",
         {{"x-special/gnome-copied-files", "cut\nfile:///a/x.jpg\n"}},
         {"/a/x.jpg"},
         true},
        {"plain URI list, comments and localhost",
         {{"text/uri-list", "# from a browser\r\nfile://localhost/a/x.jpg\r\n"}},
         {"/a/x.jpg"},
         false},
        {"KDE cut",
         {{"text/uri-list", "file:///a/x.jpg\n"}, {"application/x-kde-cutselection", "1"}},
         {"/a/x.jpg"},
         true},
        {"other hosts and schemes are not local files",
         {{"text/uri-list", "file://server/a/x.jpg\r\nhttp://example.org/x.jpg\r\nfile:///b.jpg"}},
         {"/b.jpg"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        for (const auto& [type, bytes] : c.formats)
            data.setData(QString::fromLatin1(type), bytes);
        const auto files = ReadFileMimeData(&data);
        ASSERT_TRUE(files.has_value());
        EXPECT_EQ(files->paths, c.paths);
        EXPECT_EQ(files->cut, c.cut);
    }
    // Plain text that looks like a path is not a file list, and neither is a URI list without file
    // URIs. Null data holds no files either.
    QMimeData none;
    none.setText("/a/x.jpg");
    EXPECT_FALSE(HoldsFiles(&none));
    none.setData("text/uri-list", "http://example.org/x.jpg\r\n");
    EXPECT_FALSE(HoldsFiles(&none));
    EXPECT_FALSE(HoldsFiles(nullptr));
}

TEST(FileTransferRules, EachFileGoesWhereAFileManagerPutsIt) {
    struct Case {
        const char* what;
        Paths sources;
        std::string folder;
        bool copy;
        Paths targets;
    };
    // A copy into the file's own folder is named CopyOf plus the name, and a move there plans
    // nothing. A folder moved into itself or below is dropped while the other sources still go,
    // and a trailing slash on the folder makes no difference.
    const std::vector<Case> cases = {
        {"into another folder", {"/a/x.jpg", "/a/sub"}, "/b", true, {"/b/x.jpg", "/b/sub"}},
        {"a copy into its own folder", {"/a/x.jpg"}, "/a/", true, {"/a/CopyOf x.jpg"}},
        {"a move within its own folder does nothing", {"/a/x.jpg"}, "/a", false, {}},
        {"a folder into itself or below it is left out",
         {"/a/sub", "/a/y.jpg"},
         "/a/sub/deep",
         false,
         {"/a/sub/deep/y.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TransferPlan plan = PlanTransfer(c.sources, c.folder, c.copy);
        EXPECT_EQ(plan.targets, c.targets);
        // Sources and targets stay paired one to one, so a source that is left out is missing from
        // both lists.
        EXPECT_EQ(plan.sources.size(), plan.targets.size());
    }

    // With both actions offered, the default is move and Ctrl makes it copy. With only copy
    // offered, copy is chosen, and a link-only offer is refused.
    const auto all = Qt::CopyAction | Qt::MoveAction;
    EXPECT_EQ(ChooseDropAction(Qt::NoModifier, all), Qt::MoveAction);
    EXPECT_EQ(ChooseDropAction(Qt::ControlModifier, all), Qt::CopyAction);
    EXPECT_EQ(ChooseDropAction(Qt::NoModifier, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(ChooseDropAction(Qt::NoModifier, Qt::LinkAction), Qt::IgnoreAction);
}

TEST(FileListDrops, TheListTakesFilesOnFoldersAndEmptySpaceNeverOnItsOwnSelection) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    f.list().setViewStyle(kStyleDetail);
    QTreeView* view = f.list().detailView();
    // Lets the detail view lay out before visualRect is read for the rows the drag is aimed at.
    QApplication::processEvents();
    const int sub1 = f.model().rowOf(f.pics("sub1"));
    const int file = f.model().rowOf(f.pics("a.jpg"));
    ASSERT_GE(sub1, 0);
    const QPoint onSub1 = view->visualRect(f.model().index(sub1, 0)).center();
    const QPoint onFile = view->visualRect(f.model().index(file, 0)).center();
    // A point near the bottom of the viewport that must be outside every row, as the assert
    // checks.
    const QPoint empty(20, view->viewport()->height() - 5);
    ASSERT_FALSE(view->indexAt(empty).isValid());
    QSignalSpy dropped(&f.list(), &FileListCtrl::filesDropped);
    const Paths from = {"/elsewhere/x.jpg"};

    // Drag events go to the viewport; moveTo returns the action the list accepted at that point.
    test::DragTo drag{view->viewport(), MakeFileMimeData(from, false)};
    EXPECT_EQ(drag.moveTo(onFile), Qt::IgnoreAction);  // a file row takes nothing
    // A folder row takes the drag, and with no key held the action is a move.
    EXPECT_EQ(drag.moveTo(onSub1), Qt::MoveAction);
    // The folder under the pointer shows as selected while the drag is over it.
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{sub1}));
    // Holding Ctrl at drop time turns the drop into a copy.
    drag.keys = Qt::ControlModifier;
    ASSERT_TRUE(drag.dropAt(onSub1));
    ASSERT_EQ(dropped.count(), 1);
    // The signal carries the paths, the target folder, the copy flag and whether the drop landed
    // on a row.
    EXPECT_EQ(dropped[0][0].value<Paths>(), from);
    EXPECT_EQ(dropped[0][1].value<std::string>(), f.pics("sub1"));
    EXPECT_TRUE(dropped[0][2].toBool());  // Ctrl: copy
    EXPECT_TRUE(dropped[0][3].toBool());  // on a row

    drag.keys = Qt::NoModifier;
    // A drop on empty space targets the shown folder itself, as a move that is not on a row.
    ASSERT_TRUE(drag.dropAt(empty));
    ASSERT_EQ(dropped.count(), 2);
    EXPECT_EQ(dropped[1][1].value<std::string>(), f.pics());
    EXPECT_FALSE(dropped[1][2].toBool());
    EXPECT_FALSE(dropped[1][3].toBool());

    // The highlight hides the selection only while the drag is over the list.
    f.select({sub1, file});
    EXPECT_EQ(drag.moveTo(onSub1), Qt::MoveAction);
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{sub1}));
    // Leaving brings back the two-row selection that the highlight had hidden.
    drag.leave();
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{sub1, file}));

    test::DragTo words{view->viewport(), std::make_unique<QMimeData>()};
    words.data->setText("not files");
    // Data holding only text offers no files, so the list refuses it and no drop signal follows.
    EXPECT_EQ(words.moveTo(onSub1), Qt::IgnoreAction);
    EXPECT_EQ(dropped.count(), 2);
}

TEST(FolderWatcher, ChangesByOtherProgramsShowWithoutLosingSelectionScrollOrThumbnails) {
    PaneFixture f;
    // Two hundred extra files make the detail list long enough to scroll.
    for (int i = 0; i < 200; ++i)
        WriteFile(f.pics("many" + std::to_string(1000 + i) + ".txt"), 10);
    ASSERT_TRUE(f.show(f.pics()));
    f.list().setViewStyle(kStyleDetail);
    QTreeView* view = f.list().detailView();
    QApplication::processEvents();
    // A thumbnail on b.png and c.bmp; b.png selected; scrolled down a little.
    const auto& model = f.model();
    QImage thumb(8, 8, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    // Thumbnails are set against the current generation, so the later checks can tell which rows
    // kept theirs.
    for (const char* name : {"b.png", "c.bmp"})
        ASSERT_TRUE(f.model().setThumbnail(model.generation(), model.rowOf(f.pics(name)),
                                           f.pics(name), thumb, 8, 8, 24));
    f.select({model.rowOf(f.pics("b.png"))});
    view->verticalScrollBar()->setValue(20);
    const int scrolled = view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // Recorded before the changes, so the check after them can tell whether the model was
    // refilled.
    const uint64_t generation = model.generation();

    // Another program adds, removes and rewrites files.
    QSignalSpy filled(&f.list(), &FileListCtrl::rowsFilled);
    WriteFile(f.pics("aa.jpg"), 10);
    fs::remove(f.pics("readme.txt"));
    // c.bmp gets a new size and a modification time an hour ahead, so it counts as changed and
    // must lose its thumbnail.
    WriteFile(f.pics("c.bmp"), 4000);
    fs::last_write_time(f.pics("c.bmp"), fs::file_time_type::clock::now() + std::chrono::hours(1));
    // The watcher reports asynchronously, so the test waits until all three changes show in the
    // model.
    ASSERT_TRUE(test::WaitUntil([&] {
        return model.rowOf(f.pics("aa.jpg")) >= 0 && model.rowOf(f.pics("readme.txt")) < 0 &&
               model.row(model.rowOf(f.pics("c.bmp"))).item.size == 4000;
    }));
    EXPECT_EQ(model.row(model.rowOf(f.pics("aa.jpg")) - 1).item.name, "a.jpg");  // sorted in
    EXPECT_EQ(f.list().selectedPaths(), Paths{f.pics("b.png")});
    // The scroll position is the same as before the changes.
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(model.generation(), generation);  // merged, not refilled
    EXPECT_FALSE(model.row(model.rowOf(f.pics("b.png"))).thumb.isNull());
    EXPECT_TRUE(model.row(model.rowOf(f.pics("c.bmp"))).thumb.isNull());  // made again
    EXPECT_GE(filled.count(), 1);

    // A file that is still being written: the size follows its growth.
    {
        // The stream stays open while the watcher first sees the 1-byte file. The size must then
        // reach 500 once the rest is written and the stream closes at the end of the block.
        std::ofstream growing(f.pics("grow.txt"), std::ios::binary);
        growing << "x";
        growing.flush();
        ASSERT_TRUE(test::WaitUntil([&] { return model.rowOf(f.pics("grow.txt")) >= 0; }));
        growing << std::string(499, 'x');
    }
    EXPECT_TRUE(test::WaitUntil(
        [&] { return model.row(model.rowOf(f.pics("grow.txt"))).item.size == 500; }));

    // The list's own operations turn the watcher off.
    f.list().watcher().setEnabled(false);
    WriteFile(f.pics("quiet.txt"), 1);
    // The pause gives the watcher time to report; quiet.txt must still be missing afterwards.
    test::Pause(800);
    EXPECT_LT(model.rowOf(f.pics("quiet.txt")), 0);
    f.list().watcher().setEnabled(true);
    WriteFile(f.pics("loud.txt"), 1);
    EXPECT_TRUE(test::WaitUntil([&] { return model.rowOf(f.pics("loud.txt")) >= 0; }));
}

TEST(FolderWatcher, VirtualFoldersAreNotWatched) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    // A real folder is watched, and showing the virtual computer folder stops the watching.
    EXPECT_TRUE(f.list().watcher().watching());
    ASSERT_TRUE(f.show(std::string(shell::kComputerId)));
    EXPECT_FALSE(f.list().watcher().watching());
}

TEST(FileListAdd, AddedFilesGoToTheEndSelectedAndTheFirstPreviewed) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    const int before = f.model().count();
    f.select({0, 1});
    QSignalSpy preview(&f.list(), &FileListCtrl::previewRequested);
    WriteFile(f.pics("0new.jpg"), 5);
    WriteFile(f.pics("1new.png"), 5);
    // Unchanged rows are not added twice; files elsewhere are not added.
    f.list().addFiles({f.pics("0new.jpg"), f.pics("1new.png"), f.pics("a.jpg"), "/tmp"});
    // Only the two new files add rows: a.jpg is already listed and /tmp is not in the shown
    // folder.
    ASSERT_EQ(f.model().count(), before + 2);
    EXPECT_EQ(f.model().row(before).item.name, "0new.jpg");  // unsorted, at the end
    EXPECT_EQ(f.model().row(before + 1).item.name, "1new.png");
    EXPECT_EQ(f.list().selectedPaths(), (Paths{f.pics("0new.jpg"), f.pics("1new.png")}));
    ASSERT_FALSE(preview.isEmpty());
    // The most recent preview request is for the first added file.
    EXPECT_EQ(preview.last()[0].value<std::string>(), f.pics("0new.jpg"));
}

// The pane with a second folder to exchange files with; the questions are
// answered by the test.
struct CommandFixture : PaneFixture {
    CommandFixture() {
        // The second folder holds x.jpg and y.jpg. Deletes are always confirmed, with each
        // request's permanent flag recorded, and failure reasons are collected instead of shown.
        fs::create_directories(other());
        WriteFile(other() / "x.jpg", 10);
        WriteFile(other() / "y.jpg", 20);
        commands().confirmDelete = [this](const std::vector<std::string>&, bool permanently) {
            asked.push_back(permanently);
            return true;
        };
        pane->operations().setFailureNotice(
            [this](const QString&, const QString& reason) { failures << reason; });
    }
    fs::path other() const { return dir.path() / "other"; }
    FileCommands& commands() { return pane->listCommands(); }
    // Runs a command and waits for its operation and the list it changes.
    [[nodiscard]] bool run(int id) {
        pane->execute(id);
        return settled();
    }
    [[nodiscard]] bool settled() {
        // Waits for the operation runner to go idle, and then also requires landed().
        return test::WaitUntil([&] { return !pane->operations().busy(); }) && landed();
    }
    void selectNames(const std::vector<std::string>& names) {
        std::vector<int> rows;
        for (const std::string& name : names)
            rows.push_back(model().rowOf(pics(name)));
        select(rows);
    }
    void clipboardHolds(const Paths& paths, bool cut) {
        // release hands the mime data to the clipboard, which owns it from then on.
        QGuiApplication::clipboard()->setMimeData(MakeFileMimeData(paths, cut).release());
    }

    std::vector<bool> asked;
    QStringList failures;
};

TEST(FileCommands, PasteCopiesOrMovesIntoTheShownFolderAndSelectsWhatCame) {
    CommandFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    const int before = f.model().count();

    // A copied file from the other folder is pasted at the end of the list and selected, and its
    // source stays in place.
    f.clipboardHolds({(f.other() / "x.jpg").string()}, false);
    EXPECT_TRUE(FileCommands::canPaste());
    ASSERT_TRUE(f.run(ID_LIST_PASTE));
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("x.jpg")) >= 0; }));
    EXPECT_EQ(f.model().rowOf(f.pics("x.jpg")), before);  // at the end
    EXPECT_EQ(f.list().selectedPaths(), Paths{f.pics("x.jpg")});
    EXPECT_TRUE(fs::exists(f.other() / "x.jpg"));
    EXPECT_TRUE(FileCommands::canPaste());  // a copy can be pasted again

    // A cut moves y.jpg, with its 20 bytes, out of the other folder, after which the clipboard no
    // longer offers a paste.
    f.clipboardHolds({(f.other() / "y.jpg").string()}, true);
    ASSERT_TRUE(f.run(ID_LIST_PASTE));
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("y.jpg")) >= 0; }));
    EXPECT_FALSE(fs::exists(f.other() / "y.jpg"));
    EXPECT_EQ(fs::file_size(f.pics("y.jpg")), 20u);
    EXPECT_FALSE(FileCommands::canPaste());  // a cut is pasted once

    // Copy and paste into its own folder makes "CopyOf"; cut and paste there does nothing.
    f.selectNames({"a.jpg"});
    f.pane->execute(ID_LIST_COPY);
    ASSERT_TRUE(f.run(ID_LIST_PASTE));
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("CopyOf a.jpg")) >= 0; }));
    EXPECT_EQ(fs::file_size(f.pics("CopyOf a.jpg")), 3000u);
    f.selectNames({"b.png"});
    f.pane->execute(ID_LIST_CUT);
    ASSERT_TRUE(f.run(ID_LIST_PASTE));
    // Cutting and pasting into the same folder leaves b.png where it was.
    EXPECT_TRUE(fs::exists(f.pics("b.png")));
    EXPECT_TRUE(f.failures.isEmpty()) << f.failures.join('\n').toStdString();
}

TEST(FileCommands, DeleteGoesToTheTrashShiftDeleteForGoodAndUndoBringsBack) {
    CommandFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    // The Trash under XDG_DATA_HOME is emptied first, so the checks see only this test's files.
    const fs::path trash = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Trash";
    fs::remove_all(trash);

    f.selectNames({"b.png"});
    QAbstractItemView* view = f.list().currentView();
    view->setFocus();
    // Delete on the focused view moves the file to the Trash, creating both the file entry and its
    // .trashinfo, and can be undone.
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_TRUE(f.settled());
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("b.png")) < 0; }));
    EXPECT_TRUE(fs::exists(trash / "files" / "b.png"));
    EXPECT_TRUE(fs::exists(trash / "info" / "b.png.trashinfo"));
    EXPECT_TRUE(f.pane->operations().canUndo());

    f.selectNames({"c.bmp"});
    // Shift+Delete removes the file for good without going through the Trash, and the confirmation
    // is asked as permanent this time.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_TRUE(f.settled());
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("c.bmp")) < 0; }));
    EXPECT_FALSE(fs::exists(f.pics("c.bmp")));
    EXPECT_FALSE(fs::exists(trash / "files" / "c.bmp"));
    EXPECT_EQ(f.asked, (std::vector<bool>{false, true}));
    // A permanent delete has no undo; the Trash one before it is gone with it.
    EXPECT_FALSE(f.pane->operations().canUndo());

    // Undo of a move puts the file back where it was.
    f.commands().pickFolder = [&](const QString& title) {
        // The folder picker is answered by the test: it checks the title and returns the other
        // folder.
        EXPECT_EQ(title, "Select a destination directory to move...");
        return f.other().string();
    };
    f.selectNames({"a.jpg"});
    ASSERT_TRUE(f.run(ID_LIST_MOVE_TO));
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("a.jpg")) < 0; }));
    EXPECT_TRUE(fs::exists(f.other() / "a.jpg"));
    // Undo moves a.jpg back from the other folder into the shown one.
    ASSERT_TRUE(f.run(ID_LIST_UNDO));
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("a.jpg")) >= 0; }));
    EXPECT_FALSE(fs::exists(f.other() / "a.jpg"));
    EXPECT_TRUE(f.failures.isEmpty()) << f.failures.join('\n').toStdString();
}

TEST(FileCommands, DropsOnTheTreeAndTheListMoveOrCopy) {
    CommandFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    // On a folder of the tree: moved, the list left to its watcher.
    f.pane->transferFiles({(f.other() / "x.jpg").string()}, f.pics("sub1"), false);
    ASSERT_TRUE(f.settled());
    EXPECT_TRUE(fs::exists(f.pics("sub1/x.jpg")));
    EXPECT_FALSE(fs::exists(f.other() / "x.jpg"));
    // On the list's empty space, with Ctrl: copied and read again.
    emit f.list().filesDropped({(f.other() / "y.jpg").string()}, f.pics(), true, false);
    ASSERT_TRUE(f.settled());
    ASSERT_TRUE(test::WaitUntil([&] { return f.model().rowOf(f.pics("y.jpg")) >= 0; }));
    EXPECT_TRUE(fs::exists(f.other() / "y.jpg"));
}

}  // namespace
}  // namespace pelora
