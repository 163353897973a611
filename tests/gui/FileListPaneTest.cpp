// The file list pane offscreen: listing on the worker with the filter and
// the sort key, the view styles over one selection, opening rows, selecting
// a file, the persisted settings, and folders that cannot be listed.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "browser/FileCommands.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/RightBaseWnd.h"
#include "browser/ThumbStore.h"
#include "platform/FileOperationRunner.h"
#include "platform/Settings.h"
#include "tests/gui/FilePermissions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/PaneFixture.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::kLatin1Name;
using test::PaneFixture;
using test::WriteFile;

using Names = std::vector<std::string>;

TEST(FileListPane, FilterBitsChooseTheRowsAndARefreshFollowsThem) {
    PaneFixture f;
    QSignalSpy status(f.pane.get(), &CRightBaseWnd::statusText);
    // The filter is set through FileListCtrl's static before the folder is shown, so the very
    // first listing already applies it; each later filter command toggles one bit and starts a
    // refill that f.landed() waits for.
    FileListCtrl::setFilter(kFilterImages);
    ASSERT_TRUE(f.show(f.pics()));
    EXPECT_EQ(f.names(), (Names{"a.jpg", "b.png", "c.bmp"}));
    ASSERT_FALSE(status.isEmpty());
    // With only the image bit set, all three rows are images, so both counts are 3.
    EXPECT_EQ(status.last().at(0).toString(), "total 3 files, 3 image files");

    // Folders sort ahead of files, which is why sub1 and sub2 lead the expected names.
    f.pane->execute(ID_FILTER_FOLDERS);
    EXPECT_TRUE(f.pane->isChecked(ID_FILTER_FOLDERS));
    ASSERT_TRUE(f.landed());
    EXPECT_EQ(f.names(), (Names{"sub1", "sub2", "a.jpg", "b.png", "c.bmp"}));

    f.pane->execute(ID_FILTER_HIDDEN);  // a hidden image needs bits 2 and 8
    ASSERT_TRUE(f.landed());
    // Once both bits are set, the hidden image appears, and by name ".hidden.jpg" sorts before
    // "a.jpg".
    EXPECT_EQ(f.names(), (Names{"sub1", "sub2", ".hidden.jpg", "a.jpg", "b.png", "c.bmp"}));

    // Two toggles run back to back before one wait; only the listing after the second toggle is
    // checked.
    f.pane->execute(ID_FILTER_IMAGES);
    f.pane->execute(ID_FILTER_OTHERS);
    ASSERT_TRUE(f.landed());
    EXPECT_FALSE(f.pane->isChecked(ID_FILTER_IMAGES));
    EXPECT_EQ(f.names(), (Names{"sub1", "sub2", "notes.txt", "readme.txt"}));
    // The total counts every row, folders included: sub1, sub2, notes.txt and readme.txt make 4,
    // and with the image bit off none of them is an image.
    EXPECT_EQ(status.last().at(0).toString(), "total 4 files, 0 image files");
    // Sizes and dates of the rows: folders have no size.
    EXPECT_EQ(f.cell(0, kColumnSize), "");
    // Row 2 is notes.txt, the first file after the two folders; at 999 bytes it stays below the
    // first separator.
    EXPECT_EQ(f.cell(2, kColumnSize), "999 B");
    EXPECT_FALSE(f.cell(2, kColumnModified).isEmpty());
}

