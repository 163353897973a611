// The thumbnail worker over a folder of small images written by our own BMP
// saver, with a database of the test's own.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "browser/FileListModel.h"
#include "browser/ThumbWorker.h"
#include "tests/gui/GuiTestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// One expected case: a solid picture of width by height in colour rgb, and the thumbnail size the
// worker must make from it.
struct Picture {
    const char* name;
    int width, height;
    uint32_t rgb;
    int thumbWidth, thumbHeight;
};

// Sizes from the fitting rules: kept, factor 2, tall, just too wide.
const Picture kPictures[] = {
    {"a-small.bmp", 40, 30, 0x102030, 40, 30},
    {"b-wide.bmp", 160, 120, 0xff0000, 80, 60},
    {"c-tall.bmp", 100, 660, 0x00ff00, 10, 66},
    {"d-edge.bmp", 81, 10, 0x0000ff, 80, 9},
};
// Counts only the pictures that decode; the broken file, the text file and the folder come on top
// of these in the listing.
constexpr int kGood = int(std::size(kPictures));

// Lists the folder with files included and turns each listed item into a model row, moving the
// item into it.
std::vector<FileItem> ListRows(const std::string& folder) {
    shell::ListOptions options;
    options.includeFiles = true;
    shell::ShellListing listing = shell::ListFolder(folder, options);
    std::vector<FileItem> rows;
    for (shell::ShellItem& item : listing.items)
        rows.push_back(MakeFileItem(std::move(item)));
    return rows;
}

class ThumbWorkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own folder under its test name, so no two tests share pictures or a
        // database.
        const std::string base = std::string(PELORA_GUI_TEST_HOME) + "/worker/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears whatever an earlier run left, so the database under base starts empty and the
        // first pass finds no hits.
        fs::remove_all(base);
        folder = base + "/pictures";
        // The sub folder gives the listing one folder row, which is no image and gets no
        // thumbnail.
        fs::create_directories(folder + "/sub");
        for (const Picture& picture : kPictures)
            test::WriteSolidBmp(folder + "/" + picture.name, picture.width, picture.height,
                                picture.rgb);
        // Starts like a bitmap but holds none, so decoding it is tried and fails.
        std::ofstream(folder + "/e-broken.bmp") << "BM this is no bitmap";
        std::ofstream(folder + "/notes.txt") << "text";
        ASSERT_TRUE(store.open(base + "/db"));
    }

    // Looks a row up by full path each time, because new rows or a sort move files to other row
    // numbers.
    int rowOf(const FileListModel& model, const std::string& name) const {
        return model.rowOf(folder + "/" + name);
    }
    static bool runPass(ThumbWorker& worker) {
        // The spy exists before start, so a passFinished sent while start still runs is counted
        // too.
        QSignalSpy finished(&worker, &ThumbWorker::passFinished);
        worker.start();
        // A pass already finished counts at once; otherwise the event loop runs for up to ten
        // seconds, and false means it timed out.
        return finished.count() > 0 || finished.wait(10000);
    }

    std::string folder;
    ThumbStore store;
};

TEST_F(ThumbWorkerTest, FillsThumbnailsThenTheNextVisitReadsTheDatabase) {
    FileListModel model;
    model.setRows(ListRows(folder));
    ASSERT_EQ(model.count(), kGood + 3);  // the broken image, the text file, the folder
    {
        ThumbWorker worker(store, model, 2);
        ASSERT_TRUE(runPass(worker));
        EXPECT_FALSE(worker.busy());
        // The four pictures plus the broken file; the text file is never decoded.
        EXPECT_EQ(worker.decodes(), kGood + 1);
        // The database is empty on a first visit, so nothing can be read from it.
        EXPECT_EQ(worker.hits(), 0);
    }
    for (const Picture& picture : kPictures) {
        const FileItem& row = model.row(rowOf(model, picture.name));
        ASSERT_FALSE(row.thumb.isNull()) << picture.name;
        EXPECT_EQ(row.thumb.size(), QSize(picture.thumbWidth, picture.thumbHeight)) << picture.name;
        EXPECT_EQ(row.thumb.pixel(0, 0) & 0xffffff, picture.rgb) << picture.name;
        // Size and bit count come from the decoded image, not from the thumbnail.
        EXPECT_EQ(row.imageWidth, picture.width);
        EXPECT_EQ(row.imageHeight, picture.height);
        EXPECT_EQ(row.bitCount, 24);
    }
    const FileItem& broken = model.row(rowOf(model, "e-broken.bmp"));
    EXPECT_TRUE(broken.thumb.isNull());
    EXPECT_TRUE(broken.thumbFailed) << "keeps its icon";
    EXPECT_TRUE(model.row(rowOf(model, "notes.txt")).thumb.isNull());
    EXPECT_FALSE(model.row(rowOf(model, "notes.txt")).thumbFailed) << "not an image: not tried";

    // A second visit: fresh rows, a fresh worker.
    FileListModel again;
    again.setRows(ListRows(folder));
    ThumbWorker worker(store, again, 1);
    ASSERT_TRUE(runPass(worker));
    // Each good picture now comes from the database without decoding.
    EXPECT_EQ(worker.hits(), kGood);
    // The failure is not kept in the database, so the broken file is decoded again on each fresh
    // visit.
    EXPECT_EQ(worker.decodes(), 1) << "only the broken file is tried again";
    EXPECT_TRUE(again.row(rowOf(again, "e-broken.bmp")).thumbFailed);
    for (const Picture& picture : kPictures) {
        const FileItem& row = again.row(rowOf(again, picture.name));
        EXPECT_EQ(row.thumb.size(), QSize(picture.thumbWidth, picture.thumbHeight));
        EXPECT_EQ(row.imageWidth, picture.width);
        EXPECT_EQ(row.bitCount, 24);
    }

    // The same model again: nothing left to do but the failed row, which
    // waits for the next visit.
    ASSERT_TRUE(runPass(worker));
    // The counters cover the latest pass only: here every good row is already filled and the
    // failed row is skipped.
    EXPECT_EQ(worker.hits() + worker.decodes(), 0);
}

