// Searching from the browser frame offscreen: the form in the tree's place,
// the results in the list's, Start and Stop, the status line, the folder
// picker, and results that arrive while the user scrolls.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "browser/FileListCommands.h"
#include "browser/FindView.h"
#include "browser/FolderPickerCombo.h"
#include "browser/FolderTreeCtrl.h"
#include "browser/LeftBaseWnd.h"
#include "browser/RightBaseWnd.h"
#include "browser/SearchAnimation.h"
#include "browser/SearchListCtrl.h"
#include "browser/ThumbStore.h"
#include "browser/ThumbTip.h"
#include "browser/ThumbView.h"
#include "image/FormatCode.h"
#include "platform/FilePath.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/MainFrame.h"
#include "viewer/MainFrameCommands.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The parent folders are created first, so one call can write a nested path such as
// pics/deep/wildcat.txt; the file holds `bytes` copies of 'x', so its size equals `bytes` (1234
// for wildcat.txt, which the Size column later shows as "1234 B").
void Touch(const fs::path& path, size_t bytes = 1) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

// Builds a whole main frame on a scratch profile and thumbnail store, so each test starts from
// empty settings and data; the accessors reach the panes, the search form and the search list's
// model through `frame`, so they only work while it lives.
struct FrameFixture {
    FrameFixture() : settings(QString::fromStdString(dir.file("profile.ini"))) {
        // The store is opened before the frame is built because the frame is handed the store; a
        // failure is reported but construction goes on.
        EXPECT_TRUE(store.open(dir.file("iData")));
        frame = std::make_unique<CMainFrame>(settings, store);
        frame->resize(900, 600);
        // Shown so that isVisible in the tests reports each widget's real state; in a hidden
        // window every child would report false.
        frame->show();
    }
    // Destroys the frame in the destructor body, before any member, so it is gone while the store,
    // the settings and the scratch folder still exist.
    ~FrameFixture() { frame.reset(); }
    CLeftBaseWnd& left() const { return *frame->folderTree(); }
    CRightBaseWnd& right() const { return *frame->fileList(); }
    CFindView& form() const { return *left().findView(); }
    FileListModel& results() const { return right().searchList()->model(); }
    // Collects each result row's item id in model order, so one expectation can check the whole
    // result order.
    [[nodiscard]] std::vector<std::string> resultPaths() const {
        std::vector<std::string> paths;
        for (int row = 0; row < results().count(); ++row)
            paths.push_back(results().row(row).item.id);
        return paths;
    }

    // Declared first so the scratch folder exists when `settings` is built from a path inside it,
    // and it is destroyed after the other members.
    test::ScratchDir dir;
    Settings settings;
    ThumbStore store;
    std::unique_ptr<CMainFrame> frame;
};

