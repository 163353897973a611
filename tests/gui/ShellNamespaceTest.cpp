// The shell namespace without windows: path rules, typed text, listings of
// real folders with their awkward members, and the per-column order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <fstream>

#include "platform/FilePath.h"
#include "platform/ShellNamespace.h"
#include "tests/gui/FilePermissions.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using shell::ListStatus;

const std::string kLatin1Name = "\xE9t\xE9";  // "été" in Latin-1: not UTF-8

// The home folder as path bytes, in the same form as the ids the namespace returns.
std::string Home() {
    return PathBytes(QDir::homePath());
}

void WriteFile(const std::string& path, size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::vector<std::string> Names(const shell::ShellListing& listing) {
    std::vector<std::string> names;
    for (const shell::ShellItem& item : listing.items)
        names.push_back(item.name);
    return names;
}

// Returns null when no item has that name.
const shell::ShellItem* Find(const shell::ShellListing& listing, const std::string& name) {
    for (const shell::ShellItem& item : listing.items)
        if (item.name == name) return &item;
    return nullptr;
}

TEST(ShellNamespace, PathRules) {
    struct Case {
        const char* path;
        const char* normal;
    } normals[] = {
        {"/", "/"},      {"//a//b/", "/a/b"}, {"/a/./b", "/a/b"}, {"/a/b/../c", "/a/c"},
        {"/../..", "/"}, {"relative", ""},    {"", ""},
    };
    for (const Case& c : normals)
        EXPECT_EQ(shell::NormalizePath(c.path), c.normal) << c.path;

    EXPECT_TRUE(shell::IsUnder("/a/b", "/a"));
    EXPECT_TRUE(shell::IsUnder("/a", "/"));
    EXPECT_FALSE(shell::IsUnder("/ab", "/a")) << "a name that only starts alike";
    EXPECT_FALSE(shell::IsUnder("/a", "/a"));
    EXPECT_TRUE(shell::IsSameOrUnder("/a", "/a"));
    EXPECT_EQ(shell::ParentPath("/a/b"), "/a");
    EXPECT_EQ(shell::ParentPath("/a"), "/");
    // The root has no parent, so "" is returned.
    EXPECT_EQ(shell::ParentPath("/"), "");

    const std::vector<std::string> branches = {"shell:computer", "/", "/home/u",
                                               "/home/u/Documents"};
    // Returns the index of the deepest branch that contains the path: "/home/u/Pictures" lies
    // under "/" and "/home/u", giving 2; "/usr" lies only under "/", giving 1; no match gives -1.
    EXPECT_EQ(shell::DeepestContainer(branches, "/home/u/Documents/x"), 3);
    EXPECT_EQ(shell::DeepestContainer(branches, "/home/u/Pictures"), 2);
    EXPECT_EQ(shell::DeepestContainer(branches, "/usr"), 1);
    EXPECT_EQ(shell::DeepestContainer({"/home/u"}, "/usr"), -1);
}

TEST(ShellNamespace, TypedTextBecomesAnId) {
    const std::string home = Home();
    struct Case {
        QString typed;
        std::string shown;
        std::optional<std::string> id;
    } cases[] = {
        {"/usr/share/", "/", "/usr/share"},
        {"  /usr  ", "/", "/usr"},
        {"~", "/", home},
        {"~/Pictures", "/", home + "/Pictures"},
        {"Computer", "/", "shell:computer"},
        {"desktop", "/usr", "shell:desktop"},
        {"shell:computer", "/", "shell:computer"},
        {"2004", "/media/Photos", "/media/Photos/2004"},
        {"../x", "/a/b", "/a/x"},
        {"file:///tmp/%E9t%E9", "/", "/tmp/" + kLatin1Name},
        {"2004", "shell:computer", std::nullopt},  // no folder to be relative to
        {"", "/", std::nullopt},
        {"   ", "/", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell::ParseTypedText(c.typed, c.shown), c.id) << c.typed.toStdString();
}

// A folder with everything a listing meets: plain and nested folders, files,
// a hidden folder, links to folders, to nowhere and to themselves, and a name
// that is not UTF-8.
struct AwkwardFolder {
    // Builds the folder used by several tests: plain and nested folders, two files, a hidden
    // folder, a link to a folder, a link to "." and two links that do not resolve.
    AwkwardFolder() {
        const fs::path& root = dir.path();
        fs::create_directories(root / "Nested" / "Inner");
        fs::create_directories(root / "img10");
        fs::create_directories(root / "img9");
        fs::create_directories(root / ".hidden");
        fs::create_directories(root / kLatin1Name);
        WriteFile(dir.file("photo.jpg"), 1234);
        WriteFile(dir.file("notes.xyz"), 7);
        fs::create_directory_symlink(root / "Nested", root / "linked");
        fs::create_directory_symlink(".", root / "loop");  // a folder again and again
        // Its target is never created, so this link stays broken.
        fs::create_symlink(root / "gone", root / "dangling");
        fs::create_symlink(root / "self", root / "self");  // never resolves
    }
    [[nodiscard]] std::string path() const { return dir.path().string(); }
    test::ScratchDir dir;
};

TEST(ShellNamespace, ListsFoldersWithTheirExpandButtons) {
    AwkwardFolder folder;
    shell::ListOptions options;
    // With checkSubfolders, each item says whether it has subfolders of its own.
    options.checkSubfolders = true;
    const shell::ShellListing listing = shell::ListFolder(folder.path(), options);
    ASSERT_EQ(listing.status, ListStatus::Listed);
    // Natural order, files and unresolvable links left out.
    const std::vector<std::string> expected = {".hidden", "img9",   "img10",    "linked",
                                               "loop",    "Nested", kLatin1Name};
    // Natural order puts img9 before img10; the two files and the two broken links are absent
    // because only folders are listed.
    EXPECT_EQ(Names(listing), expected);
    EXPECT_TRUE(Find(listing, "Nested")->hasSubfolders);
    EXPECT_TRUE(Find(listing, "linked")->hasSubfolders) << "a link shows its target's folders";
    // loop points back at the root, which has subfolders.
    EXPECT_TRUE(Find(listing, "loop")->hasSubfolders);
    EXPECT_FALSE(Find(listing, "img9")->hasSubfolders);
    const shell::ShellItem* latin1 = Find(listing, kLatin1Name);
    EXPECT_EQ(latin1->id, folder.path() + "/" + kLatin1Name) << "ids keep the bytes";
    EXPECT_EQ(latin1->displayName, QString::fromUtf8("\xEF\xBF\xBDt\xEF\xBF\xBD"));

    // .hidden was listed with the default options, so hidden items are included until this is
    // turned off.
    options.includeHidden = false;
    EXPECT_EQ(Find(shell::ListFolder(folder.path(), options), ".hidden"), nullptr);
}

TEST(ShellNamespace, ListsFilesWithSizeTypeAndTime) {
    AwkwardFolder folder;
    shell::ListOptions options;
    options.includeFiles = true;
    const shell::ShellListing listing = shell::ListFolder(folder.path(), options);
    ASSERT_EQ(listing.status, ListStatus::Listed);
    const shell::ShellItem* photo = Find(listing, "photo.jpg");
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(photo->isFolder);
    EXPECT_EQ(photo->size, 1234);
    EXPECT_EQ(photo->typeName, "JPEG image");
    EXPECT_GT(photo->modified, 0);
    // An extension with no known type gets its upper-case form followed by " File".
    EXPECT_EQ(Find(listing, "notes.xyz")->typeName, "XYZ File");
    // Links that lead nowhere are items of their own, not folders.
    for (const char* link : {"dangling", "self"}) {
        const shell::ShellItem* item = Find(listing, link);
        ASSERT_NE(item, nullptr) << link;
        EXPECT_FALSE(item->isFolder) << link;
    }
    // Folders have no size and report -1.
    EXPECT_EQ(Find(listing, "Nested")->size, -1);
    EXPECT_EQ(listing.items.front().name, ".hidden") << "folders first";
}

TEST(ShellNamespace, FailedListingsSayWhy) {
    AwkwardFolder folder;
    fs::create_directories(folder.dir.path() / "locked" / "inside");
    fs::permissions(folder.dir.path() / "locked", fs::perms::none);
    test::ObeyFilePermissions asAUser;
    struct Case {
        std::string id;
        ListStatus status;
    } cases[] = {
        {folder.path() + "/missing", ListStatus::NotFound},
        {folder.path() + "/photo.jpg", ListStatus::NotAFolder},
        {folder.path() + "/self", ListStatus::LinkLoop},
        {folder.path() + "/locked", ListStatus::PermissionDenied},
        {folder.path() + "/photo.jpg/below", ListStatus::NotFound},
        {"shell:nowhere", ListStatus::NotFound},
    };
    for (const Case& c : cases) {
        const shell::ShellListing listing = shell::ListFolder(c.id, {});
        EXPECT_EQ(listing.status, c.status) << c.id;
        EXPECT_TRUE(listing.items.empty()) << c.id;
        EXPECT_FALSE(shell::StatusText(c.status).isEmpty());
    }
    // Full access is restored so the scratch folder and its contents can be removed afterwards.
    fs::permissions(folder.dir.path() / "locked", fs::perms::owner_all);
}

TEST(ShellNamespace, AFolderMissingFromAListingCanBeAskedFor) {
    AwkwardFolder folder;
    fs::create_directories(folder.dir.path() / "passage" / "room");
    // Execute only: the folder can be entered but not read, so its listing is denied.
    fs::permissions(folder.dir.path() / "passage", fs::perms::owner_exec);  // enter, not read
    test::ObeyFilePermissions asAUser;
    shell::ListOptions options;
    options.mustInclude = folder.path() + "/passage/room";
    const shell::ShellListing listing = shell::ListFolder(folder.path() + "/passage", options);
    EXPECT_EQ(listing.status, ListStatus::PermissionDenied);
    // The item named in mustInclude is still returned even though the listing failed.
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].id, options.mustInclude);
    fs::permissions(folder.dir.path() / "passage", fs::perms::owner_all);
}

