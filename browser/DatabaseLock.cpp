/*
 * Opens the lock file once and then serialises on it: lock() takes the in-process mutex first and
 * then the flock, and unlock() releases them in the reverse order. The generation is kept as eight
 * little-endian bytes at offset 0, read and written with pread and pwrite so that no shared file
 * offset moves.
 */
#include "browser/DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "image/ByteReader.h"

namespace pelora {

bool DatabaseLock::open(const std::string& lockFilePath) {
    close();
    fd_ = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

void DatabaseLock::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DatabaseLock::lock() {
    threads_.lock();
    if (fd_ < 0) return;
    // A flock interrupted by a signal is retried until it is held.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void DatabaseLock::unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    threads_.unlock();
}

uint64_t DatabaseLock::generation() const {
    uint8_t bytes[8];
    if (fd_ < 0 || ::pread(fd_, bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return 0;
    return uint64_t{LoadLE32(bytes)} | uint64_t{LoadLE32(bytes + 4)} << 32;
}

bool DatabaseLock::advanceGeneration() {
    const uint64_t next = generation() + 1;
    uint8_t bytes[8];
    StoreLE32(bytes, uint32_t(next));
    StoreLE32(bytes + 4, uint32_t(next >> 32));
    return fd_ >= 0 && ::pwrite(fd_, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes);
}

}  // namespace pelora
