// The browser's namespace: a virtual root "Desktop" holding Home, Documents,
// the Desktop folder and "Computer", the drive list (the root file system and
// the mounted volumes a user works with); below them the file system.
//
// An item identifier is an absolute path as the file system's bytes, or the
// id of a virtual folder ("shell:desktop", "shell:computer"). ListFolder,
// DescribeItem and IsFolder touch the disk and may block on a slow or dead
// mount: call them on a worker thread. The rest is computation, safe on any
// thread, but for the icons, which are for the window thread.
#pragma once

#include <QIcon>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora::shell {

inline constexpr std::string_view kDesktopId = "shell:desktop";
inline constexpr std::string_view kComputerId = "shell:computer";

enum class ItemIcon { Desktop, Computer, Home, Documents, DesktopFolder, Drive, Folder, File };

struct ShellItem {
    std::string id;       // absolute path bytes, or a "shell:" id
    std::string name;     // the path's last component as bytes; empty for virtual items
    QString displayName;  // what the tree, the address box and the list show
    QString typeName;     // "folder", "JPEG image", "System Folder", ...
    ItemIcon icon = ItemIcon::Folder;
    bool isFolder = false;
    bool hasSubfolders = false;  // filled only when the listing was asked to look
    bool isHidden = false;       // a name starting with '.'
    int64_t size = -1;           // bytes of a file; -1 for folders and virtual items
    int64_t modified = 0;        // ms since the epoch; 0 for virtual items
    // Children of the virtual folders keep a fixed order (Home before
    // Documents, the root file system first); 0 for file-system items.
    int rank = 0;
};

enum class ListStatus {
    Listed,
    NotFound,          // the folder is gone
    NotAFolder,        // the id names a file
    PermissionDenied,  // no read permission
    LinkLoop,          // a symbolic link that leads back to itself
    Failed,            // any other error of the file system
    Stopped,           // the stop flag was raised
};

struct ShellListing {
    ListStatus status = ListStatus::Listed;
    std::vector<ShellItem> items;  // sorted by name (virtual folders: by rank)
};

struct ListOptions {
    bool includeFiles = false;     // folders only unless set
    bool checkSubfolders = false;  // fill hasSubfolders (one directory read per folder)
    bool includeHidden = true;
    // A child folder that must be in the result even when the listing misses
    // it: a folder made after an earlier listing, or one reached through a
    // parent that may be entered but not read.
    std::string mustInclude;
};

enum class SortColumn { Name = 0, Size = 1, Type = 2, Modified = 3 };

[[nodiscard]] bool IsVirtual(std::string_view id);

// The folder's items. Blocks on the disk; `stop` ends a long listing early.
[[nodiscard]] ShellListing ListFolder(const std::string& id, const ListOptions& options,
                                      const std::atomic<bool>* stop = nullptr);

// One item as a listing would give it, or nothing when it does not exist.
[[nodiscard]] std::optional<ShellItem> DescribeItem(const std::string& id);
[[nodiscard]] bool IsFolder(const std::string& id);

// A sentence for the status bar or a tooltip; empty for Listed.
[[nodiscard]] QString StatusText(ListStatus status);

// Negative, zero or positive. Children of a virtual folder keep their rank;
// folders come before files; ties fall back to the name, then the id, so
// the order is total.
[[nodiscard]] int CompareItems(SortColumn column, const ShellItem& a, const ShellItem& b);

// The display name of an id without touching the disk.
[[nodiscard]] QString DisplayNameOf(const std::string& id);

// The type name of a file from its name alone (folders: isFolder).
[[nodiscard]] QString TypeNameOf(const std::string& name, bool isFolder);

// The user's standard folders in desktop order (Home, Documents, the Desktop
// folder), whether or not they exist.
struct StandardFolder {
    std::string path;
    ItemIcon icon;
};
[[nodiscard]] std::vector<StandardFolder> StandardFolders();

// Paths as bytes: "/a/b" is under "/a" and under "/"; a path is not under itself.
[[nodiscard]] bool IsUnder(std::string_view path, std::string_view folder);
[[nodiscard]] bool IsSameOrUnder(std::string_view path, std::string_view folder);
[[nodiscard]] std::string JoinPath(std::string_view folder, std::string_view name);
// The containing folder of an absolute path ("/" has none: empty).
[[nodiscard]] std::string ParentPath(std::string_view path);
// Removes ".", "..", doubled and trailing slashes; empty unless absolute.
[[nodiscard]] std::string NormalizePath(std::string_view path);

// Of `candidates`, the index of the folder with the longest path that holds
// `path` (or is it); -1 when none does. Picks the branch a path is shown under.
[[nodiscard]] int DeepestContainer(const std::vector<std::string>& candidates,
                                   const std::string& path);

// What a user typed in the address box, as an id: an absolute path, "~" or
// "~/...", a path relative to `shownFolder`, or the name of a virtual folder
// or standard folder ("Computer", "Home"). Nothing when the text is none of
// these; whether the folder exists is not checked here.
[[nodiscard]] std::optional<std::string> ParseTypedText(const QString& text,
                                                        const std::string& shownFolder);

// For the window thread: the icon of an item kind, and of a file by its name.
[[nodiscard]] QIcon IconOf(ItemIcon icon);
[[nodiscard]] QIcon IconOfItem(const ShellItem& item);

}  // namespace pelora::shell
