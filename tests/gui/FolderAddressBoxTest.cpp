// The address box offscreen: the entries for a nested folder, choosing an
// entry, typed text + Enter, and the box driving the folder tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "browser/FolderAddressBox.h"
#include "browser/LeftBaseWnd.h"
#include "platform/FilePath.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Builds Photos/2004 in a scratch folder, records every navigateRequested id, then shows the box
// and waits for it to become ready. The wait's result is stored rather than asserted, so each test
// must ASSERT_TRUE(f.ready) first.
struct BoxFixture {
    BoxFixture() {
        fs::create_directories(dir.path() / "Photos" / "2004");
        // A plain file next to the folder, so the typed-text cases can check that a file is never
        // treated as a folder.
        std::ofstream(dir.file("Photos/notes.txt")) << "not a folder";
        QObject::connect(&box, &FolderAddressBox::navigateRequested,
                         [this](const std::string& id) { requests.push_back(id); });
        box.resize(500, 24);
        box.show();
        ready = test::WaitUntil([&] { return box.ready(); });
    }
    [[nodiscard]] std::string path(const std::string& relative) const { return dir.file(relative); }
    // Types the text and presses Enter; waits until the box has checked it.
    void type(const QString& text) {
        box.setEditText(text);
        // Enter starts a check of the typed text that finishes later, so `type` waits until
        // `checkingTypedText()` turns false.
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_TRUE(test::WaitUntil([&] { return !box.checkingTypedText(); }));
    }
    // Linear search of the entries by id. It returns -1 when no entry has that id.
    [[nodiscard]] int indexOf(const std::string& id) const {
        const auto& entries = box.entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].id == id) return int(i);
        return -1;
    }

    test::ScratchDir dir;
    FolderAddressBox box;
    std::vector<std::string> requests;
    bool ready = false;
};

// The chain below `base` down to `folder`: one entry per folder, one level deeper each.
void ExpectChain(const BoxFixture& f, const std::string& base, const std::string& folder) {
    const auto& entries = f.box.entries();
    const int at = f.indexOf(base);
    ASSERT_GE(at, 0) << base;
    std::string path = base;
    int level = entries[size_t(at)].level;
    size_t next = size_t(at) + 1;
    // `rest` is `folder` relative to `base`. For "/" only the leading slash is dropped; otherwise
    // the base and its separator are dropped. Example: base "/h", folder "/h/Photos/2004" gives
    // "Photos/2004".
    const std::string rest = folder.substr(base == "/" ? 1 : base.size() + 1);
    size_t start = 0;
    // The `<=` also handles the last segment, which has no slash after it. For "Photos/2004":
    // end=6 gives "Photos"; start=7 with no slash gives "2004"; start=12 then ends the loop.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos) end = rest.size();
        path = shell::JoinPath(path, rest.substr(start, end - start));
        ASSERT_LT(next, entries.size());
        EXPECT_EQ(entries[next].id, path);
        EXPECT_EQ(entries[next].level, ++level) << path;
        EXPECT_EQ(entries[next].icon, shell::ItemIcon::Folder);
        ++next;
        start = end + 1;
    }
    // After the loop, `next - 1` is the last chain entry, the shown folder itself. Every folder
    // passed here ends in "2004".
    EXPECT_EQ(f.box.currentIndex(), int(next) - 1) << "the shown folder is the selected entry";
    EXPECT_EQ(f.box.itemText(f.box.currentIndex()), "2004");
}

TEST(FolderAddressBox, EntriesOfANestedFolder) {
    BoxFixture f;
    ASSERT_TRUE(f.ready);
    const std::string home = PathBytes(QDir::homePath());
    f.box.showFolder(f.path("Photos/2004"));
    const auto& entries = f.box.entries();
    // At least the desktop, Home and a two-level chain.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, "shell:desktop");
    EXPECT_EQ(entries[0].level, 0);
    EXPECT_EQ(entries[1].id, home);
    EXPECT_EQ(entries[1].level, 1);
    // The scratch folder lies in the tests' home: the chain hangs below Home.
    ExpectChain(f, home, f.path("Photos/2004"));
    EXPECT_EQ(f.box.currentText(), DisplayPath(f.path("Photos/2004")));
    const int computer = f.indexOf("shell:computer");
    // The computer entry comes after the chain, and "/" is its first child at level 2.
    ASSERT_GT(computer, f.box.currentIndex()) << "the drive list follows the chain";
    EXPECT_EQ(entries[size_t(computer) + 1].id, "/");
    EXPECT_EQ(entries[size_t(computer) + 1].level, 2);
    EXPECT_EQ(int(entries.size()), f.box.count());

    // Outside the home: below the drive that holds it.
    const std::string outside = PELORA_TREE_TEST_OUTSIDE_HOME "/Photos/2004";
    // Created first because the path may not exist yet.
    fs::create_directories(outside);
    f.box.showFolder(outside);
    ExpectChain(f, "/", outside);
    // The entry after Home is back at level 1, so the chain below Home is gone.
    EXPECT_EQ(f.box.entries()[size_t(f.indexOf(home)) + 1].level, 1) << "nothing below Home now";

    // A base entry itself: selected, with no chain.
    f.box.showFolder("shell:computer");
    EXPECT_EQ(f.box.currentIndex(), f.indexOf("shell:computer"));
    EXPECT_EQ(f.box.currentText(), "Computer");
    f.box.showFolder("shell:desktop");
    EXPECT_EQ(f.box.currentIndex(), 0);
}