// A click on the sorted column reverses the order, and a click on another column starts ascending;
// the pane's sort commands and the header's indicator follow each click.
TEST(FileListPane, HeaderClicksSortSameColumnReversedOtherAscending) {
    PaneFixture f;
    FileListCtrl::setFilter(kFilterImages | kFilterOthers);
    ASSERT_TRUE(f.show(f.pics()));
    f.pane->execute(ID_STYLE_DETAIL);
    QHeaderView* header = f.list().detailView()->header();
    const auto clickHeader = [&](int column) {
        // The click lands in the middle of the section in viewport coordinates, so it hits the
        // column wherever the header has moved or scrolled it.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    // The filter leaves folders and hidden files out, so the expected names hold only the five
    // visible files, smallest first.
    const Names bySize{"readme.txt", "notes.txt", "b.png", "c.bmp", "a.jpg"};
    clickHeader(kColumnSize);
    EXPECT_EQ(f.names(), bySize);
    EXPECT_TRUE(f.pane->isChecked(ID_SORT_SIZE));
    EXPECT_TRUE(f.pane->isChecked(ID_SORT_ASCENDING));
    EXPECT_EQ(header->sortIndicatorSection(), kColumnSize);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    clickHeader(kColumnSize);
    // A second click on the same section gives exactly the reverse of the ascending order.
    EXPECT_EQ(f.names(), Names(bySize.rbegin(), bySize.rend()));
    EXPECT_TRUE(f.pane->isChecked(ID_SORT_DESCENDING));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // The name column starts ascending even though the size column was left descending.
    clickHeader(kColumnName);
    EXPECT_EQ(f.names(), (Names{"a.jpg", "b.png", "c.bmp", "notes.txt", "readme.txt"}));
    EXPECT_EQ(header->sortIndicatorSection(), kColumnName);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // The sort commands, and a refill keeps the key.
    f.pane->execute(ID_SORT_DESCENDING);
    // The order command given first survives the key change, unlike a header click on a new
    // column, so size comes out descending.
    f.pane->execute(ID_SORT_SIZE);
    EXPECT_EQ(f.names(), Names(bySize.rbegin(), bySize.rend()));
    // The refresh relists the folder on the worker, and the landed rows are still sorted by the
    // chosen key and order.
    f.pane->refresh();
    ASSERT_TRUE(f.landed());
    EXPECT_EQ(f.names(), Names(bySize.rbegin(), bySize.rend()));
}

TEST(FileListPane, SettingsWithoutColumnOrderKeepDefaultsAndWidthsComeFromDetailOnly) {
    {
        // Without any ct0 key, the stored sortcol and cw0 are ignored, so the sort stays by name
        // and every width stays 150; the style is still read, so Detail is checked.
        PaneFixture f(false, {{"FileList", "sortcol", 1},
                              {"Layout", "cw0", 77},
                              {"FileList", "style", kStyleDetail}});
        QHeaderView* header = f.list().detailView()->header();
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(header->visualIndex(column), column);
            EXPECT_EQ(header->sectionSize(column), 150) << column;
        }
        EXPECT_TRUE(f.pane->isChecked(ID_SORT_NAME));
        EXPECT_TRUE(f.pane->isChecked(ID_STYLE_DETAIL));
    }
    // Here ct0 is present, so everything is read: ct_i names the logical column at visual position
    // i, and cw0 is the width of logical column 0.
    PaneFixture f(false, {{"FileList", "ct0", 3},
                          {"FileList", "ct1", 2},
                          {"FileList", "ct2", 0},
                          {"FileList", "ct3", 1},
                          {"Layout", "cw0", 222},
                          {"FileList", "style", 1},
                          {"FileList", "sortcol", 3},
                          {"FileList", "sortAs", 0},
                          {"FileList", "filter", 6}});
    QHeaderView* header = f.list().detailView()->header();
    // Visual position 0 holds logical column 3 (ct0 = 3), and position 3 holds column 1 (ct3 = 1).
    EXPECT_EQ(header->logicalIndex(0), 3);
    EXPECT_EQ(header->logicalIndex(3), 1);
    EXPECT_EQ(header->sectionSize(0), 222);
    EXPECT_TRUE(f.pane->isChecked(ID_SORT_DATE));
    // A sortAs of 0 reads as descending, and sortcol 3 is the date column.
    EXPECT_TRUE(f.pane->isChecked(ID_SORT_DESCENDING));
    EXPECT_EQ(FileListCtrl::filter(), 6);

    // Widths are taken from the Detail header when the pane leaves that style, so the 181 is saved
    // and the later 99 is not.
    header->resizeSection(1, 181);
    f.pane->execute(ID_STYLE_LIST);  // leaving Detail remembers the widths
    header->resizeSection(1, 99);    // not shown: not saved
    // Moving logical column 0 back to visual position 0 should be saved as ct0 = 0.
    header->moveSection(header->visualIndex(0), 0);
    // The settings are written when the pane is destroyed, so they are read back only after the
    // reset.
    f.pane.reset();
    EXPECT_EQ(f.settings.readInt("Layout", "cw1", 0), 181);
    EXPECT_EQ(f.settings.readInt("Layout", "cw0", 0), 222);
    EXPECT_EQ(f.settings.readInt("FileList", "ct0", -1), 0);
    EXPECT_EQ(f.settings.readInt("FileList", "style", -1), kStyleList);
    EXPECT_EQ(f.settings.readInt("FileList", "sortcol", -1), 3);
    EXPECT_EQ(f.settings.readInt("FileList", "sortAs", -1), 0);
    EXPECT_EQ(f.settings.readInt("FileList", "filter", 0), 6);
}

