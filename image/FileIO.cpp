/*
 * Wraps stdio files for exact binary reads and writes, and writes files through a temporary file
 * that replaces the target only on commit. File owns one FILE*, which close() or the destructor
 * closes; ReadWholeFile sizes a vector from File::length and fills it in one read. SafeOutputFile
 * keeps the resolved target path and the temporary path. open creates the temporary beside the
 * target, write appends to it, and commit flushes, syncs and renames it over the target. discard,
 * which the destructor and failed steps also run, closes and deletes the temporary.
 */
#include "image/FileIO.h"

#include <new>

#include "image/ResultCode.h"

namespace pelora {

bool File::open(const char* path, Mode mode) {
    // Reopening closes the previous file first, so one object never holds two handles.
    close();
    file_ = std::fopen(path, mode == Mode::Read ? "rb" : "wb");
    return file_ != nullptr;
}

bool File::close() {
    if (file_ == nullptr) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool File::seek(int64_t offset) {
    return file_ != nullptr && offset >= 0 && fseeko(file_, off_t(offset), SEEK_SET) == 0;
}

int64_t File::length() {
    if (file_ == nullptr) return -1;
    const off_t here = ftello(file_);
    // The length is measured by seeking to the end and then back to the saved position.
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(file_);
    if (fseeko(file_, here, SEEK_SET) != 0) return -1;
    return end;
}

bool File::read(void* buffer, size_t n) {
    return file_ != nullptr && std::fread(buffer, 1, n, file_) == n;
}

bool File::write(const void* buffer, size_t n) {
    return file_ != nullptr && std::fwrite(buffer, 1, n, file_) == n;
}

int ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    File file;
    if (!file.open(path, File::Mode::Read)) return kFileError;
    const int64_t length = file.length();
    if (length < 0) return kFileError;
    try {
        // An empty file gives an empty vector and kOk, since a read of 0 bytes matches its
        // request.
        bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return file.read(bytes.data(), bytes.size()) ? kOk : kFileError;
}

}  // namespace pelora

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace pelora {
namespace {

mode_t CurrentUmask() {
    // umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

bool SafeOutputFile::open(const char* path) {
    discard();
    target_ = path;
    // Write through a symbolic link to the file it names.
    char resolved[PATH_MAX];
    // When the path does not exist yet, realpath fails and the path is kept as given.
    if (realpath(path, resolved) != nullptr) target_ = resolved;

    // A new file gets 0666 minus the umask, an existing regular file passes on its own permission
    // bits, and anything else refuses.
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat existing {};
    if (stat(target_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) return false;
        mode = existing.st_mode & 07777;
    }
    // The temporary sits in the same folder so that the final rename stays on one filesystem;
    // mkstemp replaces the six X's.
    temporary_ = target_ + ".pelora-XXXXXX";
    const int fd = mkstemp(temporary_.data());
    if (fd < 0) {
        temporary_.clear();
        return false;
    }
    // mkstemp creates the file with owner-only permissions, so fchmod applies the chosen mode.
    if (fchmod(fd, mode) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

bool SafeOutputFile::write(const void* buffer, size_t n) {
    return file_ != nullptr && std::fwrite(buffer, 1, n, file_) == n;
}

bool SafeOutputFile::commit() {
    if (file_ == nullptr) return false;
    // fsync before the rename puts the new contents on disk before they replace the old file.
    bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    // fclose still runs when flushing failed, and its result joins the overall outcome.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (ok) ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    // On any failure the temporary is removed and the target is left as it was.
    if (!ok) discard();
    temporary_.clear();
    return ok;
}

void SafeOutputFile::discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace pelora
