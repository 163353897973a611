/*
 * Builds the browser's items. ListFolder sends an id to one of three listers: the virtual Desktop
 * (the standard folders plus Computer), Computer (the root plus user volumes), or a directory read
 * with readdir and fstatat. It then sorts the result with CompareItems. FileSystemItem and
 * VirtualItem fill the ShellItem records that every lister and DescribeItem return. The path
 * helpers work on raw bytes, and NormalizePath turns Qt paths and typed text into absolute ids.
 * Type names come from a suffix cache guarded by a mutex, and icons from a per-MIME cache; the
 * long loops poll the caller's stop flag.
 */
#include "platform/ShellNamespace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "browser/NaturalOrder.h"
#include "platform/FilePath.h"

namespace pelora::shell {
namespace {

// The stop flag is read once per 256 entries rather than on every entry, so a stop can take effect
// up to 255 entries late.
constexpr int kStopCheckEvery = 256;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Maps the errno from stat or opendir to a status. ENOTDIR means a component of the path is a
// file, and it is reported as the folder being gone.
ListStatus StatusOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ListStatus::NotFound;
        case EACCES:
        case EPERM:
            return ListStatus::PermissionDenied;
        case ELOOP:
            return ListStatus::LinkLoop;
        default:
            return ListStatus::Failed;
    }
}

