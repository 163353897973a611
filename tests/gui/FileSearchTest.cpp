// The search engine as a plain function: the pattern rules, the walk's
// order, stopping, stepping, and the folders a walk must pass over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/FileSearch.h"
#include "browser/FolderPickerCombo.h"
#include "tests/gui/FilePermissions.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The walk as lines: "S path" when a folder's matches begin, "F path" (with
// a slash after a folder) for each match.
struct Trace {
    std::vector<std::string> lines;
    std::vector<FoundEntry> found;
    SearchSink sink() {
        SearchSink sink;
        sink.searching = [this](const std::string& folder) { lines.push_back("S " + folder); };
        sink.found = [this](FoundEntry entry) {
            lines.push_back("F " + entry.path + (entry.isFolder ? "/" : ""));
            found.push_back(std::move(entry));
        };
        return sink;
    }
    [[nodiscard]] std::vector<std::string> matches() const {
        std::vector<std::string> out;
        for (const FoundEntry& entry : found)
            out.push_back(entry.path);
        return out;
    }
};

FileSearch Search(const std::string& folders, const std::string& patterns) {
    FileSearch search;
    search.folders = folders;
    search.patterns = patterns;
    *search.running = true;
    return search;
}

Trace Walk(const std::string& folders, const std::string& patterns) {
    Trace trace;
    RunFileSearch(Search(folders, patterns), trace.sink());
    return trace;
}

TEST(FileSearch, PatternRules) {
    struct Text {
        const char* typed;
        const char* patterns;
    } texts[] = {
        {"cat", "*cat*"}, {"cat.jpg", "cat.jpg"}, {"", "*"}, {"*.tif,*.tiff", "*.tif,*.tiff"},
        {"a,b", "a,b"},   {"*", "***"},
    };
    for (const Text& t : texts)
        EXPECT_EQ(PatternsFromText(t.typed), t.patterns) << t.typed;

    struct Match {
        const char* pattern;
        const char* name;
        bool matches;
    } matches[] = {
        {"*cat*", "Bobcat.png", true},
        {"*cat*", "CATALOGUE", true},
        {"*cat*", "dog.jpg", false},
        {"cat.jpg", "CAT.JPG", true},
        {"cat.jpg", "cat.jpg.bak", false},
        {"cat.jpg", "xcat.jpg", false},
        {"*", "no extension", true},
        {"*.*", "no extension", true},
        {"*.tif", "scan.TIF", true},
        {"*.tif", "scan.tiff", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*a*b*c", "xxaxxbxxbc", true},
        {"*a*b*c", "xxaxxcxxb", false},
        {"*\xC3\xA9t\xC3\xA9*", "\xC3\x89T\xC3\x89 2005.jpg", true},  // "été" finds "ÉTÉ"
        {"caf?", "caf\xE9", true},     // a Latin-1 byte is one character
        {"caf\xE9", "CAF\xE9", true},  // and matches itself
        {"caf\xE9", "caf\xC3\xA9", false},
    };
    for (const Match& m : matches)
        EXPECT_EQ(NamePattern(m.pattern).matches(m.name), m.matches)
            << m.pattern << " / " << m.name;

    EXPECT_EQ(SplitPatterns("*.tif, *.tiff,,"), (std::vector<std::string>{"*.tif", "*.tiff"}));
    EXPECT_EQ(SplitFolders("/a;;/b c ;"), (std::vector<std::string>{"/a", "/b c "}));
}

TEST(FileSearch, SubfoldersFirstThenMatchesPatternByPattern) {
    test::ScratchDir dir;
    const std::string root = dir.file("root");
    for (const char* file : {"a/x/cat1.tiff", "a/x/cat2.TIF", "a/cat3.tif", "b/dog.tif",
                             "b/cats/other.txt", "top.tiff", "top.tif"})
        Touch(fs::path(root) / file);
    const Trace trace = Walk(root, "*.tif,*.tiff,*cat*");
    const std::vector<std::string> expected = {
        "S " + root + "/a/x",
        "F " + root + "/a/x/cat2.TIF",  // "*.tif" before "*.tiff"
        "F " + root + "/a/x/cat1.tiff",
        "S " + root + "/a",
        "F " + root + "/a/cat3.tif",  // once, though "*cat*" matches it too
        "S " + root + "/b/cats",
        "S " + root + "/b",
        "F " + root + "/b/dog.tif",
        "F " + root + "/b/cats/",  // a folder is a match too
        "S " + root,
        "F " + root + "/top.tif",
        "F " + root + "/top.tiff",
    };
    EXPECT_EQ(trace.lines, expected);

    // Sizes and times come with the entry; a folder has no size.
    const FoundEntry& file = trace.found[0];
    EXPECT_EQ(file.size, 1);
    EXPECT_GT(file.modified, 0);
    EXPECT_EQ(trace.found[4].size, -1);
    EXPECT_TRUE(trace.found[4].isFolder);

    // Subfolders off: only the folder itself.
    FileSearch flat = Search(root, "*");
    flat.subfolders = false;
    Trace only;
    RunFileSearch(flat, only.sink());
    EXPECT_EQ(only.matches(), (std::vector<std::string>{root + "/a", root + "/b", root + "/top.tif",
                                                        root + "/top.tiff"}));
}

TEST(FileSearch, StepsGoOnWhereTheLastEndedAndStopEndsAtTheNextEntry) {
    test::ScratchDir dir;
    // A deep walk: 60 folders, one inside the other, a match in each.
    fs::path folder = dir.file("deep");
    for (int level = 0; level < 60; ++level) {
        folder /= "level" + std::to_string(level);
        Touch(folder / "cat.txt");
    }
    const Trace whole = Walk(dir.file("deep"), "*cat*");
    ASSERT_EQ(whole.matches().size(), 60u);

    // One match a step: the same walk in the same order.
    SearchWalk walk(Search(dir.file("deep"), "*cat*"));
    Trace stepped;
    int steps = 0;
    while (!walk.step(stepped.sink(), 1, std::chrono::steady_clock::time_point::max()))
        ++steps;
    EXPECT_EQ(stepped.lines, whole.lines);
    EXPECT_GE(steps, 59);
    EXPECT_FALSE(walk.stopped());

    // Stop after the fifth match: nothing more comes, the walk is over.
    FileSearch search = Search(dir.file("deep"), "*cat*");
    Trace stopped;
    SearchSink sink = stopped.sink();
    sink.found = [&, inner = sink.found](FoundEntry entry) {
        inner(std::move(entry));
        if (stopped.found.size() == 5) *search.running = false;
    };
    SearchWalk stoppable(search);
    EXPECT_TRUE(stoppable.step(sink, 0, std::chrono::steady_clock::time_point::max()));
    EXPECT_TRUE(stoppable.stopped());
    EXPECT_EQ(stopped.found.size(), 5u);
    const std::vector<std::string> all = whole.matches();
    EXPECT_EQ(stopped.matches(), std::vector<std::string>(all.begin(), all.begin() + 5));
}

TEST(FileSearch, LinkLoopsAndGoneFoldersAreWalkedOnce) {
    test::ScratchDir dir;
    const fs::path root = dir.file("root");
    Touch(root / "a" / "cat.txt");
    Touch(root / "b" / "cat.txt");
    Touch(root / "c" / "cat.txt");
    fs::create_directory_symlink(root, root / "a" / "up");    // back to the root
    fs::create_directory_symlink(".", root / "a" / "self");   // to itself
    fs::create_directory_symlink("a", root / "z-alias");      // a folder walked already
    fs::create_symlink(root / "missing", root / "dangling");  // to nothing
    fs::create_symlink("loop2", root / "loop1");              // to each other
    fs::create_symlink("loop1", root / "loop2");

    // b goes while a is searched: the walk passes over it.
    Trace trace;
    SearchSink sink = trace.sink();
    sink.searching = [&, inner = sink.searching](const std::string& folder) {
        inner(folder);
        if (folder == (root / "a").string()) fs::remove_all(root / "b");
    };
    RunFileSearch(Search(root.string(), "*cat*"), sink);
    EXPECT_EQ(trace.matches(), (std::vector<std::string>{(root / "a/cat.txt").string(),
                                                         (root / "c/cat.txt").string()}));

    // Every name shows once, links as themselves, none walked into.
    const Trace all = Walk(root.string(), "*");
    std::vector<std::string> names;
    for (const std::string& path : all.matches())
        names.push_back(path.substr(root.string().size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"a/cat.txt", "a/self", "a/up", "c/cat.txt", "a", "c",
                                               "dangling", "loop1", "loop2", "z-alias"}));
}