TEST(FileListPane, ComputerShowsItsVolumesWithoutSizeOrDate) {
    PaneFixture f;
    // The computer's id is turned into a std::string because show takes a folder id as a string.
    ASSERT_TRUE(f.show(std::string(shell::kComputerId)));
    ASSERT_GE(f.model().count(), 1);
    // The first volume row of the computer is the root, "/".
    EXPECT_EQ(f.model().row(0).item.id, "/");
    for (int row = 0; row < f.model().count(); ++row) {
        EXPECT_EQ(f.cell(row, kColumnSize), "") << row;
        EXPECT_EQ(f.cell(row, kColumnModified), "") << row;
        EXPECT_FALSE(f.cell(row, kColumnName).isEmpty()) << row;
    }
}

TEST(FileListPane, FoldersThatCannotBeListedShowWhyWithAnEmptyList) {
    PaneFixture f(/*obeyPermissions=*/true);
    const fs::path pics = f.pics();
    fs::create_directories(pics / "locked" / "inside");
    // With no permissions, listing "locked" fails; the permissions are given back at the end of
    // the test.
    fs::permissions(pics / "locked", fs::perms::none);
    // A symlink that points at itself gives the link-loop case.
    fs::create_symlink(pics / "self", pics / "self");
    // The file with the odd name is written with a size of 1, and it must still list as a row.
    WriteFile(pics / kLatin1Name, 1);
    QSignalSpy status(f.pane.get(), &CRightBaseWnd::statusText);

    // A folder of odd names lists them all as rows.
    ASSERT_TRUE(f.show(f.pics()));
    EXPECT_GE(f.model().rowOf(f.pics(kLatin1Name)), 0);
    EXPECT_GE(f.model().rowOf(f.pics("self")), 0);
    EXPECT_GE(f.model().rowOf(f.pics("locked")), 0);
    // Each case names a folder that cannot be listed, with the status its listing must report:
    // "gone" is never created, and a.jpg is a file rather than a folder.
    const struct {
        std::string id;
        shell::ListStatus status;
    } cases[] = {
        {f.pics("gone"), shell::ListStatus::NotFound},
        {f.pics("locked"), shell::ListStatus::PermissionDenied},
        {f.pics("self"), shell::ListStatus::LinkLoop},
        {f.pics("a.jpg"), shell::ListStatus::NotAFolder},
    };
    for (const auto& c : cases) {
        // The test shows the readable folder again first, so an empty list proves that the failing
        // folder cleared the rows rather than leaving them from the previous case.
        ASSERT_TRUE(f.show(f.pics()));
        ASSERT_GT(f.model().count(), 0);
        ASSERT_TRUE(f.show(c.id)) << c.id;
        EXPECT_EQ(f.model().count(), 0) << c.id;
        // The status line carries the text that shell::StatusText gives for the failure.
        EXPECT_EQ(status.last().at(0).toString(), shell::StatusText(c.status)) << c.id;
    }
    fs::permissions(pics / "locked", fs::perms::owner_all);
}

