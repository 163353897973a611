/*
 * Exercises the list of images a browser steps through: it is built from a folder on disk or from
 * the browser's rows, kept in natural order, and changed by stepping, selecting, removing,
 * inserting and detaching. EventLog listeners turn each callback into a string, so the exact order
 * of list, item, want and shown notices can be compared, including with listeners that leave or
 * are destroyed during a notification. Thumbnails are requested per position and stored only while
 * position, path and generation still match. Results made before a rebuild, insert or removal are
 * dropped. The last test holds double-click and close back while a worker runs.
 */
#include "browser/FolderImageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/NaturalOrder.h"
#include "image/FormatCode.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::ScratchDir;

// A folder of files (their contents do not matter to the list).
struct Folder {
    // Writes one byte to each name; only names, extensions and whether an entry is a file decide
    // what the list takes.
    explicit Folder(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            test::WriteBytes(dir.file(name), {0});
    }
    [[nodiscard]] std::string path(const std::string& name) const { return dir.file(name); }
    ScratchDir dir;
};

// Records what the list tells, in order ("shown a.bmp", "list", "item 2", "want 3").
struct EventLog : FolderImageListener {
    // Registers at construction, so a log made after a build does not see that build's events,
    // which several tests rely on.
    explicit EventLog(FolderImageList& list) { list.addListener(this); }
    // Keeps only the file name in the event and the format code apart, so whole sequences compare
    // as short strings.
    void currentItemShown(const std::string& path, uint16_t formatCode) override {
        events.push_back("shown " + std::filesystem::path(path).filename().string());
        codes.push_back(formatCode);
    }
    void listChanged() override { events.push_back("list"); }
    void itemChanged(int position) override {
        events.push_back("item " + std::to_string(position));
    }
    void thumbnailWanted(int position) override {
        events.push_back("want " + std::to_string(position));
    }
    // Only the paths shown, file names.
    [[nodiscard]] std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (const std::string& event : events)
            if (event.starts_with("shown ")) names.push_back(event.substr(6));
        return names;
    }
    std::vector<std::string> events;
    std::vector<uint16_t> codes;
};

using Events = std::vector<std::string>;

// The browser's rows for the in-memory tests: no files needed.
std::vector<ImageListRow> Rows(const std::vector<std::string>& names) {
    std::vector<ImageListRow> rows;
    // A second field of 1 marks an image row; buildFromList drops rows whose field is 0 or -1.
    for (const std::string& name : names)
        rows.push_back({"/pics/" + name, 1});
    return rows;
}

std::vector<std::string> Paths(const FolderImageList& list) {
    std::vector<std::string> names;
    // Positions run from 1 to count().
    for (int n = 1; n <= list.count(); ++n)
        names.push_back(std::filesystem::path(list.pathAt(n)).filename().string());
    return names;
}

// Positions whose item carries the current flag: exactly one while something is current.
std::vector<int> FlaggedCurrent(const FolderImageList& list) {
    std::vector<int> positions;
    for (int n = 1; n <= list.count(); ++n)
        if (list.itemAt(n).flags & kItemCurrent) positions.push_back(n);
    return positions;
}

// Reports a source picture ten times larger each side, so a 3x2 thumbnail claims a 30-pixel-wide
// image.
ItemThumbnail Thumbnail(int width, int height, uint32_t colour) {
    ItemThumbnail thumbnail;
    thumbnail.width = width;
    thumbnail.height = height;
    thumbnail.pixels.assign(size_t(width) * size_t(height), colour);
    thumbnail.bitCount = 24;
    thumbnail.imageWidth = width * 10;
    thumbnail.imageHeight = height * 10;
    return thumbnail;
}

TEST(FolderImageList, ListsImagesInNaturalOrder) {
    // The opened JPG comes third: names sort with case ignored and digit runs by value, and other
    // extensions and the directory named sub.bmp are left out.
    Folder folder({"img10.bmp", "img2.JPG", "notes.txt", "Img1.png", "archive.tar.gz", "b.tif"});
    std::filesystem::create_directory(folder.dir.path() / "sub.bmp");
    FolderImageList list;
    EventLog log(list);
    list.buildFromFile(folder.path("img2.JPG"));
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.position(), 3);
    EXPECT_EQ(list.pathAt(1), folder.path("b.tif"));
    EXPECT_EQ(list.pathAt(2), folder.path("Img1.png"));
    EXPECT_EQ(list.pathAt(4), folder.path("img10.bmp"));
    EXPECT_EQ(list.formatCode(), 3);
    EXPECT_EQ(FlaggedCurrent(list), std::vector<int>{3});
    EXPECT_EQ(log.events, Events{"list"}) << "building does not show";
}

