// Serialises the thumbnail database between the threads of one process and
// between processes: an in-process mutex, then an advisory flock on a lock
// file beside the database (the kernel drops it when a process dies).
//
// The lock file also holds the repair generation: a count that every repair
// of the database advances, so that an instance can tell that offsets it
// handed out, and the files it holds open, may no longer hold.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace pelora {

class DatabaseLock {
  public:
    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock() { close(); }

    [[nodiscard]] bool open(const std::string& lockFilePath);
    void close();
    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

    void lock();
    void unlock();

    // Only while locked. A lock file without a count reads 0.
    [[nodiscard]] uint64_t generation() const;
    // Only while locked; false when the count could not be written.
    [[nodiscard]] bool advanceGeneration();

  private:
    std::mutex threads_;
    int fd_ = -1;
};

// Holds a DatabaseLock for one scope.
class DatabaseLockGuard {
  public:
    explicit DatabaseLockGuard(DatabaseLock& lock) : lock_(lock) { lock_.lock(); }
    ~DatabaseLockGuard() { lock_.unlock(); }
    DatabaseLockGuard(const DatabaseLockGuard&) = delete;
    DatabaseLockGuard& operator=(const DatabaseLockGuard&) = delete;

  private:
    DatabaseLock& lock_;
};

}  // namespace pelora
