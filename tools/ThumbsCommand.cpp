/*
 * Runs the thumbs command. Thumbs parses the words, falls back to a default database folder, then
 * either checks the database read-only or fills it. Fill lists the image files of a folder,
 * recognised by extension and sorted, and opens the store. The main thread and jobs-1 workers then
 * take paths from a shared atomic index, each making one thumbnail through the shared store and
 * writing only its own slot of the results. Progress goes to stderr at most every 250 ms; after
 * all workers join, the counts go to stdout and ReportFailures turns the per-path results into the
 * exit status.
 */
#include "tools/ThumbsCommand.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "browser/ThumbMaker.h"
#include "browser/ThumbStore.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#ifdef PELORA_HAVE_METAFILE
#include "image/codecs/Metafile.h"
#endif

namespace pelora::tool {

namespace fs = std::filesystem;

namespace {

// Same status 1 as the tool's other usage errors, kept apart from the codec result codes.
constexpr int kUsageError = 1;

int UsageError(const char* message) {
    std::fprintf(stderr, "pelora-tool: %s\nTry 'pelora-tool --help'.\n", message);
    return kUsageError;
}

// Creates the folder if needed, then asks the system whether this process may write into it; a
// failure to create it counts as not writable.
bool Writable(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return !error && ::access(folder.c_str(), W_OK) == 0;
}

// iData beside the executable, or the per-user data folder when the
// program's folder cannot be written.
std::string DefaultDatabaseFolder() {
    std::error_code error;
    // Reading /proc/self/exe gives the running program's path; if it cannot be read, or the folder
    // beside it is not writable, the per-user folder is used.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path beside = program.parent_path() / "iData";
        if (Writable(beside)) return beside.string();
    }
    fs::path data;
    // XDG_DATA_HOME counts only when it is an absolute path, else HOME/.local/share is used; with
    // neither set, the path below ends up relative to the current folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        data = xdg;
    } else if (const char* home = std::getenv("HOME")) {
        data = fs::path(home) / ".local" / "share";
    }
    return (data / "Pelora" / "Pelora 2.0" / "iData").string();
}

// Takes regular files whose extension names a known format and skips folders it may not read; the
// sort gives the paths, and so the failure lines, a fixed order whatever order the directory lists
// them in.
std::vector<std::string> ImagesIn(const fs::path& folder, bool recursive) {
    std::vector<std::string> paths;
    std::error_code error;
    // One error_code serves both the type test and the iteration; a file whose type cannot be read
    // is not taken.
    auto take = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file(error) &&
            FormatFromPath(entry.path().c_str()) != kFormatUnknown) {
            paths.push_back(entry.path().string());
        }
    };
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        for (fs::recursive_directory_iterator it(folder, options, error), end; it != end;
             it.increment(error)) {
            take(*it);
        }
    } else {
        for (fs::directory_iterator it(folder, options, error), end; it != end;
             it.increment(error)) {
            take(*it);
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Opens the store in Inspect mode, prints the counts and each problem, and exits with kDamaged
// when the report says so; a failed open gives kFileError.
int Check(const std::string& databaseFolder) {
    ThumbStore store;
    // Reports what it finds and mends nothing: the next fill does.
    if (!store.open(databaseFolder, ThumbOpenMode::Inspect)) {
        std::fprintf(stderr, "pelora-tool: %s: cannot open the thumbnail database\n",
                     databaseFolder.c_str());
        return kFileError;
    }
    const ThumbCheckReport report = store.check();
    std::printf("database: %s\nfolders: %llu\nrecords: %llu\nstreams decoded: %llu\n",
                databaseFolder.c_str(), (unsigned long long)report.folders,
                (unsigned long long)report.records, (unsigned long long)report.streamsDecoded);
    for (const std::string& problem : report.problems)
        std::printf("damaged: %s\n", problem.c_str());
    std::printf("%s\n", report.damaged() ? "damaged" : "whole");
    return report.damaged() ? kDamaged : kOk;
}

// Bumped from every worker, so each counter is atomic; each image adds to exactly one of hits,
// made or failed, so those three sum to done.
struct Counts {
    std::atomic<uint64_t> hits{0};
    std::atomic<uint64_t> made{0};
    std::atomic<uint64_t> failed{0};
    std::atomic<uint64_t> done{0};
};

// Not in the database afterwards: the decoder's code, or kNotStored.
constexpr int kNotStored = -1;

// One line per image that is not in the database, in path order; returns the
// exit status: 0, or the code of the first such image (a thumbnail the
// database did not take counts as a file error).
int ReportFailures(const std::vector<std::string>& paths, const std::vector<int>& results) {
    int status = kOk;
    size_t failed = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (results[i] == kOk) continue;
        ++failed;
        if (results[i] == kNotStored) {
            std::fprintf(stderr,
                         "pelora-tool: %s: made, but the thumbnail database did not take it\n",
                         paths[i].c_str());
        } else {
            std::fprintf(stderr, "pelora-tool: %s: %s (result %d)\n", paths[i].c_str(),
                         ResultText(results[i]), results[i]);
        }
        // Only the first failure in path order sets the status: with results {0, 2, -1} both
        // images get a line and the status is 2; with {0, -1, 2} it is kFileError.
        if (status == kOk) status = results[i] == kNotStored ? kFileError : results[i];
    }
    if (failed > 0) {
        std::fprintf(stderr, "pelora-tool: %zu of %zu images are not in the thumbnail database\n",
                     failed, paths.size());
    }
    return status;
}

// Returns kFileError before any work when DIR is not a folder or the store cannot be opened;
// otherwise the status comes from ReportFailures.
int Fill(const std::string& folder, bool recursive, int jobs, const std::string& databaseFolder) {
    std::error_code error;
    // Made absolute and canonical so every listed path is absolute and free of . and .. parts,
    // whatever form DIR was given in.
    const fs::path root = fs::weakly_canonical(fs::absolute(folder), error);
    if (error || !fs::is_directory(root)) {
        std::fprintf(stderr, "pelora-tool: %s: not a folder\n", folder.c_str());
        return kFileError;
    }
    ThumbStore store;
    if (!store.open(databaseFolder)) {
        std::fprintf(stderr, "pelora-tool: %s: cannot open the thumbnail database\n",
                     databaseFolder.c_str());
        return kFileError;
    }
    const std::vector<std::string> paths = ImagesIn(root, recursive);
    const auto start = std::chrono::steady_clock::now();
    Counts counts;
    std::vector<int> results(paths.size(), kOk);  // each written by the one thread that takes it
    // Each post-increment hands out one index, so every path is taken by exactly one thread, and a
    // thread stops at the first index past the end.
    std::atomic<size_t> nextIndex{0};
    std::mutex printing;
    auto lastPrint = start;
    auto work = [&] {
        ThumbPassCursor cursor;
        for (size_t i = nextIndex++; i < paths.size(); i = nextIndex++) {
            uint32_t timeKey = 0;
            Thumbnail thumb;
            const int result = TimeKeyOfFile(paths[i], timeKey)
                                   ? MakeThumbnail(store, paths[i], timeKey, thumb, &cursor)
                                   : kFileError;
            // A successful decode still counts as kNotStored unless the thumbnail was a hit or was
            // stored: result kOk with hit and stored both false gives kNotStored, counted as
            // failed.
            results[i] = result != kOk ? result : thumb.hit || thumb.stored ? kOk : kNotStored;
            if (results[i] != kOk) {
                ++counts.failed;
            } else if (thumb.hit) {
                ++counts.hits;
            } else {
                ++counts.made;
            }
            const uint64_t done = ++counts.done;
            const auto now = std::chrono::steady_clock::now();
            // lastPrint is read and written only under this lock; the 250 ms check keeps the
            // carriage-return progress line from being rewritten for every image.
            std::lock_guard<std::mutex> guard(printing);
            if (now - lastPrint >= std::chrono::milliseconds(250)) {
                lastPrint = now;
                std::fprintf(stderr, "\rthumbs: %llu of %zu", (unsigned long long)done,
                             paths.size());
            }
        }
    };
#ifdef PELORA_HAVE_METAFILE
    const bool metafiles = std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
        const uint16_t code = FormatFromPath(path);
        return code == kFormatWmf || code == kFormatEmf;
    });
    // Done once on the main thread before any worker starts, and only when more than one thread
    // will decode and some path names a metafile.
    if (jobs > 1 && metafiles) PrepareMetafilePlayback();  // on this, the main thread