TEST(FolderImageList, NaturalCompare) {
    // Digit runs compare by value, and letters with case ignored.
    EXPECT_LT(NaturalCompare("a2", "a10"), 0);
    EXPECT_LT(NaturalCompare("a02", "a3"), 0);
    EXPECT_LT(NaturalCompare("Apple", "banana"), 0);
    EXPECT_GT(NaturalCompare("x100y", "x99z"), 0);
    EXPECT_NE(NaturalCompare("a1", "a01"), 0) << "the order must be total";
    EXPECT_EQ(NaturalCompare("same", "same"), 0);
}

TEST(FolderImageList, BuildFromListCountsTheOpenedRowOverAllRows) {
    const std::vector<ImageListRow> rows = {
        {"/pics/sub", 0},   {"/pics/old", -1},      {"/pics/a.bmp", 1},
        {"/pics/b.gif", 4}, {"/pics/notes.txt", 0}, {"/pics/c.png", 9},
    };
    // Rows count from 0 over every row, image or not, while positions count from 1 over images
    // only, so row 5 is c.png, the third image. A non-image or out-of-range row leaves nothing
    // current.
    const std::pair<int, int> cases[] = {
        // opened row, position
        {2, 1}, {3, 2}, {5, 3}, {0, 0}, {4, 0}, {6, 0}, {-1, 0},
    };
    for (const auto& [openedRow, position] : cases) {
        FolderImageList list;
        EventLog log(list);
        list.buildFromList(rows, openedRow);
        EXPECT_EQ(Paths(list), (std::vector<std::string>{"a.bmp", "b.gif", "c.png"}));
        EXPECT_EQ(list.position(), position) << "row " << openedRow;
        EXPECT_EQ(FlaggedCurrent(list), position ? std::vector<int>{position} : std::vector<int>{})
            << "row " << openedRow;
        EXPECT_EQ(log.events, Events{"list"}) << "row " << openedRow;
    }
    FolderImageList list;
    list.buildFromList(rows, 3);
    // Rebuilding from no rows clears the count, position and format code.
    list.buildFromList({}, 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(list.formatCode(), 0);
}

TEST(FolderImageList, StepWrapsAroundAndRedrawsOldAndNewCurrent) {
    Folder folder({"a.bmp", "b.bmp", "c.bmp"});
    FolderImageList list;
    list.buildFromFile(folder.path("c.bmp"));
    EventLog log(list);
    // The possible checks say whether a neighbour exists without wrapping, even though step itself
    // wraps.
    EXPECT_TRUE(list.previousPossible());
    EXPECT_FALSE(list.nextPossible());
    list.step(StepDirection::Next);  // from the last
    EXPECT_EQ(list.position(), 1);
    EXPECT_FALSE(list.previousPossible());
    list.step(StepDirection::Previous);  // from the first
    EXPECT_EQ(list.position(), 3);
    list.step(StepDirection::Previous);
    // Each step redraws the old current item, then the new one, then shows the new path.
    EXPECT_EQ(log.events, (Events{"item 3", "item 1", "shown a.bmp", "item 1", "item 3",
                                  "shown c.bmp", "item 3", "item 2", "shown b.bmp"}));
    EXPECT_EQ(log.codes.front(), 1);
    EXPECT_EQ(FlaggedCurrent(list), std::vector<int>{2});
}

TEST(FolderImageList, SingleImageReselectsItself) {
    Folder folder({"only.png"});
    FolderImageList list;
    list.buildFromFile(folder.path("only.png"));
    EventLog log(list);
    // With one image, each step selects the same item again and shows it, but sends no item event
    // because no flag changes.
    list.step(StepDirection::Next);
    list.step(StepDirection::Previous);
    EXPECT_EQ(log.events, (Events{"shown only.png", "shown only.png"}))
        << "no item changed its flags";
    // hasImages() is false for a list holding just one image.
    EXPECT_FALSE(list.hasImages());
}

TEST(FolderImageList, SelectOutsideTheListDoesNothing) {
    FolderImageList list;
    list.buildFromList(Rows({"a.bmp", "b.bmp"}), 0);
    EventLog log(list);
    // Positions outside 1..count are ignored without events; buildFromList with row 0 made a.bmp
    // current.
    list.select(3);
    list.select(0);
    EXPECT_EQ(list.position(), 1);
    EXPECT_TRUE(log.events.empty());
    FolderImageList empty;
    empty.step(StepDirection::Next);
    empty.removeCurrent();
    empty.remakeThumbnail(1);
    // On an empty list, stepping, removing and remaking do nothing, and itemAt gives an item with
    // an empty path.
    EXPECT_EQ(empty.itemAt(1).path, "");
    EXPECT_EQ(empty.position(), 0);
}

TEST(FolderImageList, RemovingTheLastShowsTheFirst) {
    FolderImageList list;
    list.buildFromList(Rows({"a.bmp", "b.bmp", "c.bmp"}), 2);
    EventLog log(list);
    // Removing the last item (row 2 opened c.bmp) makes the first one current.
    list.removeCurrent();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.position(), 1);
    list.removeCurrent();  // the next one takes the place of a removed middle item
    EXPECT_EQ(list.position(), 1);
    EXPECT_EQ(list.currentPath(), "/pics/b.bmp");
    EXPECT_EQ(FlaggedCurrent(list), std::vector<int>{1});
    list.removeCurrent();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(list.formatCode(), 0);
    // Each removal sends list, then the new current item's redraw and shown; emptying the list
    // sends shown with an empty path, hence the trailing space.
    EXPECT_EQ(log.events, (Events{"list", "item 1", "shown a.bmp", "list", "item 1", "shown b.bmp",
                                  "list", "shown "}));
}

