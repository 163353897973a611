// The folder pane offscreen: first-expansion fill, the way to a folder, the
// keyboard delay driven by a timer the test fires, Folder Up, and folders
// that are gone, locked, loops or not UTF-8.
#include <gtest/gtest.h>

#include <QDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "browser/FileClipboard.h"
#include "browser/FolderTreeCtrl.h"
#include "browser/LeftBaseWnd.h"
#include "platform/FilePath.h"
#include "tests/gui/FilePermissions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

const std::string kLatin1Name = "\xE9t\xE9";  // not UTF-8

class FakeDelayTimer : public DelayTimer {
  public:
    void start(int milliseconds) override {
        interval = milliseconds;
        running = true;
        ++starts;
    }
    void stop() override { running = false; }
    [[nodiscard]] bool active() const override { return running; }
    void fire() {
        ASSERT_TRUE(running) << "fired a stopped timer";
        onTimeout();
    }
    int interval = 0;
    int starts = 0;
    bool running = false;
};

// A folder A holding B (with C), D (empty), a file, a loop link, a link that
// never resolves, and a folder whose name is not UTF-8.
struct TreeFixture {
    explicit TreeFixture(bool obeyPermissions = false) {
        const fs::path a = dir.path() / "A";
        fs::create_directories(a / "B" / "C");
        fs::create_directories(a / "D");
        fs::create_directories(a / kLatin1Name);
        std::ofstream((a / "f.txt").string()) << "text";
        fs::create_directory_symlink(".", a / "loop");
        fs::create_symlink(a / "self", a / "self");
        if (obeyPermissions) asAUser = std::make_unique<test::ObeyFilePermissions>();
        auto fake = std::make_unique<FakeDelayTimer>();
        timer = fake.get();
        pane = std::make_unique<CLeftBaseWnd>(nullptr, std::move(fake));
        QObject::connect(pane.get(), &CLeftBaseWnd::folderSelected,
                         [this](const std::string& id) { selections.push_back(id); });
        pane->resize(300, 600);
        pane->show();
    }
    ~TreeFixture() {
        pane.reset();  // its worker started under the guard
        asAUser.reset();
    }
    [[nodiscard]] std::string path(const std::string& relative) const { return dir.file(relative); }
    // Goes there and waits until the tree is quiet.
    [[nodiscard]] bool goTo(const std::string& id) {
        pane->goToFolder(id);
        return idle();
    }
    [[nodiscard]] bool expand(FolderNode* node) {
        pane->tree()->expand(indexOf(node));
        return idle();
    }
    [[nodiscard]] bool idle() {
        return test::WaitUntil([&] { return !pane->busy(); });
    }
    [[nodiscard]] FolderNode* selected() const {
        return pane->model().node(pane->tree()->currentIndex());
    }
    [[nodiscard]] std::vector<std::string> childIds(const FolderNode& node) const {
        std::vector<std::string> ids;
        for (const auto& child : node.children)
            ids.push_back(child->id());
        return ids;
    }
    [[nodiscard]] QModelIndex indexOf(const FolderNode* node) const {
        return pane->model().indexOf(node);
    }

    test::ScratchDir dir;
    std::unique_ptr<test::ObeyFilePermissions> asAUser;
    FakeDelayTimer* timer = nullptr;
    std::unique_ptr<CLeftBaseWnd> pane;
    std::vector<std::string> selections;
};