TEST(ShellNamespace, VirtualFolders) {
    // Documents is created so the desktop's second item can be checked.
    fs::create_directories(fs::path(Home()) / "Documents");
    const shell::ShellListing desktop = shell::ListFolder("shell:desktop", {});
    ASSERT_EQ(desktop.status, ListStatus::Listed);
    ASSERT_GE(desktop.items.size(), 3u);
    EXPECT_EQ(desktop.items[0].id, Home());
    EXPECT_EQ(desktop.items[0].displayName, "Home");
    EXPECT_EQ(desktop.items[1].id, Home() + "/Documents");
    EXPECT_EQ(desktop.items.back().id, "shell:computer");
    EXPECT_EQ(desktop.items.back().displayName, "Computer");

    const shell::ShellListing computer = shell::ListFolder("shell:computer", {});
    ASSERT_FALSE(computer.items.empty());
    EXPECT_EQ(computer.items[0].id, "/");
    EXPECT_EQ(computer.items[0].displayName, "File System");
    for (const shell::ShellItem& drive : computer.items) {
        EXPECT_TRUE(drive.isFolder);
        EXPECT_EQ(drive.icon, shell::ItemIcon::Drive);
    }
    EXPECT_EQ(shell::DescribeItem("shell:computer")->displayName, "Computer");
    EXPECT_FALSE(shell::DescribeItem("/no/such/folder").has_value());
}