#endif
    std::vector<std::thread> workers;
    // Starts jobs - 1 extra threads; the main thread runs the same loop next, so jobs threads
    // decode in all.
    for (int j = 1; j < jobs; ++j)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The final line always shows all paths, overwriting the last throttled progress line, and
    // ends it with a newline.
    std::fprintf(stderr, "\rthumbs: %zu of %zu\n", paths.size(), paths.size());
    // The rate prints as 0 when no time has elapsed, which keeps the division from running on
    // zero.
    std::printf("hits: %llu, made: %llu, failed: %llu, time: %.3f s (%.1f per second)\n",
                (unsigned long long)counts.hits, (unsigned long long)counts.made,
                (unsigned long long)counts.failed, seconds,
                seconds > 0 ? double(paths.size()) / seconds : 0.0);
    // stdout is flushed before the failure lines go to stderr, so the summary comes first when
    // both streams share a terminal.
    std::fflush(stdout);
    return ReportFailures(paths, results);
}

}  // namespace

// Parses -r, --check, --jobs N, --db DIR and one DIR in any order, then runs Check or Fill;
// --check rejects DIR and -r.
int Thumbs(const std::vector<std::string_view>& args) {
    std::string folder;
    std::string databaseFolder;
    bool recursive = false;
    bool check = false;
    // hardware_concurrency may report 0, so at least one thread is used.
    int jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-r") {
            recursive = true;
        } else if (args[i] == "--check") {
            check = true;
        } else if (args[i] == "--jobs") {
            if (i + 1 >= args.size()) return UsageError("--jobs needs a number");
            // atoi gives 0 for a non-number, which the range check below rejects, so "--jobs x" is
            // a usage error.
            jobs = std::atoi(std::string(args[++i]).c_str());
            if (jobs < 1 || jobs > 256) return UsageError("--jobs needs a number from 1 to 256");
        } else if (args[i] == "--db") {
            if (i + 1 >= args.size()) return UsageError("--db needs a folder");
            databaseFolder = args[++i];
        } else if (folder.empty() && !args[i].starts_with("-")) {
            folder = args[i];
        } else {
            return UsageError("thumbs takes DIR [-r] [--jobs N] [--db DIR], or --check [--db DIR]");
        }
    }
    // Resolved here for both modes, so finding the default may create the iData folder beside the
    // program even when only checking.
    if (databaseFolder.empty()) databaseFolder = DefaultDatabaseFolder();
    if (check) {
        if (!folder.empty() || recursive) return UsageError("--check takes only --db DIR");
        return Check(databaseFolder);
    }
    if (folder.empty()) return UsageError("thumbs needs a DIR");
    return Fill(folder, recursive, jobs, databaseFolder);
}

}  // namespace pelora::tool