TEST(FileListPane, NewestFolderWinsAndFillsOnce) {
    PaneFixture f;
    fs::create_directories(f.dir.path() / "other");
    WriteFile(f.dir.path() / "other" / "z.gif", 1);
    QSignalSpy filled(&f.list(), &FileListCtrl::rowsFilled);
    // The two folders are asked for back to back, with no wait between them, so the second request
    // overtakes the first before any rows land.
    f.pane->showFolder(f.pics());
    f.pane->showFolder(f.dir.file("other"));
    ASSERT_TRUE(f.landed());
    EXPECT_EQ(f.names(), (Names{"z.gif"}));
    EXPECT_EQ(f.pane->currentFolder(), f.dir.file("other"));
    // One worker runs the jobs in order: a result for the first folder came before.
    ASSERT_EQ(filled.size(), 1);
    EXPECT_EQ(filled[0].at(0).value<std::string>(), f.dir.file("other"));
    EXPECT_EQ(f.names(), (Names{"z.gif"}));
}

TEST(FileListPane, FillSelectsTheFirstRowAndSelectFileSelectsOneRow) {
    PaneFixture f;
    QSignalSpy preview(f.pane.get(), &CRightBaseWnd::previewRequested);
    // Asked before the listing lands: done when it does.
    f.pane->showFolder(f.pics());
    // The file is selected before its folder's listing lands, so the selection request is held
    // until the fill.
    f.pane->selectFile(f.pics("c.bmp"));
    ASSERT_TRUE(f.landed());
    const int c = f.model().rowOf(f.pics("c.bmp"));
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{c}));
    EXPECT_EQ(f.list().selectionModel()->currentIndex().row(), c);
    // Filling first selects row 0, which asks for its preview, and the held request then moves the
    // selection and asks again.
    ASSERT_GE(preview.size(), 2);
    EXPECT_EQ(preview[0].at(0).value<std::string>(), f.pics("sub1"));  // row 0 first
    EXPECT_EQ(preview.last().at(0).value<std::string>(), f.pics("c.bmp"));

    // Several rows are selected here so that the check shows selectFile replacing them with a
    // single row.
    f.select({0, 1, 2});
    preview.clear();
    f.pane->selectFile(f.pics("notes.txt"));
    const int notes = f.model().rowOf(f.pics("notes.txt"));
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{notes}));
    ASSERT_EQ(preview.size(), 1);
    EXPECT_EQ(preview[0].at(0).value<std::string>(), f.pics("notes.txt"));
    // Selecting the current row again still asks for its preview.
    f.pane->selectFile(f.pics("notes.txt"));
    EXPECT_EQ(preview.size(), 2);

    // Asked before the frame shows the file's folder: done when it lands there,
    // forgotten when another folder is shown instead.
    fs::create_directories(f.dir.path() / "other");
    ASSERT_TRUE(f.show(f.dir.file("other")));
    // The request names a file outside the folder shown, so it waits until that file's folder is
    // shown.
    f.pane->selectFile(f.pics("b.png"));
    ASSERT_TRUE(f.show(f.pics()));
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{f.model().rowOf(f.pics("b.png"))}));
    ASSERT_TRUE(f.show(f.dir.file("other")));
    // This time sub1 is shown before pics, which drops the waiting request, so pics lands with the
    // default first-row selection.
    f.pane->selectFile(f.pics("b.png"));
    ASSERT_TRUE(f.show(f.pics("sub1")));
    ASSERT_TRUE(f.show(f.pics()));
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{0}));
}