// The nanoseconds are truncated to whole milliseconds: 1 s and 2,500,000 ns give 1002.
int64_t ModifiedMs(const struct stat& info) {
    return int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// "/a/b" gives "b"; "/" and "/a/" both give an empty name.
std::string_view LastComponent(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string HomePath() {
    return NormalizePath(PathBytes(QDir::homePath()));
}

// Whether a folder entry is a folder, following links; `info` gets what stat saw.
bool EntryIsFolder(int dirFd, const dirent& entry, struct stat* info, bool* statted) {
    *statted = false;
    // With no `info` wanted, d_type settles the cases it can without a system call. Links, and
    // DT_UNKNOWN from file systems that do not fill d_type, still need fstatat. When `info` is
    // wanted, the entry is always statted so that its size and time get filled.
    if (entry.d_type == DT_DIR && !info) return true;
    if (entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN && !info)
        return false;
    struct stat local {};
    struct stat* target = info ? info : &local;
    // Flag 0 follows links, so a link to a folder counts as a folder.
    if (fstatat(dirFd, entry.d_name, target, 0) != 0) {
        // A dangling link or a link loop: describe the link itself.
        if (fstatat(dirFd, entry.d_name, target, AT_SYMLINK_NOFOLLOW) != 0) return false;
        *statted = true;
        // The entry is listed as a non-folder. Its size and time come from the link itself,
        // because `statted` is set.
        return false;
    }
    *statted = true;
    return S_ISDIR(target->st_mode);
}

bool IsDotOrDotDot(const char* name) {
    // Only "." and ".." match; ".x" and "..x" do not.
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// True when the folder holds a folder; a folder that cannot be read counts
// as holding some, so that expanding it says why it shows nothing.
bool HasSubfolder(const std::string& path, bool includeHidden, const std::atomic<bool>* stop) {
    // An unreadable folder answers true, while any other open failure (a folder that is gone, for
    // example) answers false. The loop returns at the first folder it meets, so its cost depends
    // on where that folder lies.
    DirHandle dir(opendir(path.c_str()));
    if (!dir) return errno == EACCES || errno == EPERM;
    const int fd = dirfd(dir.get());
    int seen = 0;
    while (dirent* entry = readdir(dir.get())) {
        if (IsDotOrDotDot(entry->d_name)) continue;
        if (!includeHidden && entry->d_name[0] == '.') continue;
        bool statted = false;
        if (EntryIsFolder(fd, *entry, nullptr, &statted)) return true;
        // A stop reports no subfolders.
        if (++seen % kStopCheckEvery == 0 && stop && *stop) return false;
    }
    return false;
}

// hasSubfolders stays false and size stays -1 here; the callers fill them. The display name is
// decoded from the bytes through QFile::decodeName.
ShellItem FileSystemItem(const std::string& path, std::string_view name, bool isFolder) {
    ShellItem item;
    item.id = path;
    item.name = std::string(name);
    item.displayName = QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
    item.isFolder = isFolder;
    item.isHidden = !name.empty() && name[0] == '.';
    item.icon = isFolder ? ItemIcon::Folder : ItemIcon::File;
    item.typeName = TypeNameOf(item.name, isFolder);
    return item;
}

// The name is left empty, so CompareItems orders virtual items by their display name.
ShellItem VirtualItem(std::string_view id, ItemIcon icon, int rank) {
    ShellItem item;
    item.id = std::string(id);
    item.displayName = DisplayNameOf(item.id);
    item.typeName = QStringLiteral("System Folder");
    item.icon = icon;
    item.isFolder = true;
    item.hasSubfolders = true;
    item.rank = rank;
    return item;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The rank counts every standard folder, including skipped ones, so Home, Documents and Desktop
// keep ranks 1, 2 and 3 whichever of them exist. When two locations share a path, only the first
// is shown, with the first one's icon.
ShellListing ListDesktop(const ListOptions& options, const std::atomic<bool>* stop) {
    ShellListing listing;
    std::vector<std::string> seen;
    int rank = 0;
    for (const StandardFolder& folder : StandardFolders()) {
        ++rank;
        if (folder.path.empty() || !IsDirectory(folder.path)) continue;
        if (std::find(seen.begin(), seen.end(), folder.path) != seen.end()) continue;
        seen.push_back(folder.path);
        ShellItem item = FileSystemItem(folder.path, LastComponent(folder.path), true);
        // Without this, Home would show the last component of the home path.
        if (folder.icon == ItemIcon::Home) item.displayName = QStringLiteral("Home");
        item.icon = folder.icon;
        item.rank = rank;
        if (options.checkSubfolders)
            item.hasSubfolders = HasSubfolder(folder.path, options.includeHidden, stop);
        listing.items.push_back(std::move(item));
    }
    // StandardFolders gives three entries, so Computer always gets rank 4 and sorts last.
    listing.items.push_back(VirtualItem(kComputerId, ItemIcon::Computer, ++rank));
    return listing;
}

// The volumes a desktop's file manager shows: the root file system, and
// removable media and mounts under /mnt or the home folder. System mounts
// (/boot, /var, /run, snaps) are reached through the root's folders.
bool IsUserVolume(const QStorageInfo& volume, const std::string& mountPoint,
                  const std::string& home) {
    // A volume that is not ready is left out.
    if (!volume.isValid() || !volume.isReady()) return false;
    const QByteArray type = volume.fileSystemType();
    if (type == "tmpfs" || type == "ramfs" || type == "devtmpfs") return false;
    // IsUnder excludes the folder itself, so a mount at /mnt or at the home folder is not listed,
    // while /mnt/usb is.
    return IsUnder(mountPoint, "/media") || IsUnder(mountPoint, "/run/media") ||
           IsUnder(mountPoint, "/mnt") || IsUnder(mountPoint, home);
}

ShellListing ListComputer(const ListOptions& options, const std::atomic<bool>* stop) {
    ShellListing listing;
    // "/" has an empty last component, so the display name is set from DisplayNameOf ("File
    // System"). Rank 1 keeps the root ahead of every volume.
    ShellItem root = FileSystemItem("/", "", true);
    root.displayName = DisplayNameOf("/");
    root.typeName = QStringLiteral("Volume");
    root.icon = ItemIcon::Drive;
    root.hasSubfolders = true;
    root.rank = 1;
    listing.items.push_back(std::move(root));

    const std::string home = HomePath();
    std::vector<ShellItem> volumes;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const std::string mountPoint = NormalizePath(PathBytes(volume.rootPath()));
        if (mountPoint.empty() || mountPoint == "/") continue;
        if (!IsUserVolume(volume, mountPoint, home) || !IsDirectory(mountPoint)) continue;
        ShellItem item = FileSystemItem(mountPoint, LastComponent(mountPoint), true);
        if (!volume.name().isEmpty()) item.displayName = volume.name();
        item.typeName = QStringLiteral("Volume");
        item.icon = ItemIcon::Drive;
        // Without the check, a volume is assumed to have subfolders, so the tree still offers to
        // expand it.
        item.hasSubfolders =
            !options.checkSubfolders || HasSubfolder(mountPoint, options.includeHidden, stop);
        volumes.push_back(std::move(item));
    }
    // Sorting by path bytes fixes the ranks 2, 3, …; the later sort in ListFolder keeps this order
    // because the ranks differ.
    std::sort(volumes.begin(), volumes.end(),
              [](const ShellItem& a, const ShellItem& b) { return a.id < b.id; });
    int rank = 1;
    for (ShellItem& volume : volumes) {
        volume.rank = ++rank;
        listing.items.push_back(std::move(volume));
    }
    return listing;
}

// Acts only when `folder` is exactly the parent of `mustInclude`. Listing /a with mustInclude
// "/a/b" appends b when the read missed it. This also covers a parent that can be entered but not
// read: opendir fails with EACCES and the listing is empty.
void AddMissingChild(ShellListing& listing, const std::string& folder,
                     const std::string& mustInclude) {
    if (mustInclude.empty() || ParentPath(mustInclude) != folder) return;
    for (const ShellItem& item : listing.items)
        if (item.id == mustInclude) return;
    if (!IsDirectory(mustInclude)) return;
    ShellItem item = FileSystemItem(mustInclude, LastComponent(mustInclude), true);
    // Set to true so the tree offers to expand the folder.
    item.hasSubfolders = true;  // not looked at: expanding it will tell
    listing.items.push_back(std::move(item));
}

ShellListing ListFileSystemFolder(const std::string& path, const ListOptions& options,
                                  const std::atomic<bool>* stop) {
    ShellListing listing;
    struct stat folderInfo {};
    // A failed stat keeps the error status but still reaches AddMissingChild.
    if (stat(path.c_str(), &folderInfo) != 0) {
        listing.status = StatusOfErrno(errno);
    } else if (!S_ISDIR(folderInfo.st_mode)) {
        listing.status = ListStatus::NotAFolder;
        return listing;
    } else if (DirHandle dir{opendir(path.c_str())}; !dir) {
        listing.status = StatusOfErrno(errno);
    } else {
        const int fd = dirfd(dir.get());
        int seen = 0;
        while (dirent* entry = readdir(dir.get())) {
            // Items are cleared on a stop, so a partial listing cannot pass for a complete one.
            if (++seen % kStopCheckEvery == 0 && stop && *stop) {
                listing.status = ListStatus::Stopped;
                listing.items.clear();
                return listing;
            }
            if (IsDotOrDotDot(entry->d_name)) continue;
            if (!options.includeHidden && entry->d_name[0] == '.') continue;
            struct stat info {};
            bool statted = false;
            // Entries are statted only when files are wanted. In a folders-only listing, a DT_DIR
            // entry is never statted and keeps modified at 0.
            const bool isFolder =
                EntryIsFolder(fd, *entry, options.includeFiles ? &info : nullptr, &statted);
            if (!isFolder && !options.includeFiles) continue;
            ShellItem item = FileSystemItem(JoinPath(path, entry->d_name), entry->d_name, isFolder);
            if (statted) {
                item.modified = ModifiedMs(info);
                // Folders keep a size of -1.
                if (!isFolder) item.size = int64_t(info.st_size);
            }
            listing.items.push_back(std::move(item));
        }
        // A second pass after the directory read; each folder costs one more opendir in
        // HasSubfolder.
        if (options.checkSubfolders) {
            for (ShellItem& item : listing.items) {
                if (stop && *stop) {
                    listing.status = ListStatus::Stopped;
                    listing.items.clear();
                    return listing;
                }
                if (item.isFolder)
                    item.hasSubfolders = HasSubfolder(item.id, options.includeHidden, stop);
            }
        }
    }
    AddMissingChild(listing, path, options.mustInclude);
    return listing;
}

}  // namespace

bool IsVirtual(std::string_view id) {
    // substr clamps, so ids shorter than six bytes are safe. Any "shell:" prefix counts as
    // virtual, including ids that ListFolder then rejects.
    return id.substr(0, 6) == "shell:";
}

ShellListing ListFolder(const std::string& id, const ListOptions& options,
                        const std::atomic<bool>* stop) {
    ShellListing listing;
    if (id == kDesktopId) {
        listing = ListDesktop(options, stop);
    } else if (id == kComputerId) {
        listing = ListComputer(options, stop);
    } else if (IsVirtual(id) || id.empty() || id[0] != '/') {
        listing.status = ListStatus::NotFound;
    } else {
        listing = ListFileSystemFolder(id, options, stop);
    }
    // One sort serves every kind of listing: ranks order the virtual children, and rank 0 leaves
    // file-system items to the name order.
    std::sort(listing.items.begin(), listing.items.end(),
              [](const ShellItem& a, const ShellItem& b) {
                  return CompareItems(SortColumn::Name, a, b) < 0;
              });
    return listing;
}

std::optional<ShellItem> DescribeItem(const std::string& id) {
    // Described virtual items get rank 0.
    if (id == kDesktopId) return VirtualItem(kDesktopId, ItemIcon::Desktop, 0);
    if (id == kComputerId) return VirtualItem(kComputerId, ItemIcon::Computer, 0);
    if (id.empty() || id[0] != '/') return std::nullopt;
    struct stat info {};
    if (stat(id.c_str(), &info) != 0) return std::nullopt;
    const bool isFolder = S_ISDIR(info.st_mode);
    ShellItem item = FileSystemItem(id, LastComponent(id), isFolder);
    // Replaces the empty last component of "/" with "File System".
    item.displayName = DisplayNameOf(id);
    item.modified = ModifiedMs(info);
    if (!isFolder) item.size = int64_t(info.st_size);
    if (id == "/") item.icon = ItemIcon::Drive;
    // Later matches override earlier ones, so a standard folder shows its own icon rather than the
    // generic Folder.
    for (const StandardFolder& folder : StandardFolders())
        if (folder.path == id) item.icon = folder.icon;
    return item;
}

bool IsFolder(const std::string& id) {
    if (id == kDesktopId || id == kComputerId) return true;
    return !id.empty() && id[0] == '/' && IsDirectory(id);
}

QString StatusText(ListStatus status) {
    switch (status) {
        case ListStatus::Listed:
            return {};
        case ListStatus::NotFound:
            return QStringLiteral("This folder no longer exists.");
        case ListStatus::NotAFolder:
            return QStringLiteral("This is not a folder.");
        case ListStatus::PermissionDenied:
            return QStringLiteral("You do not have permission to read this folder.");
        case ListStatus::LinkLoop:
            return QStringLiteral("This folder is a symbolic link that leads back to itself.");
        case ListStatus::Failed:
            return QStringLiteral("This folder cannot be read.");
        case ListStatus::Stopped:
            return QStringLiteral("Listing was stopped.");
    }
    return {};
}

int CompareItems(SortColumn column, const ShellItem& a, const ShellItem& b) {
    // All file-system items have rank 0, so this step only orders the children of the virtual
    // folders and the volumes.
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    if (a.isFolder != b.isFolder) return a.isFolder ? -1 : 1;
    int order = 0;
    switch (column) {
        case SortColumn::Name:
            break;
        case SortColumn::Size:
            if (a.size != b.size) order = a.size < b.size ? -1 : 1;
            break;
        case SortColumn::Type:
            // QString::compare can return any magnitude; it is reduced to -1 or 1 below.
            order = a.typeName.compare(b.typeName, Qt::CaseInsensitive);
            break;
        case SortColumn::Modified:
            if (a.modified != b.modified) order = a.modified < b.modified ? -1 : 1;
            break;
    }
    if (order != 0) return order < 0 ? -1 : 1;
    // Virtual items have no name, so their display name is compared as UTF-8 instead.
    const std::string nameA = a.name.empty() ? a.displayName.toStdString() : a.name;
    const std::string nameB = b.name.empty() ? b.displayName.toStdString() : b.name;
    order = NaturalCompare(nameA, nameB);
    // Names that NaturalCompare ranks equal are split by the id bytes, so distinct ids never
    // compare equal.
    if (order == 0) order = a.id.compare(b.id);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

QString DisplayNameOf(const std::string& id) {
    if (id == kDesktopId) return QStringLiteral("Desktop");
    if (id == kComputerId) return QStringLiteral("Computer");
    // "/" has an empty last component, so it gets a fixed name.
    if (id == "/") return QStringLiteral("File System");
    const std::string_view name = LastComponent(id);
    return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
}

namespace {

// What a file name's suffixes say of a file: its MIME type and the type name
// shown for it.
struct SuffixType {
    QMimeType mime;
    QString typeName;
};

SuffixType LookUpType(const std::string& name) {
    const QMimeDatabase database;  // thread-safe; the data behind it is shared
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(name));
    SuffixType result{database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension),
                      QStringLiteral("File")};
    // A dot at index 0 (".bashrc") or a dot at the end gives plain "File". An unknown suffix gives
    // the suffix in upper case, so "scan.xyzq" becomes "XYZQ File". isDefault marks the database's
    // fallback type.
    const qsizetype dot = fileName.lastIndexOf('.');
    if (!result.mime.isDefault() && !result.mime.comment().isEmpty())
        result.typeName = result.mime.comment();
    else if (dot > 0 && dot + 1 < fileName.size())
        result.typeName = fileName.mid(dot + 1).toUpper() + QStringLiteral(" File");
    return result;
}

// The type follows from the name's suffixes, so a folder of 100,000 photos
// asks the MIME database once, not once per file. A name without a dot may
// match a whole-name pattern ("Makefile") and is not cached.
SuffixType TypeOfName(const std::string& name) {
    // The search starts at index 1, so the leading dot of a hidden name is not a suffix:
    // ".config.json" keys ".json". "a.b.jpg" keys ".b.jpg", so the whole chain of suffixes is the
    // key.
    const size_t firstDot = name.find('.', 1);
    const std::string suffixes =
        firstDot == std::string::npos ? std::string() : name.substr(firstDot);
    static std::mutex cacheLock;
    // Allocated once and never freed, so the map is not destroyed at exit.
    static std::unordered_map<std::string, SuffixType>& cache =
        *new std::unordered_map<std::string, SuffixType>;
    if (!suffixes.empty()) {
        std::lock_guard<std::mutex> hold(cacheLock);
        auto found = cache.find(suffixes);
        if (found != cache.end()) return found->second;
    }
    SuffixType type = LookUpType(name);
    // Suffix chains longer than 32 bytes are not cached, and the cache stops growing at 4096
    // entries. Two threads that miss on the same key may both look it up; emplace keeps the first
    // result.
    if (!suffixes.empty() && suffixes.size() <= 32) {
        std::lock_guard<std::mutex> hold(cacheLock);
        if (cache.size() < 4096) cache.emplace(suffixes, type);
    }
    return type;
}

}  // namespace

QString TypeNameOf(const std::string& name, bool isFolder) {
    // Computed once, on the first call. "folder" is used when the MIME database gives no comment.
    static const QString folderType = [] {
        QString comment = QMimeDatabase().mimeTypeForName("inode/directory").comment();
        return comment.isEmpty() ? QStringLiteral("folder") : comment;
    }();
    return isFolder ? folderType : TypeOfName(name).typeName;
}

std::vector<StandardFolder> StandardFolders() {
    auto location = [](QStandardPaths::StandardLocation which) {
        return NormalizePath(PathBytes(QStandardPaths::writableLocation(which)));
    };
    // An unset location normalizes to an empty path, which ListDesktop skips.
    return {{HomePath(), ItemIcon::Home},
            {location(QStandardPaths::DocumentsLocation), ItemIcon::Documents},
            {location(QStandardPaths::DesktopLocation), ItemIcon::DesktopFolder}};
}

bool IsUnder(std::string_view path, std::string_view folder) {
    // "/a/b" is under "/a" and "/ab" is not, because the byte after the prefix must be '/'. With
    // folder "/", any longer absolute path is under it.
    if (folder.empty() || path.size() <= folder.size()) return false;
    if (path.substr(0, folder.size()) != folder) return false;
    return folder == "/" || path[folder.size()] == '/';
}

bool IsSameOrUnder(std::string_view path, std::string_view folder) {
    // An empty folder matches nothing.
    return (!folder.empty() && path == folder) || IsUnder(path, folder);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    // ("/", "a") and ("", "a") give "/a"; ("/x", "a") gives "/x/a".
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

std::string ParentPath(std::string_view path) {
    // "/a/b" gives "/a", "/a" gives "/", and "/a/" gives "/a". A relative path or "/" gives an
    // empty result.
    if (path.size() < 2 || path[0] != '/') return {};
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string NormalizePath(std::string_view path) {
    if (path.empty() || path[0] != '/') return {};
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Using `<=` lets the text after the last slash be processed. "//a/./b/../c/" gives "/a/c",
    // and ".." at the root is dropped: "/../x" gives "/x". ".." is resolved as text, without
    // following links.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normal;
    for (std::string_view part : parts) {
        normal += '/';
        normal += part;
    }
    return normal.empty() ? std::string("/") : normal;
}

int DeepestContainer(const std::vector<std::string>& candidates, const std::string& path) {
    int best = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& folder = candidates[i];
        if (IsVirtual(folder) || !IsSameOrUnder(path, folder)) continue;
        // The longest matching path wins. The strict `>` keeps the earlier index when two lengths
        // tie.
        if (best < 0 || folder.size() > candidates[size_t(best)].size()) best = int(i);
    }
    return best;
}

std::optional<std::string> ParseTypedText(const QString& typed, const std::string& shownFolder) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Accepts the raw id, or the English name in any case.
    if (text == QLatin1String(kDesktopId.data(), qsizetype(kDesktopId.size())) ||
        text.compare(QStringLiteral("Desktop"), Qt::CaseInsensitive) == 0)
        return std::string(kDesktopId);
    if (text == QLatin1String(kComputerId.data(), qsizetype(kComputerId.size())) ||
        text.compare(QStringLiteral("Computer"), Qt::CaseInsensitive) == 0)
        return std::string(kComputerId);
    if (text.compare(QStringLiteral("Home"), Qt::CaseInsensitive) == 0 || text == "~")
        return HomePath();
    std::string bytes;
    if (text.startsWith(QStringLiteral("file:///"))) {
        // Percent escapes give the bytes back, even those that are not UTF-8.
        bytes = QByteArray::fromPercentEncoding(text.mid(7).toUtf8()).toStdString();
    } else if (text.startsWith(QStringLiteral("~/"))) {
        // "~/docs" becomes the home path joined with "docs"; "~user" is not expanded and counts as
        // relative.
        bytes = JoinPath(HomePath(), PathBytes(text.mid(2)));
    } else {
        bytes = PathBytes(text);
    }
    if (!bytes.empty() && bytes[0] != '/') {
        // Relative text has no base under a virtual folder, so typing "Pictures" while Computer is
        // shown gives nothing.
        if (shownFolder.empty() || IsVirtual(shownFolder)) return std::nullopt;
        bytes = JoinPath(shownFolder, bytes);
    }
    std::string normal = NormalizePath(bytes);
    if (normal.empty()) return std::nullopt;
    return normal;
}

QIcon IconOf(ItemIcon icon) {
    // Never destroyed: icons must not outlive the application object.
    static QFileIconProvider& provider = *new QFileIconProvider;
    switch (icon) {
        case ItemIcon::Desktop:
            return provider.icon(QFileIconProvider::Desktop);
        case ItemIcon::Computer:
            return provider.icon(QFileIconProvider::Computer);
        case ItemIcon::Home:
            // The theme icon is used when the theme has one; otherwise the provider's generic
            // icon.
            return QIcon::fromTheme("user-home", provider.icon(QFileIconProvider::Folder));
        case ItemIcon::Documents:
            return QIcon::fromTheme("folder-documents", provider.icon(QFileIconProvider::Folder));
        case ItemIcon::DesktopFolder:
            return QIcon::fromTheme("user-desktop", provider.icon(QFileIconProvider::Desktop));
        case ItemIcon::Drive:
            return provider.icon(QFileIconProvider::Drive);
        case ItemIcon::Folder:
            return provider.icon(QFileIconProvider::Folder);
        case ItemIcon::File:
            return provider.icon(QFileIconProvider::File);
    }
    return {};
}

QIcon IconOfItem(const ShellItem& item) {
    if (item.icon != ItemIcon::File) return IconOf(item.icon);
    // Keyed by MIME type name, so every file of one type shares one theme lookup. The fallback
    // chain is the specific icon, then the generic icon, then the plain File icon.
    static QHash<QString, QIcon>& byType = *new QHash<QString, QIcon>;
    const QMimeType type = TypeOfName(item.name).mime;
    auto found = byType.find(type.name());
    if (found != byType.end()) return *found;
    QIcon icon = QIcon::fromTheme(type.iconName(),
                                  QIcon::fromTheme(type.genericIconName(), IconOf(ItemIcon::File)));
    byType.insert(type.name(), icon);
    return icon;
}

}  // namespace pelora::shell
