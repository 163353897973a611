/*
 * Wraps pread and pwrite in loops that carry on after short transfers until every byte is done.
 * Reading a file whole, writing a little-endian 32-bit link and zero-padding a short header are
 * built on them. OpenDataFile uses the last of these, so every file it returns is at least
 * kThumbHeaderSize bytes long.
 */
#include "browser/ThumbFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "browser/ThumbLayout.h"
#include "image/ByteReader.h"

namespace pelora::thumbfiles {

uint64_t SizeOf(int fd) {
    struct stat info {};
    // A bad descriptor or a failed fstat reads as size 0, so ReadWhole then yields an empty buffer
    // and reports success.
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size < 0) return 0;
    return uint64_t(info.st_size);
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, off_t(offset));
        // A return of 0 means the file ended before count bytes; that and any error, EINTR
        // included, fail the whole read.
        if (got <= 0) return false;
        out += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, in, count, off_t(offset));
        if (put <= 0) return false;
        in += put;
        offset += uint64_t(put);
        count -= size_t(put);
    }
    return true;
}

bool WriteLink(int fd, uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    return WriteAt(fd, at, bytes, 4);
}

bool ReadWhole(int fd, std::vector<uint8_t>& bytes) {
    // Files longer than UINT32_MAX are read only up to that size.
    bytes.resize(size_t(std::min<uint64_t>(SizeOf(fd), UINT32_MAX)));
    return bytes.empty() || ReadAt(fd, 0, bytes.data(), bytes.size());
}

bool CompleteHeader(int fd) {
    const uint64_t size = SizeOf(fd);
    // A 10-byte file gets 22 zero bytes written at offset 10; bytes already there are kept.
    if (size >= kThumbHeaderSize) return true;
    const uint8_t zeros[kThumbHeaderSize] = {};
    return WriteAt(fd, size, zeros, size_t(kThumbHeaderSize - size));
}

int OpenDataFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (!CompleteHeader(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace pelora::thumbfiles