TEST(SearchPane, StartFillsTheResultsAndFolderBringsTheTreeBack) {
    FrameFixture f;
    const fs::path pics = f.dir.file("pics");
    // With the pattern "cat", wildcat.txt in a subfolder, cat.bmp and the folder catalogue all
    // match, while dog.txt does not, so the results test both what is included and what is left
    // out.
    Touch(pics / "deep" / "wildcat.txt", 1234);
    test::WriteSolidBmp((pics / "cat.bmp").string(), 40, 30, 0x11AA33);
    Touch(pics / "dog.txt");
    fs::create_directories(pics / "catalogue");

    // Search (F3) shows the form and the results in place of the tree and the list.
    f.frame->action(ID_BROWSER_SEARCH)->trigger();
    ASSERT_TRUE(f.frame->searchShown());
    EXPECT_FALSE(f.left().tree()->isVisible());
    EXPECT_TRUE(f.form().isVisible());
    EXPECT_TRUE(f.right().searchListShown());
    EXPECT_FALSE(f.right().list()->isVisible());
    EXPECT_FALSE(f.frame->action(ID_BROWSER_FOLDER)->isChecked());
    EXPECT_EQ(f.frame->focusWidget(), f.form().patternBox()) << "the form takes the focus";

    // The list's "Search" on a folder row picks that folder.
    emit f.right().list()->searchRequested(pics.string());
    EXPECT_EQ(f.form().picker()->selectedId(), pics.string());

    // The spy is made before Start so it cannot miss a searchEnded emitted by the walk.
    QSignalSpy ended(&f.left(), &CLeftBaseWnd::searchEnded);
    QTest::keyClicks(f.form().patternBox()->lineEdit(), "cat");
    QTest::mouseClick(f.form().startButton(), Qt::LeftButton);
    EXPECT_FALSE(f.form().startButton()->isEnabled());
    EXPECT_TRUE(f.form().stopButton()->isEnabled());
    EXPECT_TRUE(f.form().animation()->playing());
    // The typed "cat" is stored as "*cat*", so a bare word matches anywhere in a name.
    EXPECT_EQ(f.form().search().patterns, "*cat*");
    // This is an assert so the checks below never run on a half-filled list when the walk takes
    // longer than 5 s.
    ASSERT_TRUE(ended.wait(5000));

    // Subfolders first, then the folder's own matches.
    EXPECT_EQ(f.resultPaths(), (std::vector<std::string>{(pics / "deep/wildcat.txt").string(),
                                                         (pics / "cat.bmp").string(),
                                                         (pics / "catalogue").string()}));
    // The model is read through this reference until the end of the test, including while waiting
    // for the thumbnail.
    const FileListModel& model = f.results();
    auto text = [&](int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.headerData(kColumnPath, Qt::Horizontal, Qt::DisplayRole).toString(), "Path");
    EXPECT_EQ(text(0, kColumnName), "wildcat.txt");
    EXPECT_EQ(text(0, kColumnSize), "1234 B");
    // The Path column holds the folder that contains the row, here the subfolder deep, not the
    // file's own path.
    EXPECT_EQ(text(0, kColumnPath), DisplayPath((pics / "deep").string()));
    EXPECT_EQ(model.row(1).kind, FormatFromPath("cat.bmp"));
    EXPECT_EQ(model.row(2).kind, kKindFolder);
    EXPECT_EQ(text(2, kColumnSize), "");
    // The tip for the image row ends with a newline and then its folder.
    EXPECT_TRUE(ThumbTipText(model, 1).endsWith('\n' + DisplayPath(pics.string())));

    // The walk's end puts the form back; the status line named the last folder.
    EXPECT_TRUE(f.form().startButton()->isEnabled());
    EXPECT_FALSE(f.form().stopButton()->isEnabled());
    EXPECT_FALSE(f.form().animation()->playing());
    // The status line keeps the last "Searching:" text; that is pics itself because the folder's
    // own matches come after its subfolders.
    EXPECT_EQ(f.frame->statusText(), "Searching: " + DisplayPath(pics.string()));
    // The search list's own worker made the image's thumbnail.
    EXPECT_TRUE(test::WaitUntil([&] { return !model.row(1).thumb.isNull(); }));
    EXPECT_EQ(model.row(1).imageWidth, 40);

    // Folder: the tree and the folder list again; Search shows the same form.
    f.frame->action(ID_BROWSER_FOLDER)->trigger();
    EXPECT_FALSE(f.frame->searchShown());
    EXPECT_TRUE(f.left().tree()->isVisible());
    EXPECT_FALSE(f.form().isVisible());
    EXPECT_TRUE(f.right().list()->isVisible());
    EXPECT_FALSE(f.right().searchList()->isVisible());
    EXPECT_TRUE(f.frame->action(ID_BROWSER_FOLDER)->isChecked());
    // The pointer is kept so the test can show that Search reuses the same form object instead of
    // making a new one.
    CFindView* form = f.left().findView();
    f.frame->action(ID_BROWSER_SEARCH)->trigger();
    EXPECT_EQ(f.left().findView(), form);
    EXPECT_EQ(f.results().count(), 3) << "the results are kept";
}