TEST(FolderAddressBox, ChoosingAnEntryAsksToGoThere) {
    BoxFixture f;
    ASSERT_TRUE(f.ready);
    f.box.showFolder(f.path("Photos/2004"));
    const int photos = f.indexOf(f.path("Photos"));
    ASSERT_GT(photos, 0);
    // Emitting `activated` stands in for the user choosing an entry. The box turns the row into a
    // request for that entry's id.
    emit f.box.activated(photos);
    EXPECT_EQ(f.requests, std::vector<std::string>{f.path("Photos")});
}

TEST(FolderAddressBox, TypedTextAndEnter) {
    BoxFixture f;
    ASSERT_TRUE(f.ready);
    f.box.showFolder(f.path("Photos"));
    struct Case {
        QString typed;
        // Each case pairs typed text with the requests expected. Trailing spaces and a trailing
        // slash are tolerated, and a bare name resolves below the shown folder.
        std::vector<std::string> requested;  // empty: nothing happens
    } cases[] = {
        {DisplayPath(f.path("Photos/2004")), {f.path("Photos/2004")}},
        {DisplayPath(f.path("Photos/2004/")) + "  ", {f.path("Photos/2004")}},
        {"2004", {f.path("Photos/2004")}},  // below the shown folder
        {"Computer", {"shell:computer"}},
        {"not a path at all", {}},
        {DisplayPath(f.path("Photos/notes.txt")), {}},  // a file is no folder
        {DisplayPath(f.path("Photos/missing")), {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Cleared each time, so each case is judged on its own requests.
        f.requests.clear();
        f.type(c.typed);
        EXPECT_EQ(f.requests, c.requested) << c.typed.toStdString();
    }
}

TEST(FolderAddressBox, EnterOnAShownNameThatIsNotUtf8KeepsItsBytes) {
    BoxFixture f;
    ASSERT_TRUE(f.ready);
    // A folder name whose bytes are not UTF-8. Enter on the unchanged shown text must request the
    // exact original bytes, not a converted form.
    const std::string latin1 = f.path("\xE9t\xE9");
    fs::create_directories(latin1);
    f.box.showFolder(latin1);
    // The line edit gets focus so the key press reaches it.
    f.box.lineEdit()->setFocus();
    QTest::keyClick(f.box.lineEdit(), Qt::Key_Enter);
    EXPECT_EQ(f.requests, std::vector<std::string>{latin1});
}

// The two panes wired as the browser frame wires them.
TEST(FolderAddressBox, DrivesTheFolderTree) {
    BoxFixture f;
    ASSERT_TRUE(f.ready);
    CLeftBaseWnd tree;
    // Wired both ways: a box request makes the tree navigate, and the tree's selection is shown
    // back in the box.
    QObject::connect(&f.box, &FolderAddressBox::navigateRequested, &tree,
                     &CLeftBaseWnd::goToFolder);
    QObject::connect(&tree, &CLeftBaseWnd::folderSelected, &f.box, &FolderAddressBox::showFolder);
    tree.goToFolder(f.path("Photos"));
    ASSERT_TRUE(test::WaitUntil([&] { return !tree.busy(); }));
    ASSERT_EQ(f.box.shownFolder(), f.path("Photos"));

    f.type(DisplayPath(f.path("Photos/2004")));
    ASSERT_TRUE(test::WaitUntil([&] { return !tree.busy(); }));
    EXPECT_EQ(tree.selectedFolder(), f.path("Photos/2004"));
    EXPECT_EQ(f.box.shownFolder(), f.path("Photos/2004"));

    f.type("no such folder");
    ASSERT_TRUE(test::WaitUntil([&] { return !tree.busy(); }));
    // A name that does not resolve sends no request, so neither the tree nor the box moves.
    EXPECT_EQ(tree.selectedFolder(), f.path("Photos/2004"));
    EXPECT_EQ(f.box.shownFolder(), f.path("Photos/2004"));
}

}  // namespace
}  // namespace pelora
