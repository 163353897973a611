#include "platform/FileOperation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "image/FileIO.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MakeFolder(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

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
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string HomeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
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

// The home Trash when the file lives on its file system (a rename then
// moves it), else $topdir/.Trash-$uid on the file's own file system.
bool FindTrash(const std::string& path, dev_t device, TrashPlace& place) {
    std::string home = HomeTrash();
    if (!home.empty() && MakeFolder(home + "/files") && MakeFolder(home + "/info")) {
        struct stat status {};
        if (::stat(home.c_str(), &status) == 0 && status.st_dev == device) {
            place = {home, ""};
            return true;
        }
    }
    std::string top = TopFolderOf(path);
    if (top.empty()) return false;
    std::string trash = top + "/.Trash-" + std::to_string(::getuid());
    ::mkdir(trash.c_str(), 0700);
    if (!MakeFolder(trash + "/files") || !MakeFolder(trash + "/info")) return false;
    place = {trash, top == "/" ? std::string("/") : top + "/"};
    return true;
}

std::string Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

FileOpResult DeleteToTrash(const std::string& given) {
    std::error_code error;
    std::string path = fs::absolute(given, error).lexically_normal().string();
    struct stat status {};
    if (error || ::lstat(path.c_str(), &status) != 0) return FileOpResult::Failed;
    TrashPlace place;
    if (!FindTrash(path, status.st_dev, place)) return FileOpResult::Failed;

    // The info file is created first and exclusively: it reserves the name.
    const std::string name = fs::path(path).filename().string();
    std::string trashName, info;
    int descriptor = -1;
    for (int n = 1; n < 10000 && descriptor < 0; ++n) {
        trashName = n == 1 ? name : name + "." + std::to_string(n);
        info = place.folder + "/info/" + trashName + ".trashinfo";
        descriptor = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor < 0 && errno != EEXIST) return FileOpResult::Failed;
    }
    if (descriptor < 0) return FileOpResult::Failed;
    std::string shown = path;
    if (!place.pathBase.empty() && shown.rfind(place.pathBase, 0) == 0)
        shown = shown.substr(place.pathBase.size());
    const std::string text =
        "[Trash Info]\nPath=" + PercentEncoded(shown) + "\nDeletionDate=" + Now() + "\n";
    bool written = ::write(descriptor, text.data(), text.size()) == ssize_t(text.size());
    written = ::close(descriptor) == 0 && written;
    const std::string target = place.folder + "/files/" + trashName;
    if (!written || ::rename(path.c_str(), target.c_str()) != 0) {
        ::unlink(info.c_str());
        return FileOpResult::Failed;
    }
    return FileOpResult::Done;
}

FileOpResult CopyFileTo(const std::string& from, const std::string& to) {
    if (SameFile(from, to)) return FileOpResult::Failed;
    File source;
    if (!source.open(from.c_str(), File::Mode::Read)) return FileOpResult::Failed;
    const int64_t length = source.length();
    if (length < 0) return FileOpResult::Failed;
    SafeOutputFile target;  // temporary file, renamed over the target on commit
    if (!target.open(to.c_str())) return FileOpResult::Failed;
    std::vector<uint8_t> chunk(size_t(1) << 20);
    for (int64_t left = length; left > 0;) {
        const size_t n = size_t(std::min<int64_t>(left, int64_t(chunk.size())));
        if (!source.read(chunk.data(), n) || !target.write(chunk.data(), n))
            return FileOpResult::Failed;
        left -= int64_t(n);
    }
    return target.commit() ? FileOpResult::Done : FileOpResult::Failed;
}

FileOpResult MoveFileTo(const std::string& from, const std::string& to) {
    if (SameFile(from, to)) return FileOpResult::Failed;
    struct stat status {};
    if (::stat(from.c_str(), &status) != 0) return FileOpResult::Failed;
    // Within one file system a rename moves it whole (replacing the target,
    // which the user agreed to); across file systems: copy, then delete.
    if (::rename(from.c_str(), to.c_str()) == 0) return FileOpResult::Done;
    if (errno != EXDEV) return FileOpResult::Failed;
    if (CopyFileTo(from, to) != FileOpResult::Done) return FileOpResult::Failed;
    return ::unlink(from.c_str()) == 0 ? FileOpResult::Done : FileOpResult::Failed;
}

}  // namespace pelora
