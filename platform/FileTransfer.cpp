/*
 * Implements the file primitives with POSIX calls, each returning 0 or an errno. CopyTree drives
 * the recursive CopyInto, which dispatches on the lstat type. Regular files go through CopyFile: 1
 * MiB chunks into an mkostemp temporary in the target folder, fsync, then Publish by rename. Links
 * go through CopyLink. Folders are made, filled by recursion, synced and given their mode and
 * times. A false reply from the step callback unwinds the whole recursion with ECANCELED.
 */
#include "platform/FileTransfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

namespace pelora::fileops {
namespace {

// Falls back to EIO so a failing call that left errno at 0 still reports failure, since 0 means
// success to every caller.
int Errno() {
    return errno != 0 ? errno : EIO;
}

// A name of the target folder nobody uses, created empty by mkstemp.
int MakeTemporary(const std::string& to, std::string& temporary) {
    // The temporary sits beside the target so Publish's rename stays on one file system; mkostemp
    // rewrites the six X in place, hence the writable buffer.
    temporary = FolderOf(to) + "/.pelora-copy-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) temporary.clear();
    return fd;
}

// Puts the finished temporary file in place, or removes it.
int Publish(const std::string& temporary, const std::string& to, bool replace) {
    // With replace, rename swaps the finished file over an existing target in one step; without,
    // EEXIST comes back if the target exists. Either way a failed publish removes the temporary.
    const int error = replace ? (::rename(temporary.c_str(), to.c_str()) == 0 ? 0 : Errno())
                              : RenameNoReplace(temporary, to);
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

int WriteAll(int fd, const char* data, size_t n) {
    // write may take fewer bytes than asked; the loop advances past what was written and retries
    // on EINTR until all n are out.
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        data += written;
        n -= size_t(written);
    }
    return 0;
}

int CopyBytes(int in, int out, const CopyStep& step) {
    std::vector<char> chunk(size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return Errno();
        }
        if (got == 0) return 0;
        if (int error = WriteAll(out, chunk.data(), size_t(got))) return error;
        // step receives the bytes of this chunk, not a running total; cancelling after the write
        // leaves removal of the temporary to CopyFile.
        if (step && !step(got)) return ECANCELED;
    }
}

int CopyFile(const std::string& from, const struct stat& status, const std::string& to,
             bool replace, const CopyStep& step) {
    // O_NOFOLLOW makes open fail rather than read through a link found at this name since
    // CopyInto's lstat.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return Errno();
    std::string temporary;
    const int out = MakeTemporary(to, temporary);
    if (out < 0) {
        const int error = Errno();
        ::close(in);
        return error;
    }
    int error = CopyBytes(in, out, step);
    ::close(in);
    // Mode and times go only on a complete copy and their failures are ignored, but fsync's is
    // not: the data must be on disk before the name is published.
    if (error == 0) {
        // Permissions and times are kept where the file system allows them.
        (void)::fchmod(out, status.st_mode & 07777);
        const timespec times[2] = {status.st_atim, status.st_mtim};
        (void)::futimens(out, times);
        if (::fsync(out) != 0) error = Errno();
    }
    // close can report a deferred write error, so it counts unless an earlier error is already
    // kept.
    if (::close(out) != 0 && error == 0) error = Errno();
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    return Publish(temporary, to, replace);
}

int CopyLink(const std::string& from, const std::string& to, bool replace) {
    std::vector<char> text(4096);
    const ssize_t length = ::readlink(from.c_str(), text.data(), text.size());
    if (length < 0) return Errno();
    // readlink does not terminate the text, and a reply filling the whole buffer may be cut short,
    // hence ENAMETOOLONG.
    if (size_t(length) >= text.size()) return ENAMETOOLONG;
    std::string temporary;
    // mkostemp only reserves a free name; the empty file is dropped so symlink can create the link
    // there, published like a file.
    const int fd = MakeTemporary(to, temporary);
    if (fd < 0) return Errno();
    ::close(fd);
    ::unlink(temporary.c_str());  // only its name was wanted
    if (::symlink(std::string(text.data(), size_t(length)).c_str(), temporary.c_str()) != 0)
        return Errno();
    return Publish(temporary, to, replace);
}

int CopyInto(const std::string& from, const std::string& to, bool replace, const CopyStep& step,
             CopyFailure& failure) {
    // Set on entry to every item, so when an error returns it names the most recently entered
    // item.
    failure = {from, FolderOf(to)};
    struct stat status {};
    if (::lstat(from.c_str(), &status) != 0) return Errno();
    // lstat means a link is copied as a link and never descended; devices, sockets and pipes give
    // ENOTSUP.
    if (S_ISREG(status.st_mode)) return CopyFile(from, status, to, replace, step);
    if (S_ISLNK(status.st_mode)) return CopyLink(from, to, replace);
    if (!S_ISDIR(status.st_mode)) return ENOTSUP;
    // step(0) lets a cancel stop between folders even when they hold no regular files.
    if (step && !step(0)) return ECANCELED;
    std::vector<std::string> names;
    if (int error = ListFolder(from, names)) return error;
    // mkdir fails with EEXIST, so a folder never merges into an existing one; 0700 keeps it
    // writable while filled, and children never replace.
    if (::mkdir(to.c_str(), 0700) != 0) return Errno();
    for (const std::string& name : names)
        if (int error = CopyInto(from + "/" + name, to + "/" + name, false, step, failure))
            return error;
    // The names published into it go to disk before its mode may forbid reading it.
    if (int error = SyncFolder(to)) return error;
    (void)::chmod(to.c_str(), status.st_mode & 07777);
    // Times are set after the children because creating entries changes the folder's modification
    // time.
    const timespec times[2] = {status.st_atim, status.st_mtim};
    (void)::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return 0;
}

}  // namespace