TEST(FolderTree, NodesFillOnFirstExpansion) {
    TreeFixture f;
    ASSERT_TRUE(f.goTo(f.path("A")));
    ASSERT_EQ(f.pane->selectedFolder(), f.path("A"));
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A")});
    FolderNode* a = f.selected();
    EXPECT_EQ(a->fill, FolderNode::Fill::NotYet) << "selecting does not list";
    ASSERT_TRUE(f.expand(a));
    // Folders only, natural order; the link to nowhere is left out.
    const std::vector<std::string> children = {f.path("A/B"), f.path("A/D"), f.path("A/loop"),
                                               f.path("A/" + kLatin1Name)};
    EXPECT_EQ(f.childIds(*a), children);

    FolderTreeModel& model = f.pane->model();
    FolderNode* b = a->childWithId(f.path("A/B"));
    FolderNode* d = a->childWithId(f.path("A/D"));
    EXPECT_TRUE(model.hasChildren(f.indexOf(b))) << "B shows an expand button";
    EXPECT_FALSE(model.hasChildren(f.indexOf(d))) << "an empty folder shows none";
    EXPECT_EQ(b->fill, FolderNode::Fill::NotYet);
    EXPECT_EQ(model.rowCount(f.indexOf(b)), 0) << "not listed before it is expanded";

    ASSERT_TRUE(f.expand(b));
    EXPECT_EQ(f.childIds(*b), std::vector<std::string>{f.path("A/B/C")});
    EXPECT_FALSE(model.hasChildren(f.indexOf(b->children[0].get())));
    EXPECT_EQ(f.selections.size(), 1u) << "expanding does not navigate";
}

TEST(FolderTree, KeyboardMovesNavigateOnceAfterTheDelay) {
    TreeFixture f;
    ASSERT_TRUE(f.goTo(f.path("A")));
    ASSERT_TRUE(f.expand(f.selected()));
    f.selections.clear();
    FolderTreeCtrl* tree = f.pane->tree();

    // Two quick moves: nothing follows until the timer fires after the release.
    QTest::keyPress(tree, Qt::Key_Down);  // A -> B
    QTest::keyRelease(tree, Qt::Key_Down);
    QTest::keyPress(tree, Qt::Key_Down);  // B -> D
    QTest::keyRelease(tree, Qt::Key_Down);
    EXPECT_EQ(f.pane->selectedFolder(), f.path("A/D"));
    EXPECT_TRUE(f.selections.empty());
    EXPECT_TRUE(f.timer->running);
    EXPECT_EQ(f.timer->interval, 500);
    EXPECT_EQ(f.timer->starts, 2) << "each move restarts the delay";
    f.timer->fire();
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A/D")});
    EXPECT_FALSE(f.timer->running);

    // A held key: the delay waits for its release.
    f.selections.clear();
    QTest::keyPress(tree, Qt::Key_Down);  // D -> loop, still held
    f.timer->fire();
    EXPECT_TRUE(f.selections.empty());
    EXPECT_TRUE(f.timer->running);
    QTest::keyRelease(tree, Qt::Key_Down);
    f.timer->fire();
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A/loop")});

    // A mouse click navigates at once and drops a waiting keyboard move.
    f.selections.clear();
    QTest::keyClick(tree, Qt::Key_Up);  // back to D, waiting
    ASSERT_TRUE(f.timer->running);
    const QModelIndex b = f.indexOf(f.selected()->parent->childWithId(f.path("A/B")));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(b).center());
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A/B")});
    EXPECT_FALSE(f.timer->running);

    // The browser asks for the folder the keyboard has just reached: no more waiting.
    f.selections.clear();
    QTest::keyClick(tree, Qt::Key_Down);  // B -> D
    ASSERT_TRUE(f.timer->running);
    f.pane->goToFolder(f.path("A/D"));
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A/D")});
    EXPECT_FALSE(f.timer->running);
}

TEST(FolderTree, FolderUpSelectsTheParentAtOnce) {
    TreeFixture f;
    ASSERT_TRUE(f.goTo(f.path("A/B/C")));
    f.selections.clear();
    f.pane->folderUp();
    EXPECT_EQ(f.selections, std::vector<std::string>{f.path("A/B")});
    f.pane->folderUp();
    EXPECT_EQ(f.pane->selectedFolder(), f.path("A"));

    ASSERT_TRUE(f.goTo("shell:desktop"));
    f.selections.clear();
    f.pane->folderUp();  // the root has no parent
    EXPECT_EQ(f.pane->selectedFolder(), "shell:desktop");
    EXPECT_TRUE(f.selections.empty());
}

