// The search engine: walks folders depth first (a folder's subfolders before
// its own matches) for entries whose names match one or more wildcard
// patterns. Plain C++ without windows: the form runs it on a worker in
// steps, tests call it as a function.
//
// Names match as file managers match them: '*' any run, '?' one character,
// without regard to case (Unicode case folding; bytes that are not UTF-8
// match only themselves or a wildcard). "*.*" matches every name.
//
// Every folder is entered once per search, by its (device, inode): links
// that lead back up, or to a folder already searched, are not followed
// again. Folders that cannot be read, or vanish, are passed over. Kernel
// interface file systems (/proc, /sys, cgroups, ...) and /dev are not
// entered when met below a searched folder: Linux has no "system" attribute
// and these are its equivalent.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace pelora {

// What a search found: enough to make a list row on the window thread.
struct FoundEntry {
    std::string path;  // absolute, as the file system's bytes
    bool isFolder = false;
    int64_t size = -1;     // bytes of a file; -1 for a folder
    int64_t modified = 0;  // ms since the epoch; 0 when unknown
};

struct FileSearch {
    // True while the search may continue; clearing it stops the walk at the
    // next entry. Copies share it.
    std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
    std::string folders;           // one or more paths separated by ';'
    std::string patterns = "*.*";  // one or more patterns separated by ','
    bool subfolders = true;
};

// The text of the pattern box as the patterns searched for: empty becomes
// "*", a text with neither ',' nor '.' becomes "*text*", any other is kept.
[[nodiscard]] std::string PatternsFromText(const std::string& text);

// One pattern, ready for matching many names.
class NamePattern {
  public:
    explicit NamePattern(std::string_view pattern);
    [[nodiscard]] bool matches(std::string_view name) const;

  private:
    bool all_ = false;
    bool ascii_ = true;
    std::string bytes_;      // lower-cased, when the pattern is ASCII
    std::u32string folded_;  // case-folded code points
};

// The patterns of a ','-separated list, spaces around each trimmed, empty
// ones left out.
[[nodiscard]] std::vector<std::string> SplitPatterns(const std::string& patterns);
// The folders of a ';'-separated list as they stand, empty ones left out.
[[nodiscard]] std::vector<std::string> SplitFolders(const std::string& folders);

// What the walk tells as it goes.
struct SearchSink {
    std::function<void(const std::string& folder)> searching;  // before a folder's matches
    std::function<void(FoundEntry entry)> found;
};

// A walk that can be run a piece at a time: each step goes on from where
// the last one ended.
class SearchWalk {
  public:
    explicit SearchWalk(FileSearch search);
    ~SearchWalk();
    SearchWalk(const SearchWalk&) = delete;
    SearchWalk& operator=(const SearchWalk&) = delete;

    // Walks until `maxFound` entries were found in this step, the deadline
    // passed, the walk ended, or `running` (or `abort`) was cleared. True
    // when the walk is over.
    bool step(const SearchSink& sink, int maxFound, std::chrono::steady_clock::time_point deadline,
              const std::atomic<bool>* abort = nullptr);
    [[nodiscard]] bool finished() const { return finished_; }
    // The walk ended because `running` was cleared.
    [[nodiscard]] bool stopped() const { return stopped_; }

  private:
    struct Frame;
    struct Visited {
        size_t operator()(const std::pair<dev_t, ino_t>& key) const {
            return std::hash<uint64_t>()(uint64_t(key.first) * 0x9E3779B97F4A7C15ull ^
                                         uint64_t(key.second));
        }
    };

    [[nodiscard]] bool keepGoing(const std::atomic<bool>* abort) const;
    // Opens and reads a folder; false when it is not to be searched.
    bool enter(const std::string& path, dev_t parentDevice, bool topLevel,
               const std::atomic<bool>* abort);

    FileSearch search_;
    std::vector<NamePattern> patterns_;
    std::vector<std::string> roots_;
    size_t nextRoot_ = 0;
    std::vector<std::unique_ptr<Frame>> stack_;
    std::unordered_set<std::pair<dev_t, ino_t>, Visited> visited_;
    bool finished_ = false;
    bool stopped_ = false;
};

// The whole walk at once, on the calling thread.
void RunFileSearch(const FileSearch& search, const SearchSink& sink);

}  // namespace pelora