TEST(FolderImageList, InsertAfterCurrent) {
    struct Case {
        std::vector<std::string> names;
        int openedRow;
        std::vector<std::string> order;
        int position;
        Events events;
    };
    // The new file goes right after the current one and becomes current. The events are list, a
    // thumbnail wanted for its position, the old current item's redraw, the new one's, and shown.
    const Case cases[] = {
        {{"a.bmp", "b.bmp", "c.bmp"},
         1,
         {"a.bmp", "b.bmp", "new.png", "c.bmp"},
         3,
         {"list", "want 3", "item 2", "item 3", "shown new.png"}},
        {{"a.bmp", "b.bmp"},
         1,
         {"a.bmp", "b.bmp", "new.png"},
         3,
         {"list", "want 3", "item 2", "item 3", "shown new.png"}},
        {{}, 0, {"new.png"}, 1, {"list", "want 1", "item 1", "shown new.png"}},
        // Nothing current: the front.
        {{"a.bmp"}, -1, {"new.png", "a.bmp"}, 1, {"list", "want 1", "item 1", "shown new.png"}},
    };
    for (const Case& c : cases) {
        FolderImageList list;
        list.buildFromList(Rows(c.names), c.openedRow);
        // Kept to check that inserting changes the generation, which thumbnail results are matched
        // against.
        uint64_t generation = list.generation();
        EventLog log(list);
        list.insertAfterCurrent("/pics/new.png");
        EXPECT_EQ(Paths(list), c.order);
        EXPECT_EQ(list.position(), c.position);
        EXPECT_EQ(FlaggedCurrent(list), std::vector<int>{c.position});
        EXPECT_EQ(list.formatCode(), kFormatPng);
        EXPECT_EQ(log.events, c.events);
        EXPECT_NE(list.generation(), generation);
    }
}

TEST(FolderImageList, DetachHandsOverTheCurrentPath) {
    Folder folder({"a.bmp", "b.bmp"});
    FolderImageList list;
    list.buildFromFile(folder.path("b.bmp"));
    EventLog log(list);
    // Detaching empties the list and returns the current path, sending only list.
    EXPECT_EQ(list.detachCurrentPath(), folder.path("b.bmp"));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentPath(), "");
    EXPECT_EQ(log.events, Events{"list"}) << "nothing shown: the caller has the path";
}

TEST(FolderImageList, FileOfNoImageTypeIsNotCurrent) {
    Folder folder({"a.bmp", "readme.txt"});
    FolderImageList list;
    list.buildFromFile(folder.path("readme.txt"));
    EXPECT_EQ(list.count(), 1);
    // readme.txt is no image, so the folder's one image is listed but nothing is current.
    EXPECT_EQ(list.position(), 0);
    EXPECT_FALSE(list.nextPossible());
    FolderImageList missing;
    // A path in a missing folder builds an empty list.
    missing.buildFromFile(folder.path("nowhere/x.bmp"));
    EXPECT_EQ(missing.count(), 0);
}

