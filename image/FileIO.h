// A binary file that closes itself, with exact reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pelora {

class File {
  public:
    enum class Mode { Read, Write };

    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    [[nodiscard]] bool open(const char* path, Mode mode);
    [[nodiscard]] bool isOpen() const { return file_ != nullptr; }
    // Closes; false when buffered data could not be written out.
    bool close();

    [[nodiscard]] bool seek(int64_t offset);
    // Length of the file in bytes, or -1; the position is kept.
    [[nodiscard]] int64_t length();
    // True only when all n bytes were read or written.
    [[nodiscard]] bool read(void* buffer, size_t n);
    [[nodiscard]] bool write(const void* buffer, size_t n);

  private:
    std::FILE* file_ = nullptr;
};

// Reads the whole file; 0, or 5 when it cannot be opened or read, 4 when it
// does not fit in memory.
[[nodiscard]] int ReadWholeFile(const char* path, std::vector<uint8_t>& bytes);

}  // namespace pelora

namespace pelora {

// Writes a file so that a failure never costs the user the file that was
// there: the bytes go to a temporary file in the same folder, which replaces
// the target (keeping its permissions) only when commit() succeeds.
class SafeOutputFile {
  public:
    SafeOutputFile() = default;
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;
    ~SafeOutputFile() { discard(); }

    [[nodiscard]] bool open(const char* path);
    [[nodiscard]] bool write(const void* buffer, size_t n);
    // Flushes and moves the new file into place; false if anything failed.
    [[nodiscard]] bool commit();
    void discard();

  private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
};

}  // namespace pelora
