/*
 * Checks that FolderImageList, built from one file's path, lists that folder's image files in
 * natural order with a 1-based position, 0 when there is no current item. It reports what to show
 * only through its `showItem` callback, with a path and a code. Folder writes one-byte files into
 * a scratch folder. ShownLog installs the callback and keeps each shown file name and code.
 * Building shows nothing, while stepping, removal and detaching change what is shown or held.
 */
#include "browser/FolderImageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/NaturalOrder.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::ScratchDir;

// A folder of files (their contents do not matter to the list).
struct Folder {
    explicit Folder(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            test::WriteBytes(dir.file(name), {0});
    }
    [[nodiscard]] std::string path(const std::string& name) const { return dir.file(name); }
    ScratchDir dir;
};

// Records what the list asks the view to show.
struct ShownLog {
    explicit ShownLog(FolderImageList& list) {
        // This replaces any earlier `showItem`. Only file names are kept, so the expectations do
        // not depend on the scratch path.
        list.showItem = [this](const std::string& path, uint16_t code) {
            paths.push_back(std::filesystem::path(path).filename().string());
            codes.push_back(code);
        };
    }
    std::vector<std::string> paths;
    std::vector<uint16_t> codes;
};

TEST(FolderImageList, ListsImagesInNaturalOrder) {
    // The list is expected to leave out the text file, the .tar.gz and the folder named sub.bmp.
    // Order ignores case and compares numbers: b, Img1, img2, img10, which puts img2.JPG at
    // position 3.
    Folder folder({"img10.bmp", "img2.JPG", "notes.txt", "Img1.png", "archive.tar.gz", "b.tif"});
    std::filesystem::create_directory(folder.dir.path() / "sub.bmp");
    FolderImageList list;
    ShownLog shown(list);
    list.buildFromFile(folder.path("img2.JPG"));
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.position(), 3);
    EXPECT_EQ(list.pathAt(1), folder.path("b.tif"));
    EXPECT_EQ(list.pathAt(2), folder.path("Img1.png"));
    EXPECT_EQ(list.pathAt(4), folder.path("img10.bmp"));
    EXPECT_EQ(list.formatCode(), 3);
    EXPECT_TRUE(shown.paths.empty()) << "building does not show";
}

TEST(FolderImageList, NaturalCompare) {
    EXPECT_LT(NaturalCompare("a2", "a10"), 0);
    EXPECT_LT(NaturalCompare("a02", "a3"), 0);
    EXPECT_LT(NaturalCompare("Apple", "banana"), 0);
    EXPECT_GT(NaturalCompare("x100y", "x99z"), 0);
    // "a1" and "a01" have equal numbers, but they must still compare unequal so that sorting stays
    // total.
    EXPECT_NE(NaturalCompare("a1", "a01"), 0) << "the order must be total";
    EXPECT_EQ(NaturalCompare("same", "same"), 0);
}

TEST(FolderImageList, StepWrapsAroundAtBothEnds) {
    Folder folder({"a.bmp", "b.bmp", "c.bmp"});
    FolderImageList list;
    ShownLog shown(list);
    list.buildFromFile(folder.path("c.bmp"));
    EXPECT_TRUE(list.previousPossible());
    EXPECT_FALSE(list.nextPossible());
    // From position 3 of 3, one step wraps to 1. The opposite step from 1 wraps back to 3.
    list.step(-1);  // next from the last
    EXPECT_EQ(list.position(), 1);
    EXPECT_FALSE(list.previousPossible());
    list.step(1);  // previous from the first
    EXPECT_EQ(list.position(), 3);
    list.step(1);
    // One entry per step: positions 1, 3, then 2.
    EXPECT_EQ(shown.paths, (std::vector<std::string>{"a.bmp", "c.bmp", "b.bmp"}));
    EXPECT_EQ(shown.codes.front(), 1);
}

TEST(FolderImageList, SingleImageReselectsItself) {
    Folder folder({"only.png"});
    FolderImageList list;
    ShownLog shown(list);
    list.buildFromFile(folder.path("only.png"));
    list.step(-1);
    list.step(1);
    // Even one image is shown again on each step.
    EXPECT_EQ(shown.paths, (std::vector<std::string>{"only.png", "only.png"}));
    EXPECT_FALSE(list.hasImages());
}

TEST(FolderImageList, SelectOutsideTheListDoesNothing) {
    Folder folder({"a.bmp", "b.bmp"});
    FolderImageList list;
    ShownLog shown(list);
    list.buildFromFile(folder.path("a.bmp"));
    // Both 3 and 0 are outside 1..2, so the position stays and nothing is shown.
    list.select(3);
    list.select(0);
    EXPECT_EQ(list.position(), 1);
    EXPECT_TRUE(shown.paths.empty());
}

TEST(FolderImageList, RemovingTheLastShowsTheFirst) {
    Folder folder({"a.bmp", "b.bmp", "c.bmp"});
    FolderImageList list;
    ShownLog shown(list);
    list.buildFromFile(folder.path("c.bmp"));
    // Removing the last item moves to the first, 3 of 3 to 1 of 2. When the list empties, an empty
    // path is shown.
    list.removeCurrent();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.position(), 1);
    list.removeCurrent();  // the next one takes the place of a removed middle item
    EXPECT_EQ(list.position(), 1);
    EXPECT_EQ(list.currentPath(), folder.path("b.bmp"));
    list.removeCurrent();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.position(), 0);
    EXPECT_EQ(shown.paths, (std::vector<std::string>{"a.bmp", "b.bmp", ""}));
}

TEST(FolderImageList, DetachHandsOverTheCurrentPath) {
    Folder folder({"a.bmp", "b.bmp"});
    FolderImageList list;
    list.buildFromFile(folder.path("b.bmp"));
    // Detaching returns the current path and leaves the list empty.
    EXPECT_EQ(list.detachCurrentPath(), folder.path("b.bmp"));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentPath(), "");
    EXPECT_TRUE(list.isIdle(IdleQuery::Close));
}

TEST(FolderImageList, FileOfNoImageTypeIsNotCurrent) {
    Folder folder({"a.bmp", "readme.txt"});
    FolderImageList list;
    // A non-image file still lists the folder's images, but nothing is current. A missing folder
    // gives an empty list.
    list.buildFromFile(folder.path("readme.txt"));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.position(), 0);
    EXPECT_FALSE(list.nextPossible());
    FolderImageList missing;
    missing.buildFromFile(folder.path("nowhere/x.bmp"));
    EXPECT_EQ(missing.count(), 0);
}

}  // namespace
}  // namespace pelora