// Takes itself (or another listener) off the list when first told.
struct Leaver : EventLog {
    // With victim null, the listener removes itself on listChanged; otherwise it removes and
    // destroys the listener that victim holds, once.
    Leaver(FolderImageList& list, std::unique_ptr<EventLog>* victim)
        : EventLog(list), list(list), victim(victim) {}
    void listChanged() override {
        EventLog::listChanged();
        if (victim == nullptr) {
            list.removeListener(this);
        } else if (*victim) {
            list.removeListener(victim->get());
            victim->reset();
        }
    }
    FolderImageList& list;
    std::unique_ptr<EventLog>* victim;
};

TEST(FolderImageList, EveryListenerIsToldAndMayLeaveDuringACallback) {
    FolderImageList list;
    EventLog first(list);
    Leaver leaver(list, nullptr);
    EventLog last(list);
    list.addListener(&first);  // no duplicates
    list.buildFromList(Rows({"a.bmp", "b.bmp"}), 0);
    list.select(2);
    EXPECT_EQ(first.events, (Events{"list", "item 1", "item 2", "shown b.bmp"}));
    EXPECT_EQ(last.events, first.events) << "the one after the leaver is still told";
    EXPECT_EQ(leaver.events, Events{"list"});

    // A listener that an earlier one destroys in the same notification is not called.
    FolderImageList other;
    std::unique_ptr<EventLog> doomed;
    Leaver killer(other, &doomed);
    // Registered after killer, so killer runs first in each notification and destroys it before
    // its turn.
    doomed = std::make_unique<EventLog>(other);
    EventLog after(other);
    other.buildFromList(Rows({"x.bmp"}), 0);
    // doomed was destroyed during the notification, and the list went on to after without calling
    // it.
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(killer.events, Events{"list"});
    EXPECT_EQ(after.events, Events{"list"});
}

TEST(FolderImageList, ThumbnailStoredOnlyForTheItemItWasMadeFor) {
    FolderImageList list;
    list.buildFromList(Rows({"a.bmp", "b.bmp", "c.bmp"}), 1);
    // One request per item without a thumbnail, each carrying its position, its path and the
    // generation in force.
    std::vector<ThumbnailRequest> requests = list.thumbnailRequests();
    ASSERT_EQ(requests.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(requests[n - 1].position, n) << "position order, not the current first";
        EXPECT_EQ(requests[n - 1].path, list.pathAt(n));
        EXPECT_EQ(requests[n - 1].generation, list.generation());
    }
    EventLog log(list);
    const ThumbnailRequest b = requests[1];  // a copy: requests is asked again below
    struct Case {
        const char* what;
        int position;
        std::string path;
        uint64_t generation;
    };
    // A result is refused unless position, path and generation all match a live item; refusals
    // send no event.
    const Case refused[] = {
        {"older generation", b.position, b.path, b.generation - 1},
        {"other path", b.position, "/pics/c.bmp", b.generation},
        {"no such item", 4, "/pics/c.bmp", b.generation},
        {"position 0", 0, "/pics/b.bmp", b.generation},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(list.setThumbnail(c.position, c.path, c.generation, Thumbnail(2, 2, 1)))
            << c.what;
    EXPECT_TRUE(log.events.empty());

    ASSERT_TRUE(list.setThumbnail(b.position, b.path, b.generation, Thumbnail(3, 2, 0xFF102030)));
    const ImageListItem& item = list.itemAt(2);
    // b was opened as current, so storing adds the bitmap flag beside kItemCurrent.
    EXPECT_EQ(item.flags, kItemCurrent | kItemPictureIsBitmap);
    EXPECT_EQ(item.thumbnail.width, 3);
    EXPECT_EQ(item.thumbnail.height, 2);
    EXPECT_EQ(item.thumbnail.pixels, std::vector<uint32_t>(6, 0xFF102030));
    EXPECT_EQ(item.thumbnail.imageWidth, 30);
    EXPECT_EQ(item.thumbnail.bitCount, 24);
    // Storing redraws the item once and takes it off the request list.
    EXPECT_EQ(log.events, Events{"item 2"});
    requests = list.thumbnailRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].position, 1);
    EXPECT_EQ(requests[1].position, 3);

    // Results in flight when the list changes under them are dropped.
    list.buildFromList(Rows({"a.bmp", "b.bmp", "c.bmp"}), 0);
    // The rebuild moved the generation on, so a result from before it is dropped.
    EXPECT_FALSE(list.setThumbnail(3, "/pics/c.bmp", b.generation, Thumbnail(1, 1, 0)));
    EXPECT_EQ(list.itemAt(3).flags & kItemPictureIsBitmap, 0u);
    uint64_t beforeRemove = list.generation();
    list.select(2);
    list.removeCurrent();  // c moves up to position 2
    // Removing also moves the generation, so the stale value is refused even though c.bmp now sits
    // at position 2 as given.
    EXPECT_FALSE(list.setThumbnail(2, "/pics/c.bmp", beforeRemove, Thumbnail(1, 1, 0)));
    EXPECT_TRUE(list.setThumbnail(2, "/pics/c.bmp", list.generation(), Thumbnail(1, 1, 0)));
}