TEST(FileListPane, OpeningRowsByCommandKeyAndDoubleClick) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    QSignalSpy images(f.pane.get(), &CRightBaseWnd::openImages);
    QSignalSpy entered(f.pane.get(), &CRightBaseWnd::folderEntered);
    const int b = f.model().rowOf(f.pics("b.png"));

    f.select({b});
    // Opening emits every row of the model, folders included, together with the index of the
    // selected row, and leaves it to the viewer to pick the images.
    f.pane->execute(ID_LIST_OPEN);
    ASSERT_EQ(images.size(), 1);
    const auto rows = images[0].at(0).value<std::vector<ImageListRow>>();
    ASSERT_EQ(int(rows.size()), f.model().count());
    for (int row = 0; row < f.model().count(); ++row) {
        EXPECT_EQ(rows[size_t(row)].path, f.model().row(row).item.id);
        EXPECT_EQ(rows[size_t(row)].kind, f.model().row(row).kind);
    }
    EXPECT_EQ(images[0].at(1).toInt(), b);
    // What the viewer makes of them: b.png current among the images.
    FolderImageList viewerList;
    // The viewer keeps only image rows, and it makes b.png current by its row index in the full
    // list.
    viewerList.buildFromList(rows, b);
    EXPECT_EQ(viewerList.currentPath(), f.pics("b.png"));
    EXPECT_EQ(viewerList.count(), 4);  // the hidden image too

    f.pane->execute(ID_STYLE_DETAIL);
    QTreeView* view = f.list().detailView();
    // The view needs focus for the key click to reach it.
    view->setFocus();
    f.select({0});
    // Return on a folder row emits folderEntered, not openImages.
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0].at(0).value<std::string>(), f.pics("sub1"));

    f.select({0, 1});
    QTest::keyClick(view, Qt::Key_Return);  // Enter opens only a single row
    EXPECT_EQ(entered.size(), 1);

    const int a = f.model().rowOf(f.pics("a.jpg"));
    f.select({a});
    const QRect rect = view->visualRect(f.model().index(a, 0));
    // A real double click: a click, then the double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // The double click on an image row opens the images with that row as the current one.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].at(1).toInt(), a);
}

TEST(FileListPane, SelectionCommandsDeleteKeyAndContextMenu) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    QSignalSpy fileCommands(f.pane.get(), &CRightBaseWnd::fileCommand);
    // Select All Files selects every row whose kind is not a folder, and a menu with a selection
    // starts with the row commands.
    f.pane->execute(ID_LIST_SELECT_ALL_FILES);
    std::vector<int> files;
    for (int row = 0; row < f.model().count(); ++row)
        if (f.model().row(row).kind != kKindFolder) files.push_back(row);
    EXPECT_EQ(f.list().selectedRows(), files);
    EXPECT_EQ(f.list().contextMenu()->actions().first()->text(), "&Copy");

    f.pane->execute(ID_LIST_SELECT_ALL);
    EXPECT_EQ(int(f.list().selectedRows().size()), f.model().count());

    // The user says no to deleting and picks no folder: nothing changes.
    f.pane->listCommands().confirmDelete = [](const auto&, bool) { return false; };
    f.pane->listCommands().pickFolder = [](const QString&) { return std::string(); };
    QAbstractItemView* view = f.list().currentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    f.pane->execute(ID_LIST_COPY_TO);
    // The Delete key is announced as ID_LIST_DELETE, just as the command itself would be.
    ASSERT_EQ(fileCommands.size(), 2);
    EXPECT_EQ(fileCommands[0].at(0).toInt(), ID_LIST_DELETE);
    EXPECT_EQ(fileCommands[1].at(0).toInt(), ID_LIST_COPY_TO);
    EXPECT_FALSE(f.pane->operations().busy());
    // The row count stays what the listing gave, which shows that nothing was deleted or copied.
    EXPECT_EQ(f.model().count(), 8);

    f.list().selectionModel()->clearSelection();
    // With no rows selected, the menu starts with the selection commands instead.
    EXPECT_EQ(f.list().contextMenu()->actions().first()->text(), "Select &All");
}