TEST_F(ThumbWorkerTest, TouchingOneFileRemakesOnlyThatOne) {
    FileListModel model;
    model.setRows(ListRows(folder));
    ThumbWorker worker(store, model, 2);
    ASSERT_TRUE(runPass(worker));
    const fs::path touched = folder + "/b-wide.bmp";
    test::WriteSolidBmp(touched.string(), 160, 120, 0x00ffff);
    // Moving the write time five seconds on makes the change visible even if the new write falls
    // within the old timestamp.
    fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(5));

    // New rows for the same files, so the worker must compare each file with what the database
    // holds.
    model.setRows(ListRows(folder));
    ASSERT_TRUE(runPass(worker));
    EXPECT_EQ(worker.decodes(), 2) << "the touched file and the broken one";
    EXPECT_EQ(worker.hits(), kGood - 1);
    // The thumbnail shows the new colour, not the one stored before.
    EXPECT_EQ(model.row(rowOf(model, "b-wide.bmp")).thumb.pixel(0, 0) & 0xffffff, 0x00ffffu);
}

TEST_F(ThumbWorkerTest, ARefillDuringAPassRefusesTheOldResults) {
    FileListModel model;
    model.setRows(ListRows(folder));
    ThumbWorker worker(store, model, 1);
    QSignalSpy finished(&worker, &ThumbWorker::passFinished);
    worker.start();
    // Requests go out in start, but results only arrive through the event loop, so the worker is
    // still busy here.
    ASSERT_TRUE(worker.busy()) << "requests are out, no result handled yet";
    model.setRows(ListRows(folder));  // same files, new rows
    // Spins the event loop until the stopped pass has taken back its running jobs.
    QTRY_VERIFY_WITH_TIMEOUT(!worker.busy(), 10000);
    EXPECT_EQ(finished.count(), 1) << "the stopped pass ends once its running jobs are back";
    for (int row = 0; row < model.count(); ++row) {
        // Results for the old rows must not land on the new ones, even though they name the same
        // files.
        EXPECT_TRUE(model.row(row).thumb.isNull()) << row;
        EXPECT_FALSE(model.row(row).thumbFailed) << row;
    }
    // With the pass stopped, at most the jobs already running were counted.
    EXPECT_LE(worker.hits() + worker.decodes(), 2) << "only what was running went on";

    // A fresh pass on the new rows still fills every picture.
    ASSERT_TRUE(runPass(worker));
    for (const Picture& picture : kPictures)
        EXPECT_FALSE(model.row(rowOf(model, picture.name)).thumb.isNull()) << picture.name;
}

TEST_F(ThumbWorkerTest, ASortDuringAPassPutsEachThumbnailOnItsOwnRow) {
    FileListModel model;
    model.setRows(ListRows(folder));
    ThumbWorker worker(store, model, 1);
    QSignalSpy finished(&worker, &ThumbWorker::passFinished);
    worker.start();
    // The rows change places while results are pending, so each result must find its file's new
    // row and not its old row number.
    model.sortRows(kColumnName, false);  // the rows out are now elsewhere
    ASSERT_TRUE(finished.wait(10000));
    for (const Picture& picture : kPictures) {
        const FileItem& row = model.row(rowOf(model, picture.name));
        ASSERT_FALSE(row.thumb.isNull()) << picture.name;
        EXPECT_EQ(row.thumb.pixel(0, 0) & 0xffffff, picture.rgb) << picture.name;
        EXPECT_EQ(row.imageWidth, picture.width) << picture.name;
    }
    // The sort starts no second decode of any file.
    EXPECT_EQ(worker.decodes(), kGood + 1) << "each file once";
}