TEST(FolderImageList, ThumbnailWithoutAWholePictureIsNotAskedForAgain) {
    FolderImageList list;
    list.buildFromList(Rows({"a.bmp", "broken.bmp"}), 0);
    ItemThumbnail cut = Thumbnail(4, 4, 0);
    // 15 of 16 pixels, fewer than width x height.
    cut.pixels.resize(15);
    for (ItemThumbnail result : {cut, ItemThumbnail{}}) {
        list.remakeThumbnail(2);
        // A short or empty result is accepted but stores nothing, leaves the bitmap flag clear and
        // is not requested again.
        EXPECT_TRUE(list.setThumbnail(2, "/pics/broken.bmp", list.generation(), std::move(result)));
        const ImageListItem& item = list.itemAt(2);
        EXPECT_EQ(item.flags & kItemPictureIsBitmap, 0u);
        EXPECT_TRUE(item.thumbnail.pixels.empty());
        EXPECT_EQ(item.thumbnail.width, 0);
        ASSERT_EQ(list.thumbnailRequests().size(), 1u);
        EXPECT_EQ(list.thumbnailRequests()[0].position, 1);
    }
}

TEST(FolderImageList, RemakeThumbnailDropsItAndAsksAgain) {
    FolderImageList list;
    list.buildFromList(Rows({"a.bmp", "b.bmp"}), 0);
    for (const ThumbnailRequest& request : list.thumbnailRequests())
        ASSERT_TRUE(list.setThumbnail(request.position, request.path, request.generation,
                                      Thumbnail(2, 2, 7)));
    EventLog log(list);
    list.remakeThumbnail(2);
    // Remaking asks for the thumbnail before redrawing the item.
    EXPECT_EQ(log.events, (Events{"want 2", "item 2"}));
    EXPECT_EQ(list.itemAt(2).flags & kItemPictureIsBitmap, 0u);
    EXPECT_TRUE(list.itemAt(2).thumbnail.pixels.empty());
    EXPECT_NE(list.itemAt(1).flags & kItemPictureIsBitmap, 0u) << "the others keep theirs";
    std::vector<ThumbnailRequest> requests = list.thumbnailRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/pics/b.bmp");
    EXPECT_TRUE(list.setThumbnail(2, "/pics/b.bmp", requests[0].generation, Thumbnail(1, 1, 9)));
    EXPECT_EQ(list.itemAt(2).thumbnail.pixels, std::vector<uint32_t>{9});
}

TEST(FolderImageList, WorkerRunningDefersDoubleClickAndClose) {
    struct Case {
        std::vector<IdleQuery> asked;
        IdleAction pending;
    };
    const Case cases[] = {
        {{IdleQuery::DoubleClick}, IdleAction::DoubleClick},
        {{IdleQuery::DoubleClick, IdleQuery::Close}, IdleAction::Close},
        {{IdleQuery::Close, IdleQuery::DoubleClick}, IdleAction::DoubleClick},
    };
    for (const Case& c : cases) {
        FolderImageList list;
        // While the worker runs, isIdle refuses each query and remembers it; the last query
        // refused wins.
        list.setWorkerRunning(true);
        for (IdleQuery query : c.asked)
            EXPECT_FALSE(list.isIdle(query));
        EXPECT_EQ(list.takePendingAction(), IdleAction::None) << "not while the worker runs";
        list.setWorkerRunning(false);
        // The pending action is handed back only once the worker has stopped, and is then cleared.
        EXPECT_EQ(list.takePendingAction(), c.pending);
        EXPECT_EQ(list.takePendingAction(), IdleAction::None) << "handed back once";
    }
    FolderImageList idle;
    // With no worker running, every query is idle and nothing is kept pending.
    EXPECT_TRUE(idle.isIdle(IdleQuery::Close));
    EXPECT_TRUE(idle.isIdle(IdleQuery::DoubleClick));
    EXPECT_EQ(idle.takePendingAction(), IdleAction::None) << "nothing was refused";
}

}  // namespace
}  // namespace pelora
