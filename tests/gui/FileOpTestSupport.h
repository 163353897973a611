// Helpers of the file operation tests: small text files, folder listings,
// and a second file system to move across.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/FileOperation.h"

namespace pelora::test {

void WriteText(const std::string& path, const std::string& text);
// The file's bytes, or "<missing>".
[[nodiscard]] std::string ReadText(const std::string& path);
// Every name below `folder`, relative and sorted ("a", "sub/b").
[[nodiscard]] std::vector<std::string> NamesBelow(const std::string& folder);
// A scratch folder on another file system than the tests' scratch folders
// (a tmpfs such as /dev/shm), or "" when there is none.
[[nodiscard]] std::string OtherFileSystemFolder();
[[nodiscard]] bool SameFileSystem(const std::string& a, const std::string& b);

// Runs one operation with scripted conflict answers; `asked` collects the
// (source, target) pairs in the order asked.
struct ScriptedRun {
    std::vector<ConflictAnswer> answers;
    std::vector<std::pair<std::string, std::string>> asked;
    FileOpReport run(const FileOpRequest& request);
};

// While it lives, this process's writes past `bytes` in one file fail with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace pelora::test