TEST_F(ThumbWorkerTest, RowsOnScreenGoFirst) {
    for (int i = 0; i < 16; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%02d.bmp", i);
        // Sixteen more small pictures make the list long enough that the rows aimed at are not the
        // next ones in line.
        test::WriteSolidBmp(folder + "/" + name, 8, 8, uint32_t(i));
    }
    FileListModel model;
    model.setRows(ListRows(folder));
    std::vector<int> order;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& index) { order.push_back(index.row()); });
    ThumbWorker worker(store, model, 1);
    QSignalSpy finished(&worker, &ThumbWorker::passFinished);
    worker.start();  // the first two rows are out already
    const int first = rowOf(model, "p10.bmp"), last = rowOf(model, "p13.bmp");
    // Marks p10 to p13 as the rows on screen while the pass is under way.
    worker.aimAt(first, last);
    ASSERT_TRUE(finished.wait(10000));
    std::vector<int> images;
    for (int row = 0; row < model.count(); ++row)
        if (model.row(row).kind > 0 && row != rowOf(model, "e-broken.bmp")) images.push_back(row);
    ASSERT_EQ(order.size(), images.size());
    // For example, with image rows i0, i1 and so on, the order is i0, i1, then p10 to p13, then
    // all other image rows in row order.
    std::vector<int> expected = {images[0], images[1]};
    for (int row = first; row <= last; ++row)
        expected.push_back(row);  // then the rows on screen
    for (size_t i = 2; i < images.size(); ++i)
        if (images[i] < first || images[i] > last) expected.push_back(images[i]);  // the rest
    EXPECT_EQ(order, expected);
}

// A folder of many photos must not hold all its thumbnails at once: past the
// budget the thumbnails made longest ago go, never those on screen, and a
// row whose thumbnail went gets it back when it is on screen again.
TEST_F(ThumbWorkerTest, PastTheMemoryBudgetThumbnailsGoAndComeBackOnScreen) {
    FileListModel model;
    model.setRows(ListRows(folder));
    constexpr qint64 kBudget = 20000;  // one 80 x 60 thumbnail and a little
    // A budget this small forces the model to let older thumbnails go during the pass.
    model.setThumbnailBudget(kBudget);
    ThumbWorker worker(store, model, 1);
    const int wide = rowOf(model, "b-wide.bmp"), small = rowOf(model, "a-small.bmp");
    QSignalSpy finished(&worker, &ThumbWorker::passFinished);
    worker.start();
    // Treats the wide picture's row as the only row on screen.
    worker.aimAt(wide, wide);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_LE(model.thumbnailBytes(), kBudget);
    EXPECT_FALSE(model.row(wide).thumb.isNull()) << "the row on screen keeps its thumbnail";
    // Asserted, because the steps below rely on this row having lost its thumbnail.
    ASSERT_TRUE(model.row(small).thumb.isNull()) << "made before, let go for the one on screen";
    EXPECT_EQ(model.row(small).imageWidth, 40) << "what is known of the image stays";

    worker.aimAt(small, small);
    // No new pass is started: aiming at a row whose thumbnail went is enough to have it made
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(!model.row(small).thumb.isNull(), 10000);
    EXPECT_EQ(model.row(small).thumb.size(), QSize(40, 30));
    // Once small is aimed at, wide is off screen and the oldest thumbnail, so it is the one let
    // go.
    EXPECT_TRUE(model.row(wide).thumb.isNull()) << "off screen now, and the oldest";
    EXPECT_LE(model.thumbnailBytes(), kBudget);
}

TEST_F(ThumbWorkerTest, DestroyedDuringAPassDeliversNothing) {
    FileListModel model;
    model.setRows(ListRows(folder));
    // Held by pointer so the worker can be destroyed in the middle of its pass.
    auto worker = std::make_unique<ThumbWorker>(store, model, 2);
    worker->start();
    ASSERT_TRUE(worker->busy());
    // Destroyed while requests are still out, right after start.
    worker.reset();  // lets the running jobs end; must not hang
    // Gives any late result time to arrive, so a delivery after destruction would show up in the
    // rows.
    test::Pause(50);
    for (int row = 0; row < model.count(); ++row)
        EXPECT_TRUE(model.row(row).thumb.isNull()) << row;
}

}  // namespace
}  // namespace pelora