std::string SystemError(int code) {
    return std::generic_category().message(code);
}

// NameOf("a/b.jpg") is "b.jpg"; a path ending in '/' gives "".
std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b" gives "a", "/b" gives "/", "b" gives "."; nothing is normalized, so "a/b/" gives "a/b".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Device and inode match for two names of one file, such as hard links; neither side follows
// links.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsWithin(const std::string& path, const std::string& folder) {
    // The '/' check keeps "/photos2" out of "/photos"; only bytes are compared, so "." or ".."
    // parts are not resolved.
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

int ListFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return Errno();
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell them apart.
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return error;
}

int64_t SizeOfTree(const std::string& path) {
    struct stat status {};
    // Unreadable entries count 0, and links count nothing since lstat does not follow them.
    if (::lstat(path.c_str(), &status) != 0) return 0;
    if (S_ISREG(status.st_mode)) return status.st_size;
    if (!S_ISDIR(status.st_mode)) return 0;
    std::vector<std::string> names;
    (void)ListFolder(path, names);
    int64_t total = 0;
    for (const std::string& name : names)
        total += SizeOfTree(path + "/" + name);
    return total;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only EINVAL or ENOSYS, a kernel or file system without the flag, falls through to the
    // fallbacks.
    if (errno != EINVAL && errno != ENOSYS) return Errno();
    // File systems without the flag: a hard link cannot replace either.
    if (!IsFolder(from)) {
        // link fails with EEXIST when `to` exists, keeping the no-replace rule; EPERM or ENOTSUP
        // mean no hard links here.
        if (::link(from.c_str(), to.c_str()) != 0) {
            if (errno != EPERM && errno != ENOTSUP) return Errno();
        } else {
            ::unlink(from.c_str());
            return 0;
        }
    }
    // Folders and file systems without hard links end here.
    if (Exists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : Errno();
}

int CopyTree(const std::string& from, const std::string& to, bool replaceFile, const CopyStep& step,
             CopyFailure& failure) {
    // Only a target absent beforehand is removed on failure, so a file being replaced survives a
    // failed copy.
    const bool existed = Exists(to);
    const int error = CopyInto(from, to, replaceFile, step, failure);
    if (error != 0 && !existed) (void)RemoveTree(to);  // a half-made folder
    return error;
}

int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno();
    const int error = ::fsync(fd) == 0 ? 0 : Errno();
    ::close(fd);
    return error;
}

int RemoveTree(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return Errno();
    if (!S_ISDIR(status.st_mode)) return ::unlink(path.c_str()) == 0 ? 0 : Errno();
    std::vector<std::string> names;
    // Keeps removing after an error; first holds the earliest error, so a later ENOTEMPTY from
    // rmdir does not mask a child's error.
    int first = ListFolder(path, names);
    for (const std::string& name : names) {
        const int error = RemoveTree(path + "/" + name);
        if (first == 0) first = error;
    }
    if (::rmdir(path.c_str()) != 0 && first == 0) first = Errno();
    return first;
}

int MakeFolders(const std::string& path) {
    // Recursion stops where FolderOf returns the path itself ("/") or at an existing folder such
    // as "."; EEXIST is accepted when another creator wins, and a non-folder there gives ENOTDIR.
    if (IsFolder(path)) return 0;
    const std::string parent = FolderOf(path);
    if (parent != path)
        if (int error = MakeFolders(parent)) return error;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return Errno();
    return IsFolder(path) ? 0 : ENOTDIR;
}

}  // namespace pelora::fileops
