#include "browser/DatabaseLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void DatabaseLock::unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    threads_.unlock();
}

}  // namespace pelora