TEST(FolderTree, GoingToFolders) {
    TreeFixture f;
    ASSERT_TRUE(f.goTo(f.path("A/B")));
    FolderNode* b = f.selected();
    // A folder opened in the list: its node in the same branch.
    ASSERT_TRUE(f.goTo(f.path("A/B/C")));
    EXPECT_EQ(f.selected()->parent, b);

    // Folders that can be reached, and the ids they are selected under.
    fs::create_directories(f.dir.path() / "A" / "made-later");  // A was listed before
    for (const std::string& target :
         {f.path("A/" + kLatin1Name), f.path("A/made-later"), f.path("A/loop/loop/B"),
          f.path("A/B/../D/"), std::string("shell:computer")}) {
        ASSERT_TRUE(f.goTo(target)) << target;
        const std::string expected = target == f.path("A/B/../D/") ? f.path("A/D") : target;
        EXPECT_EQ(f.pane->selectedFolder(), expected);
        EXPECT_EQ(f.selections.back(), expected) << "the list follows with the same bytes";
    }

    // Nothing to go to: the selection stays and nothing navigates.
    ASSERT_TRUE(f.goTo(f.path("A/D")));
    const size_t navigations = f.selections.size();
    for (const std::string& target :
         {f.path("A/missing"), f.path("A/f.txt"), f.path("A/self"), f.path("A/missing/deeper"),
          std::string("shell:nowhere"), std::string("not absolute")}) {
        ASSERT_TRUE(f.goTo(target)) << target;
        EXPECT_EQ(f.pane->selectedFolder(), f.path("A/D")) << target;
    }
    EXPECT_EQ(f.selections.size(), navigations);
}

TEST(FolderTree, BranchesOfTheDesktop) {
    TreeFixture f;
    const std::string home = PathBytes(QDir::homePath());
    // The scratch folder lies in the tests' home: reached through Home.
    ASSERT_TRUE(f.goTo(f.path("A")));
    FolderNode* node = f.selected();
    while (node->parent && node->parent->parent)
        node = node->parent;
    EXPECT_EQ(node->id(), home);

    // A standard folder is its own top-level node, even from elsewhere.
    ASSERT_TRUE(f.goTo(home));
    EXPECT_EQ(f.selected()->parent, &f.pane->model().root());

    // Elsewhere: through the drive list and the root file system.
    const std::string outside = PELORA_TREE_TEST_OUTSIDE_HOME "/deep/folder";
    fs::create_directories(outside);
    ASSERT_TRUE(f.goTo(outside));
    ASSERT_EQ(f.pane->selectedFolder(), outside);
    std::vector<std::string> ancestors;
    for (FolderNode* above = f.selected()->parent; above; above = above->parent)
        ancestors.push_back(above->id());
    ASSERT_GE(ancestors.size(), 3u);
    EXPECT_EQ(ancestors[ancestors.size() - 1], "shell:desktop");
    EXPECT_EQ(ancestors[ancestors.size() - 2], "shell:computer");
    EXPECT_EQ(ancestors[ancestors.size() - 3], "/");
}

TEST(FolderTree, VanishedAndLockedFoldersShowWhyTheyAreEmpty) {
    TreeFixture f(/*obeyPermissions=*/true);
    const fs::path a = f.dir.path() / "A";
    fs::create_directories(a / "locked" / "inside");
    fs::create_directories(a / "passage" / "room");
    fs::permissions(a / "locked", fs::perms::none);
    fs::permissions(a / "passage", fs::perms::owner_exec);  // enter, not read
    ASSERT_TRUE(f.goTo(f.path("A")));
    FolderNode* nodeA = f.selected();
    ASSERT_TRUE(f.expand(nodeA));
    FolderTreeModel& model = f.pane->model();

    fs::remove_all(a / "B");  // gone after A was listed
    struct Case {
        const char* name;
        const char* problem;
    } cases[] = {
        {"B", "This folder no longer exists."},
        {"locked", "You do not have permission to read this folder."},
    };
    for (const Case& c : cases) {
        FolderNode* node = nodeA->childWithId(f.path(std::string("A/") + c.name));
        ASSERT_NE(node, nullptr) << c.name;
        EXPECT_TRUE(model.hasChildren(f.indexOf(node))) << c.name << " was listed with some";
        ASSERT_TRUE(f.expand(node));
        EXPECT_FALSE(model.hasChildren(f.indexOf(node))) << c.name;
        EXPECT_EQ(model.data(f.indexOf(node), Qt::ToolTipRole).toString(), c.problem);
    }
    // A folder that may be entered but not read still leads to its inside.
    ASSERT_TRUE(f.goTo(f.path("A/passage/room")));
    EXPECT_EQ(f.pane->selectedFolder(), f.path("A/passage/room"));

    fs::permissions(a / "locked", fs::perms::owner_all);
    fs::permissions(a / "passage", fs::perms::owner_all);
}

