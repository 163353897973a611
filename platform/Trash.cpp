/*
 * Moves a path into a freedesktop-style Trash by rename, so the item never crosses file systems.
 * MoveToTrash makes the path absolute and takes its device from lstat. FindTrash then picks the
 * home Trash if it is on that device, else a .Trash-<uid> folder at the top of the file's own file
 * system. Next it reserves a free name by creating the .trashinfo exclusively, writes Path= and
 * DeletionDate= into it, and renames the item last; any failure after the reservation unlinks the
 * info file again.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/FileTransfer.h"

namespace pelora::fileops {
namespace {

namespace fs = std::filesystem;

// The Trash's Path= value: every byte outside the URL-safe set as %XX, so
// that names in any encoding come back exactly.
std::string PercentEncoded(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            // Each byte becomes two hex digits, high nibble first: byte 0xE9 gives "%E9" and a
            // space (0x20) gives "%20".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string HomeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is absolute; otherwise HOME is used, and with neither the
    // empty result makes FindTrash skip the home Trash.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::string(home) + "/.local/share/Trash" : std::string();
}

// The top folder of the file system that holds `path` (its mount point).
std::string TopFolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return {};
    const dev_t device = status.st_dev;
    // Climbs while the parent is on the same device, so the last folder reached is the mount
    // point; the second test stops at "/", whose parent is itself. With a device mounted at
    // /mnt/usb, "/mnt/usb/a/b.txt" climbs from /mnt/usb/a to /mnt/usb and stops there, because
    // /mnt is on another device.
    while (folder.has_parent_path() && folder != folder.parent_path()) {
        struct stat parent {};
        if (::stat(folder.parent_path().c_str(), &parent) != 0 || parent.st_dev != device) break;
        folder = folder.parent_path();
    }
    return folder.string();
}

struct TrashPlace {
    std::string folder;    // holds files/ and info/
    std::string pathBase;  // what Path= is relative to ("" for absolute paths)
};

int FindTrash(const std::string& path, dev_t device, TrashPlace& place) {
    const std::string home = HomeTrash();
    if (!home.empty() && MakeFolders(home + "/files") == 0 && MakeFolders(home + "/info") == 0) {
        struct stat status {};
        // The home Trash is used only on the item's own device, so the later rename stays within
        // one file system; its folders are created even when the device differs.
        if (::stat(home.c_str(), &status) == 0 && status.st_dev == device) {
            place = {home, ""};
            return 0;
        }
    }
    const std::string top = TopFolderOf(path);
    if (top.empty()) return ENOENT;
    const std::string trash = top + "/.Trash-" + std::to_string(::getuid());
    ::mkdir(trash.c_str(), 0700);
    // The mkdir result is not checked; a failure to create the subfolders is reported here
    // instead.
    if (int error = MakeFolders(trash + "/files")) return error;
    if (int error = MakeFolders(trash + "/info")) return error;
    // The base ends in a slash so that stripping it leaves a relative path: top /mnt/usb and item
    // /mnt/usb/a/b.txt give Path=a/b.txt.
    place = {trash, top == "/" ? std::string("/") : top + "/"};
    return 0;
}

std::string Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Local time to the second, with no time-zone suffix.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

int MoveToTrash(const std::string& given, TrashedItem& trashed) {
    std::error_code error;
    // lexically_normal removes "." and ".." without following symlinks, and lstat then looks at
    // the link itself, so a symlink is trashed as a link.
    const std::string path = fs::absolute(given, error).lexically_normal().string();
    if (error) return error.value();
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno;
    TrashPlace place;
    if (int failed = FindTrash(path, status.st_dev, place)) return failed;

    // The info file is created first and exclusively: it reserves the name.
    const std::string name = NameOf(path);
    std::string trashName, info;
    int descriptor = -1;
    // Tries "b.txt", then "b.txt.2", "b.txt.3" and so on up to 9999. O_EXCL makes a taken name
    // fail with EEXIST, so two trashings never share an info file; any other open error ends the
    // call at once.
    for (int n = 1; n < 10000 && descriptor < 0; ++n) {
        trashName = n == 1 ? name : name + "." + std::to_string(n);
        info = place.folder + "/info/" + trashName + ".trashinfo";
        descriptor = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return errno;
    }
    if (descriptor < 0) return EEXIST;
    std::string shown = path;
    // rfind from position 0 is a prefix test.
    if (!place.pathBase.empty() && shown.rfind(place.pathBase, 0) == 0)
        shown = shown.substr(place.pathBase.size());
    const std::string text =
        "[Trash Info]\nPath=" + PercentEncoded(shown) + "\nDeletionDate=" + Now() + "\n";
    // A short write counts as EIO; an error from close is kept only when the write succeeded.
    int failed = ::write(descriptor, text.data(), text.size()) == ssize_t(text.size()) ? 0 : EIO;
    if (::close(descriptor) != 0 && failed == 0) failed = errno;
    const std::string target = place.folder + "/files/" + trashName;
    if (failed == 0) failed = RenameNoReplace(path, target);
    if (failed != 0) {
        ::unlink(info.c_str());
        return failed;
    }
    // trashed is filled only on success.
    trashed = {target, info};
    return 0;
}

}  // namespace pelora::fileops
