/*
 * Searches folder trees for names matching comma-separated wildcard patterns, case-insensitively,
 * and reports each match with its size and modified time. SearchWalk keeps a stack of frames, one
 * per folder being walked. Each step() action descends into subfolders first, then announces the
 * folder and reports its matches, so a folder's own matches come after those of everything below
 * it. step() can pause after a count or at a deadline and resume later, while RunFileSearch runs
 * it to the end.
 */
#include "browser/FileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QChar>
#include <algorithm>

#include "browser/NaturalOrder.h"
#include "platform/ShellNamespace.h"

namespace pelora {
namespace {

constexpr int kStopCheckEvery = 256;  // directory entries read between looks at the flag

// The kernel's interface file systems: nothing of the user's lies there, and
// some are endless or slow to walk.
bool IsKernelFileSystem(unsigned long type) {
    switch (type) {
        case 0x9fa0:      // proc
        case 0x62656572:  // sysfs
        case 0x1cd1:      // devpts
        case 0x27e0eb:    // cgroup
        case 0x63677270:  // cgroup2
        case 0x64626720:  // debugfs
        case 0x74726163:  // tracefs
        case 0x73636673:  // securityfs
        case 0x6165676c:  // pstore
        case 0xcafe4a11:  // bpf
        case 0x62656570:  // configfs
        case 0x19800202:  // mqueue
        case 0x958458f6:  // hugetlbfs
        case 0x42494e4d:  // binfmt_misc
        case 0x65735543:  // fusectl
        case 0xde5e81e4:  // efivarfs
        case 0xf97cff8c:  // selinuxfs
        case 0x6e736673:  // nsfs
            return true;
        default:
            return false;
    }
}

// Only ASCII letters change; bytes of multibyte characters pass untouched.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
}

// UTF-8 as case-folded code points; a byte that does not start a valid
// sequence becomes a code point no character has (0x110000 + byte).
std::u32string Folded(std::string_view text) {
    // For example, the bytes 0xC3 0xA9 give extra 1 and code (0x03 << 6) | 0x29 = 0xE9, which is
    // then folded, while a lone 0xFF becomes 0x1100FF. On an invalid sequence only the lead byte
    // is consumed, and the bytes after it are read again from scratch.
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t code = lead;
        bool valid = true;
        if (lead >= 0x80) {
            if ((lead >> 5) == 6) {
                extra = 1, code = lead & 0x1F;
            } else if ((lead >> 4) == 14) {
                extra = 2, code = lead & 0x0F;
            } else if ((lead >> 3) == 30) {
                extra = 3, code = lead & 0x07;
            } else {
                valid = false;
            }
            // All continuation bytes must lie inside the text before any is read.
            valid = valid && i + extra < text.size();
            for (size_t k = 1; valid && k <= extra; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            valid = valid && code <= 0x10FFFF;
        }
        if (!valid) {
            out.push_back(char32_t(0x110000 + lead));
            ++i;
            continue;
        }
        out.push_back(QChar::toCaseFolded(code));
        i += extra + 1;
    }
    return out;
}

// '*' and '?' over two sequences of the same kind; the usual greedy walk
// that goes back only to the last star.
template <typename Text>
bool Wildcard(const Text& pattern, const Text& name) {
    // `star` is the last '*' seen, and `resume` is where the name stood when it was tried; each
    // mismatch lets the star absorb one more character. For example, "*.txt" against "a.b.txt"
    // tries the star as empty, "a", "a." and finally "a.b". Stars left over once the name is used
    // up match empty.
    size_t p = 0, n = 0, star = Text::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != Text::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string Trimmed(std::string_view text) {
    // Only spaces and tabs count as blank.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> Split(const std::string& text, char separator, bool trim) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are dropped, so "a, ,b" with trimming gives {"a", "b"}. The <= bound lets the
    // piece after the last separator be read.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        const std::string_view piece = std::string_view(text).substr(start, end - start);
        std::string part = trim ? Trimmed(piece) : std::string(piece);
        if (!part.empty()) parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

int64_t ModifiedMs(const struct stat& info) {
    return int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

}  // namespace

std::string PatternsFromText(const std::string& text) {
    // A single term without a comma or dot becomes a substring match, so "report" turns into
    // "*report*", while "*.txt" is used as written.
    if (text.empty()) return "*";
    if (text.find(',') == std::string::npos && text.find('.') == std::string::npos)
        return '*' + text + '*';
    return text;
}

NamePattern::NamePattern(std::string_view pattern) {
    // The lowered byte form exists only for an all-ASCII pattern; the folded form is always built.
    all_ = pattern == "*.*" || pattern == "*";
    ascii_ = IsAscii(pattern);
    if (ascii_) {
        bytes_.reserve(pattern.size());
        for (char c : pattern)
            bytes_.push_back(LowerAscii(c));
    }
    folded_ = Folded(pattern);
}

bool NamePattern::matches(std::string_view name) const {
    if (all_) return true;
    // Both pattern and name must be ASCII for the byte path; otherwise both are compared as folded
    // code points.
    if (ascii_ && IsAscii(name)) {
        std::string lower;
        lower.reserve(name.size());
        for (char c : name)
            lower.push_back(LowerAscii(c));
        return Wildcard(bytes_, lower);
    }
    return Wildcard(folded_, Folded(name));
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    return Split(patterns, ',', true);
}

std::vector<std::string> SplitFolders(const std::string& folders) {
    return Split(folders, ';', false);  // a name may end in a space
}

// One folder on the way down: what is left of its subfolders, then its matches.
struct SearchWalk::Frame {
    std::string path;
    // The folder's device, compared with each subfolder's to spot file system changes.
    dev_t device = 0;
    std::vector<std::string> subfolders;  // names, in order
    size_t nextSubfolder = 0;
    std::vector<std::string> matches;  // names, pattern by pattern
    size_t nextMatch = 0;
    bool announced = false;
};

SearchWalk::SearchWalk(FileSearch search) : search_(std::move(search)) {
    // Blank patterns and folders are dropped by the split; a folder that normalises to empty is
    // skipped.
    for (const std::string& pattern : SplitPatterns(search_.patterns))
        patterns_.emplace_back(pattern);
    for (const std::string& folder : SplitFolders(search_.folders)) {
        std::string path = shell::NormalizePath(folder);
        if (!path.empty()) roots_.push_back(std::move(path));
    }
}

SearchWalk::~SearchWalk() = default;

bool SearchWalk::keepGoing(const std::atomic<bool>* abort) const {
    return search_.running->load(std::memory_order_relaxed) && !(abort && abort->load());
}

bool SearchWalk::enter(const std::string& path, dev_t parentDevice, bool topLevel,
                       const std::atomic<bool>* abort) {
    // Only below a root; naming /dev itself as a root still searches it.
    if (!topLevel && path == "/dev") return false;  // device nodes, not files
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;  // unreadable, vanished, or not a folder
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        close(fd);
        return false;
    }
    // Only a subfolder on a different device from its parent is tested for a kernel file system.
    if (!topLevel && info.st_dev != parentDevice) {
        struct statfs volume {};
        if (fstatfs(fd, &volume) == 0 &&
            IsKernelFileSystem(static_cast<unsigned long>(volume.f_type))) {
            close(fd);
            return false;
        }
    }
    // Device and inode identify a folder however it was reached, so a linked folder is walked once
    // even across roots.
    if (!visited_.insert({info.st_dev, info.st_ino}).second) {
        close(fd);
        return false;  // reached before: a link loop or a folder searched already
    }
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return false;
    }

    struct Entry {
        std::string name;
        bool isFolder;
    };
    std::vector<Entry> entries;
    int seen = 0;
    while (dirent* entry = readdir(dir)) {
        // Stopping mid-read keeps what was read. The next step() sees the flag and clears the
        // stack.
        if (++seen % kStopCheckEvery == 0 && !keepGoing(abort)) break;
        if (IsDotOrDotDot(entry->d_name)) continue;
        bool isFolder = entry->d_type == DT_DIR;
        // fstatat follows links, so with subfolders on, a link to a folder is descended into.
        if (search_.subfolders && (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)) {
            struct stat target {};
            isFolder =
                fstatat(dirfd(dir), entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        entries.push_back({entry->d_name, isFolder});
    }
    closedir(dir);

    // Natural order sets both the order of subfolder visits and the order of matches within each
    // pattern.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return NaturalCompare(a.name, b.name) < 0; });
    auto frame = std::make_unique<Frame>();
    frame->path = path;
    frame->device = info.st_dev;
    if (search_.subfolders)
        for (const Entry& entry : entries)
            if (entry.isFolder) frame->subfolders.push_back(entry.name);
    // Pattern by pattern; a name that more than one pattern matches comes
    // once, with the first.
    std::vector<char> taken(entries.size(), 0);
    for (const NamePattern& pattern : patterns_) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (taken[i] || !pattern.matches(entries[i].name)) continue;
            taken[i] = 1;
            frame->matches.push_back(std::move(entries[i].name));
        }
    }
    stack_.push_back(std::move(frame));
    return true;
}

bool SearchWalk::step(const SearchSink& sink, int maxFound,
                      std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* abort) {
    int found = 0;
    // Each pass does one thing: open a root, enter a subfolder, announce the folder, report one
    // match, or pop a finished folder.
    while (!finished_) {
        if (!keepGoing(abort)) {
            stopped_ = true;
            finished_ = true;
            stack_.clear();
            break;
        }
        if (stack_.empty()) {
            if (nextRoot_ >= roots_.size()) {
                finished_ = true;
                break;
            }
            // A root that cannot be opened pushes nothing, so the next pass moves on to the
            // following root.
            enter(roots_[nextRoot_++], 0, true, abort);
        } else if (Frame& top = *stack_.back(); top.nextSubfolder < top.subfolders.size()) {
            const std::string& name = top.subfolders[top.nextSubfolder++];
            enter(shell::JoinPath(top.path, name), top.device, false, abort);
        } else if (!top.announced) {
            top.announced = true;
            if (sink.searching) sink.searching(top.path);
        } else if (top.nextMatch < top.matches.size()) {
            FoundEntry entry;
            entry.path = shell::JoinPath(top.path, top.matches[top.nextMatch++]);
            struct stat info {};
            // When stat fails, lstat can still describe a link whose target is gone.
            if (stat(entry.path.c_str(), &info) != 0 && lstat(entry.path.c_str(), &info) != 0)
                continue;  // gone since the folder was read
            entry.isFolder = S_ISDIR(info.st_mode);
            entry.size = entry.isFolder ? -1 : int64_t(info.st_size);
            entry.modified = ModifiedMs(info);
            if (sink.found) sink.found(std::move(entry));
            ++found;
        } else {
            stack_.pop_back();
        }
        // A maxFound of 0 means no count limit. The deadline is checked after each action, so
        // every call makes progress.
        if (maxFound > 0 && found >= maxFound) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return finished_;
}

void RunFileSearch(const FileSearch& search, const SearchSink& sink) {
    SearchWalk walk(search);
    // With no count limit and an endless deadline, step() returns true only once the walk is
    // finished or stopped.
    while (!walk.step(sink, 0, std::chrono::steady_clock::time_point::max())) {
    }
}

}  // namespace pelora