TEST(FolderTree, DropsGoToTheFolderUnderThePointerWhichOpensWhileHovered) {
    TreeFixture f(/*obeyPermissions=*/true);
    const fs::path a = f.dir.path() / "A";
    fs::create_directories(a / "readonly");
    fs::permissions(a / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    for (int i = 0; i < 60; ++i)
        fs::create_directories(a / ("z" + std::to_string(100 + i)));
    ASSERT_TRUE(f.goTo(f.path("A")));
    FolderNode* nodeA = f.selected();
    ASSERT_TRUE(f.expand(nodeA));
    FolderTreeCtrl* tree = f.pane->tree();
    QWidget* viewport = tree->viewport();
    tree->scrollTo(f.indexOf(nodeA), QAbstractItemView::PositionAtTop);
    auto centreOf = [&](const std::string& relative) {
        FolderNode* node = nodeA->childWithId(f.path(relative));
        EXPECT_NE(node, nullptr) << relative;
        return tree->visualRect(f.indexOf(node)).center();
    };
    QSignalSpy dropped(tree, &FolderTreeCtrl::filesDropped);
    const std::vector<std::string> files = {"/elsewhere/x.jpg"};
    test::DragTo drag{viewport, MakeFileMimeData(files, false)};

    // Hovering over B marks it and opens it after a while, not at once.
    FolderNode* b = nodeA->childWithId(f.path("A/B"));
    EXPECT_EQ(drag.moveTo(centreOf("A/B")), Qt::MoveAction);
    EXPECT_EQ(tree->dropTarget(), f.indexOf(b));
    EXPECT_FALSE(tree->isExpanded(f.indexOf(b)));
    EXPECT_TRUE(test::WaitUntil([&] { return tree->isExpanded(f.indexOf(b)); }, 3000));
    ASSERT_TRUE(f.idle());

    // A folder that cannot be written to, and the virtual root, take nothing.
    EXPECT_EQ(drag.moveTo(centreOf("A/readonly")), Qt::IgnoreAction);
    const QPoint onRoot = tree->visualRect(f.pane->model().index(0, 0)).center();
    tree->scrollToTop();
    EXPECT_EQ(drag.moveTo(onRoot), Qt::IgnoreAction);

    // Near the bottom edge the tree scrolls by itself.
    const int before = tree->verticalScrollBar()->value();
    drag.moveTo({20, viewport->height() - 3});
    EXPECT_TRUE(test::WaitUntil([&] { return tree->verticalScrollBar()->value() > before; }));
    drag.leave();
    EXPECT_FALSE(tree->dropTarget().isValid());

    // Ctrl copies; the drop names the folder under the pointer.
    tree->scrollTo(f.indexOf(nodeA->childWithId(f.path("A/D"))));
    drag.keys = Qt::ControlModifier;
    ASSERT_TRUE(drag.dropAt(centreOf("A/D")));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].value<std::vector<std::string>>(), files);
    EXPECT_EQ(dropped[0][1].value<std::string>(), f.path("A/D"));
    EXPECT_TRUE(dropped[0][2].toBool());
    EXPECT_FALSE(tree->dropTarget().isValid());
    fs::permissions(a / "readonly", fs::perms::owner_all);
}

}  // namespace
}  // namespace pelora