TEST(FileListPane, StylesShareOneSelectionAndTheThumbnailSlot) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    QSignalSpy styles(&f.list(), &FileListCtrl::viewStyleChanged);
    const int views[] = {ID_STYLE_LARGE_ICON, ID_STYLE_DETAIL, ID_STYLE_SMALL_ICON, ID_STYLE_LIST,
                         ID_STYLE_THUMBNAIL};
    // Rows 1 and 3 are selected before any switch, and that selection must survive every style.
    f.select({1, 3});
    for (int id : views) {
        f.pane->execute(id);
        for (int other : views)
            EXPECT_EQ(f.pane->isChecked(other), other == id) << id;
        QAbstractItemView* view = f.list().currentView();
        // Every style's view shows the same model through the same selection model, which is how
        // the selection carries over.
        EXPECT_EQ(view->model(), &f.model());
        EXPECT_EQ(view->selectionModel(), f.list().selectionModel());
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{1, 3}));
    }
    // Each of the five distinct styles emits viewStyleChanged once, and repeating the current
    // style emits nothing.
    EXPECT_EQ(styles.size(), 5);
    f.pane->execute(ID_STYLE_THUMBNAIL);  // the same style again changes nothing
    EXPECT_EQ(styles.size(), 5);
    // The thumbnail style gives the pane its own window colour, and List later restores white.
    EXPECT_EQ(f.pane->palette().color(QPalette::Window), QColor(175, 175, 155));

    auto* plugged = new QListView;
    // Thumbnail is the current style, so the view plugged into the thumbnail slot becomes current
    // at once, sharing the selection model and keeping rows 1 and 3.
    f.list().setThumbnailView(plugged);
    EXPECT_EQ(f.list().currentView(), plugged);
    EXPECT_EQ(plugged->selectionModel(), f.list().selectionModel());
    EXPECT_EQ(f.list().selectedRows(), (std::vector<int>{1, 3}));
    f.pane->execute(ID_STYLE_LIST);
    EXPECT_EQ(f.pane->palette().color(QPalette::Window), QColor(Qt::white));
    // The List style is drawn by the icon view.
    EXPECT_EQ(f.list().currentView(), f.list().iconView());
}

TEST(FileListPane, ImageRowsShowTheirCaptionColourInTheListStyles) {
    PaneFixture f;
    ASSERT_TRUE(f.show(f.pics()));
    const int a = f.model().rowOf(f.pics("a.jpg"));
    const QColor jpeg = CaptionColour(f.model().row(a).kind);
    // The jpeg colour must differ from white, or the pixel check below would pass on a plain
    // background.
    ASSERT_NE(jpeg, QColor(Qt::white));
    // Clearing the selection keeps the highlight from covering the caption colour.
    f.list().selectionModel()->clearSelection();
    for (int id : {ID_STYLE_DETAIL, ID_STYLE_LIST, ID_STYLE_SMALL_ICON}) {
        f.pane->execute(id);
        QAbstractItemView* view = f.list().currentView();
        // In Detail the colour is painted in the Type column; in the other styles it is painted
        // behind the name.
        const int column = id == ID_STYLE_DETAIL ? kColumnType : kColumnName;
        // Scrolling the row into view first gives it a valid visual rect.
        view->scrollTo(f.model().index(a, column));
        const QRect rect = view->visualRect(f.model().index(a, column));
        ASSERT_TRUE(rect.isValid()) << id;
        const QImage shot = view->viewport()->grab().toImage();
        // The pixel is sampled just inside the cell's right edge at mid-height, where the
        // background shows rather than the text.
        EXPECT_EQ(QColor(shot.pixel(rect.right() - 3, rect.center().y())), jpeg) << id;
    }
}

}  // namespace
}  // namespace pelora
