/*
 * Gives the file operation tests small text files, sorted listings of folder trees, a scratch
 * folder on a second file system, a scripted conflict answerer and a scoped limit on file size.
 * WriteText and ReadText handle whole files in binary mode, and NamesBelow walks a tree.
 * OtherFileSystemFolder tries a fixed list of base folders and uses SameFileSystem, which compares
 * the device numbers from stat, to find one on a different device from the temp folder.
 * ScriptedRun hands its answers to RunFileOperation in order and records each question.
 * FileSizeLimit lowers RLIMIT_FSIZE with SIGXFSZ ignored, and its destructor puts both back.
 */
#include "tests/gui/FileOpTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pelora::test {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is checked only after the write, so a failed open and a failed write both end in
    // the same exception naming the path.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives the marker text instead of throwing, so a test can
    // compare it directly with the expected content.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesBelow(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // An error from opening or advancing ends the walk quietly and keeps the names already
    // collected; a folder that doesn't exist gives an empty list.
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        names.push_back(it->path().lexically_relative(folder).string());
    // The walk's order is unspecified, so sorting makes the list comparable; a parent sorts before
    // its children, e.g. "album" before "album/1.jpg".
    std::sort(names.begin(), names.end());
    return names;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // If either stat fails the result is false, so SameFileSystem(x, x) tells whether x exists at
    // all.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

std::string OtherFileSystemFolder() {
    const std::string here = fs::temp_directory_path().string();
    for (const char* base : {"/dev/shm", "/run/shm", "/tmp", "/run"}) {
        // A base is skipped when it doesn't exist, because comparing it with itself fails, or when
        // it shares the temp folder's device.
        if (!SameFileSystem(base, base) || SameFileSystem(base, here)) continue;
        std::string pattern = std::string(base) + "/pelora-ops-XXXXXX";
        // mkdtemp overwrites the trailing XXXXXX in place, so on success pattern holds the path of
        // the new folder.
        if (::mkdtemp(pattern.data()) != nullptr) return pattern;
    }
    return {};
}

FileOpReport ScriptedRun::run(const FileOpRequest& request) {
    FileOpCallbacks callbacks;
    size_t next = 0;
    callbacks.conflict = [&](const std::string& source, const std::string& target) {
        asked.emplace_back(source, target);
        // Each question is logged before it is answered, and once the scripted answers run out a
        // default-constructed answer is returned.
        return next < answers.size() ? answers[next++] : ConflictAnswer{};
    };
    return RunFileOperation(request, callbacks);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit failed");
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process;
    // the old handler is kept for the destructor.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered and the hard limit stays, so the old soft limit can be set
    // again later.
    const rlimit limit{bytes, old_.rlim_max};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    (void)::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
}

}  // namespace pelora::test