TEST(ShellNamespace, ColumnOrder) {
    auto item = [](const char* name, bool folder, int64_t size, const char* type,
                   int64_t modified) {
        shell::ShellItem made;
        made.id = std::string("/f/") + name;
        made.name = name;
        made.isFolder = folder;
        made.size = size;
        made.typeName = type;
        made.modified = modified;
        return made;
    };
    // The ties in these rows are chosen on purpose: small and sameSize share size, type and time
    // and differ only by name.
    const shell::ShellItem folder = item("zeta", true, -1, "folder", 500);
    const shell::ShellItem big = item("a10.png", false, 9000, "PNG image", 100);
    const shell::ShellItem small = item("a9.jpg", false, 10, "JPEG image", 300);
    const shell::ShellItem sameSize = item("b.jpg", false, 10, "JPEG image", 300);
    using shell::SortColumn;
    struct Case {
        SortColumn column;
        const shell::ShellItem& first;
        const shell::ShellItem& second;
    } ordered[] = {
        {SortColumn::Name, folder, small},  // folders first in every column
        {SortColumn::Size, folder, small},   {SortColumn::Type, folder, small},
        {SortColumn::Modified, folder, big}, {SortColumn::Name, small, big},       // a9 < a10
        {SortColumn::Size, small, big},      {SortColumn::Size, small, sameSize},  // then by name
        {SortColumn::Type, small, big},      {SortColumn::Modified, big, small},
    };
    for (const Case& c : ordered) {
        EXPECT_LT(shell::CompareItems(c.column, c.first, c.second), 0)
            << int(c.column) << ' ' << c.first.name << " before " << c.second.name;
        EXPECT_GT(shell::CompareItems(c.column, c.second, c.first), 0);
    }
    EXPECT_EQ(shell::CompareItems(SortColumn::Type, small, small), 0);
    shell::ShellItem home = item("home", true, -1, "folder", 0);
    home.rank = 1;
    shell::ShellItem computer = item("", true, -1, "System Folder", 0);
    computer.rank = 4;
    // By name the empty "" would come before "home", so rank 1 against rank 4 decides the order
    // ahead of the name.
    EXPECT_LT(shell::CompareItems(SortColumn::Name, home, computer), 0) << "ranks hold";
}

}  // namespace
}  // namespace pelora