TEST(SearchPane, StopEndsTheWalkAndKeepsWhatWasFound) {
    FrameFixture f;
    // 300 folders make sure the walk cannot finish before the Stop click is handled.
    const fs::path root = f.dir.file("many");
    for (int i = 0; i < 300; ++i)
        Touch(root / ("folder" + std::to_string(i)) / "cat.txt");
    f.frame->showSearch(root.string());
    f.form().patternBox()->setEditText("cat.txt");

    // Stop as the first result arrives: the worker waits for the next step then.
    QSignalSpy statuses(&f.left(), &CLeftBaseWnd::statusText);
    QSignalSpy ended(&f.left(), &CLeftBaseWnd::searchEnded);
    // Clicks Stop on the first searchFound; the enabled check keeps any later signal from clicking
    // again.
    QObject::connect(&f.left(), &CLeftBaseWnd::searchFound, &f.form(), [&] {
        if (f.form().stopButton()->isEnabled())
            QTest::mouseClick(f.form().stopButton(), Qt::LeftButton);
    });
    QTest::mouseClick(f.form().startButton(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(5000));
    // Only the row that set off the Stop is kept.
    EXPECT_EQ(f.results().count(), 1);
    EXPECT_EQ(f.resultPaths()[0], (root / "folder0/cat.txt").string());
    EXPECT_TRUE(f.form().startButton()->isEnabled());
    EXPECT_FALSE(f.form().stopButton()->isEnabled());
    ASSERT_FALSE(statuses.isEmpty());
    // The first status names folder0, the first folder the walk entered.
    EXPECT_EQ(statuses.first().at(0).toString(),
              "Searching: " + DisplayPath((root / "folder0").string()));

    // Started again, it walks to the end.
    QObject::disconnect(&f.left(), &CLeftBaseWnd::searchFound, &f.form(), nullptr);
    QTest::mouseClick(f.form().startButton(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(5000));
    // 300 rows, one per folder, with none carried over from the stopped run.
    EXPECT_EQ(f.results().count(), 300);
}

// Fabricated results: the rows need not exist for the list.
std::vector<FoundEntry> Entries(int first, int count) {
    // Ids run from file<first> to file<first+count-1>, so passing the model's current count as
    // `first` continues the names without repeats.
    std::vector<FoundEntry> entries;
    for (int i = first; i < first + count; ++i)
        entries.push_back({"/nowhere/folder/file" + std::to_string(i) + ".txt", false, i, 0});
    return entries;
}

// Tests the right pane alone, without a frame, feeding it results directly.
TEST(SearchPane, RowsArrivingWhileScrolledKeepTheView) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    ThumbStore store;
    ASSERT_TRUE(store.open(dir.file("iData")));
    CRightBaseWnd pane(store, settings);
    pane.resize(600, 400);
    pane.show();
    pane.showSearchList();
    SearchListCtrl& list = *pane.searchList();
    // beginSearchResults comes before the first add, as when a real search starts.
    pane.beginSearchResults();
    pane.addSearchResults(Entries(0, 600));

    for (int style : {ID_STYLE_THUMBNAIL, ID_STYLE_DETAIL}) {
        pane.execute(style);
        QAbstractItemView* view = list.currentView();
        QScrollBar* bar = view->verticalScrollBar();
        // Waits until layout gives a long scroll range, so the middle position below is well away
        // from the top.
        ASSERT_TRUE(test::WaitUntil([&] { return bar->maximum() > 100; })) << style;
        bar->setValue(bar->maximum() / 2);
        const int where = bar->value();
        // The row under the top-left corner is recorded to show that appending rows leaves the
        // visible rows where they were.
        const int firstShown = view->indexAt(QPoint(5, 5)).row();
        pane.addSearchResults(Entries(list.model().count(), 300));
        // Lets the view lay out the appended rows before the scroll position is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->value(), where) << style;
        EXPECT_EQ(view->indexAt(QPoint(5, 5)).row(), firstShown) << style;
    }

    // After a Move To or Delete the rows go, the others keep their order.
    const int before = list.model().count();
    // The indices are unsorted and 5 appears twice, so only rows 0, 5 and 6 go. From file0 to
    // file7 this leaves file1, file2, file3, file4, file7, so row 4 is file7.
    list.removeRows({5, 0, 6, 5});
    EXPECT_EQ(list.model().count(), before - 3);
    EXPECT_EQ(list.model().row(0).item.id, "/nowhere/folder/file1.txt");
    EXPECT_EQ(list.model().row(4).item.id, "/nowhere/folder/file7.txt");
    // rowOf agrees with the new positions after removal.
    EXPECT_EQ(list.model().rowOf("/nowhere/folder/file7.txt"), 4);

    // A new search starts empty.
    pane.beginSearchResults();
    EXPECT_EQ(list.model().count(), 0);
}

TEST(SearchPane, FormControls) {
    CFindView form;
    form.resize(250, 300);
    form.show();
    QComboBox& patterns = *form.patternBox();
    // Eleven preset patterns; the checks spot the first, a middle one and the last.
    ASSERT_EQ(patterns.count(), 11);
    EXPECT_EQ(patterns.itemText(0), "*.jpg,*.jpeg,*.jpe");
    EXPECT_EQ(patterns.itemText(7), "*.tif,*.tiff");
    EXPECT_EQ(patterns.itemText(10), "*.wmf,*.emf");
    // Typed patterns are limited to 30 characters.
    EXPECT_EQ(patterns.lineEdit()->maxLength(), 30);

    // Documents, Desktop, the drive list and its folders one level in, Browse.
    FolderPickerCombo& picker = *form.picker();
    // Drives are listed in the background, so the test waits before reading entries.
    ASSERT_TRUE(test::WaitUntil([&] { return picker.drivesListed(); }));
    auto id = [&](int i) { return picker.itemData(i, FolderPickerCombo::IdRole).toByteArray(); };
    auto indent = [&](int i) { return picker.itemData(i, FolderPickerCombo::IndentRole).toInt(); };
    EXPECT_EQ(picker.itemText(0), "Documents");
    EXPECT_EQ(picker.itemText(1), "Desktop");
    // Computer sits at indent 0 and the drives below it at indent 1; "/" is the first drive.
    EXPECT_EQ(id(2), "shell:computer");
    EXPECT_EQ(id(3), "/");
    EXPECT_EQ(indent(3), 1);
    EXPECT_EQ(indent(2), 0);
    EXPECT_EQ(picker.itemText(picker.browseIndex()), "Browse...");
    // Builds the expected value: the ids of the indent-1 rows after Computer, joined with ';'.
    std::string drives;
    for (int i = 3; i < picker.browseIndex() && indent(i) == 1; ++i)
        drives += (drives.empty() ? "" : ";") + id(i).toStdString();
    picker.selectFolder("shell:computer");
    // Picking Computer gives every listed drive as one ';'-separated folder string.
    EXPECT_EQ(picker.folderString(), drives);

    // Keys change nothing.
    QTest::keyClick(&picker, Qt::Key_Down);
    QTest::keyClick(&picker, Qt::Key_End);
    EXPECT_EQ(picker.selectedId(), "shell:computer");

    // Browse: a chosen folder is added and picked; cancel keeps the selection.
    test::ScratchDir dir;
    QString answer = QString::fromStdString(dir.path().string());
    // The lambda captures `answer` by reference, so clearing it later makes the dialog act as if
    // cancelled.
    picker.setBrowseDialog([&](QWidget*) { return answer; });
    picker.setCurrentIndex(picker.browseIndex());
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the Browse
    // handling.
    emit picker.activated(picker.browseIndex());
    EXPECT_EQ(picker.selectedId(), dir.path().string());
    EXPECT_EQ(picker.folderString(), dir.path().string());
    // The count after the folder was added, to show that cancelling adds no entry.
    const int entries = picker.count();
    answer.clear();
    picker.setCurrentIndex(picker.browseIndex());
    emit picker.activated(picker.browseIndex());
    EXPECT_EQ(picker.selectedId(), dir.path().string());
    EXPECT_EQ(picker.count(), entries);

    // The animation runs through 24 frames and keeps its frame when stopped.
    SearchAnimation& animation = *form.animation();
    animation.play();
    // kFrames - 1 advances from frame 0 reach 23; the next one wraps to 0, one more gives 1, and
    // stop keeps 1.
    for (int i = 0; i < SearchAnimation::kFrames - 1; ++i)
        animation.advance();
    EXPECT_EQ(animation.frame(), 23);
    animation.advance();
    EXPECT_EQ(animation.frame(), 0);
    animation.advance();
    animation.stop();
    EXPECT_EQ(animation.frame(), 1);
    EXPECT_FALSE(animation.playing());
}

}  // namespace
}  // namespace pelora