TEST(FileSearch, UnreadableFoldersAndKernelFileSystemsArePassedOver) {
    test::ScratchDir dir;
    const fs::path root = dir.file("root");
    Touch(root / "locked" / "cat.txt");
    Touch(root / "open" / "cat.txt");
    fs::create_directory_symlink("/proc", root / "proc");
    chmod((root / "locked").c_str(), 0);
    Trace trace;
    {
        test::ObeyFilePermissions asAUser;  // the walk runs on this thread
        RunFileSearch(Search(root.string(), "*"), trace.sink());
    }
    chmod((root / "locked").c_str(), 0755);
    std::vector<std::string> names;
    for (const std::string& path : trace.matches())
        names.push_back(path.substr(root.string().size() + 1));
    std::vector<std::string> expected = {"open/cat.txt", "locked", "open", "proc"};
    struct statfs proc {};
    if (statfs("/proc", &proc) != 0 || proc.f_type != 0x9fa0)
        GTEST_SKIP() << "/proc is not the proc file system here";
    EXPECT_EQ(names, expected) << "nothing from the locked folder or from /proc";
}

TEST(FileSearch, SeveralFoldersInTurnEachOnce) {
    test::ScratchDir dir;
    Touch(fs::path(dir.file("one")) / "cat.txt");
    Touch(fs::path(dir.file("two")) / "sub" / "cat.txt");
    const std::string one = dir.file("one"), two = dir.file("two");
    const Trace trace = Walk(two + ";" + one + "/;" + two + "/sub", "cat.txt");
    EXPECT_EQ(trace.matches(), (std::vector<std::string>{two + "/sub/cat.txt", one + "/cat.txt"}))
        << "a folder inside one searched already is not searched again";

    // The picker's drive list searches the folders in it, joined by ';'.
    struct Case {
        std::string id;
        std::vector<std::string> drives;
        std::string folders;
    } cases[] = {
        {"shell:computer", {"/", "/media/usb/", "/mnt/data"}, "/;/media/usb;/mnt/data"},
        {"/home/user/Documents/", {"/"}, "/home/user/Documents"},
        {"/", {"/"}, "/"},
        {"shell:desktop", {"/"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerFolderString(c.id, c.drives), c.folders) << c.id;
}

}  // namespace
}  // namespace pelora
