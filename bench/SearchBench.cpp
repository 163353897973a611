// Search files over a tree of 100,000 files in 5,000 folders, warm cache:
// the time to the first result and to the end of the walk, for
//  - find(1) with a pattern that matches the same names, reading its output
//    line by line (stdbuf -oL, so the first line is not held in a buffer);
//  - the engine alone, on the calling thread;
//  - the whole way the browser goes: the walk on the search worker in
//    steps, every batch made into rows of the results list on the window
//    thread (first result = first row in the list).
// Usage: QT_QPA_PLATFORM=offscreen pelora_search_bench [--root DIR] [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EventLoopWait.h"
#include "browser/FileSearch.h"
#include "browser/FileSearcher.h"
#include "browser/SearchListCtrl.h"

namespace {

using pelora::bench::Median;
using pelora::bench::WaitUntil;

using namespace pelora;
namespace fs = std::filesystem;

constexpr int kTopFolders = 50;
constexpr int kSubfolders = 99;  // in each top folder: 50 + 4,950 = 5,000 folders
constexpr int kFilesPerFolder = 20;
constexpr const char* kPattern = "*cat*";
// The same set for find: its -name is case-sensitive, and -iname is slower.
constexpr const char* kFindPattern = "*[cC][aA][tT]*";

// Every twentieth file has "cat" in its name (some "Cat"): 5,000 matches.
void MakeTree(const fs::path& root) {
    if (fs::exists(root / "done")) return;
    fs::remove_all(root);
    int serial = 0;
    auto fill = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (int i = 0; i < kFilesPerFolder; ++i, ++serial) {
            char name[40];
            if (i == 7)
                std::snprintf(name, sizeof name, "%s%06d.jpg", serial % 3 ? "cat" : "Cat", serial);
            else
                std::snprintf(name, sizeof name, "photo%06d.jpg", serial);
            std::ofstream{folder / name};
        }
    };
    for (int top = 0; top < kTopFolders; ++top) {
        const fs::path folder = root / ("top" + std::to_string(top));
        fill(folder);
        for (int sub = 0; sub < kSubfolders; ++sub)
            fill(folder / ("sub" + std::to_string(sub)));
    }
    std::ofstream(root / "done") << "";
}

struct Timing {
    double firstMs = 0;
    double endMs = 0;
    int results = 0;
};

Timing RunFind(const std::string& root) {
    const std::string command =
        "stdbuf -oL find '" + root + "' -name '" + kFindPattern + "' 2>/dev/null";
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) std::abort();
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        if (timing.results++ == 0) timing.firstMs = clock.nsecsElapsed() / 1e6;
    }
    pclose(pipe);
    timing.endMs = clock.nsecsElapsed() / 1e6;
    return timing;
}

FileSearch SearchOf(const std::string& root) {
    FileSearch search;
    search.folders = root;
    search.patterns = kPattern;
    *search.running = true;
    return search;
}

Timing RunEngine(const std::string& root) {
    Timing timing;
    QElapsedTimer clock;
    clock.start();
    SearchSink sink;
    sink.found = [&](FoundEntry) {
        if (timing.results++ == 0) timing.firstMs = clock.nsecsElapsed() / 1e6;
    };
    RunFileSearch(SearchOf(root), sink);
    timing.endMs = clock.nsecsElapsed() / 1e6;
    return timing;
}

Timing RunBrowser(const std::string& root, FileSearcher& searcher, SearchListCtrl& list) {
    Timing timing;
    bool done = false;
    QElapsedTimer clock;
    auto rows = QObject::connect(&list.model(), &QAbstractItemModel::rowsInserted, [&] {
        if (timing.firstMs == 0) timing.firstMs = clock.nsecsElapsed() / 1e6;
    });
    auto found = QObject::connect(
        &searcher, &FileSearcher::progress,
        [&](const std::string&, const std::vector<FoundEntry>& batch) { list.addResults(batch); });
    auto end = QObject::connect(&searcher, &FileSearcher::finished, [&] { done = true; });
    clock.start();
    list.beginResults();
    searcher.start(SearchOf(root));
    WaitUntil([&] { return done; });
    timing.endMs = clock.nsecsElapsed() / 1e6;
    timing.results = list.model().count();
    QObject::disconnect(rows);
    QObject::disconnect(found);
    QObject::disconnect(end);
    return timing;
}

double MedianEnd(const std::vector<Timing>& runs) {
    std::vector<double> end;
    for (const Timing& run : runs)
        end.push_back(run.endMs);
    return Median(end);
}

void Report(const char* what, const std::vector<Timing>& runs) {
    std::vector<double> first, end;
    for (const Timing& run : runs) {
        first.push_back(run.firstMs);
        end.push_back(run.endMs);
    }
    std::printf("%-34s first result %8.2f ms   end %8.1f ms   %d results\n", what, Median(first),
                Median(end), runs.front().results);
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = (fs::temp_directory_path() / "pelora-search-tree").string();
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) root = argv[++i];
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
    }
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("tree at %s (%d folders, %d files)...\n", root.c_str(),
                kTopFolders * (kSubfolders + 1), kTopFolders * (kSubfolders + 1) * kFilesPerFolder);
    MakeTree(root);
    (void)RunFind(root);  // warms the cache

    FileSearcher searcher;
    SearchListCtrl list;
    list.setViewStyle(kStyleDetail);  // detail: the rows are made, no thumbnails asked for
    list.resize(800, 600);
    list.show();
    std::vector<Timing> find, engine, browser;
    for (int run = 0; run < runs; ++run) {
        find.push_back(RunFind(root));
        engine.push_back(RunEngine(root));
        browser.push_back(RunBrowser(root, searcher, list));
    }
    std::printf("median of %d runs, warm cache, pattern %s:\n", runs, kPattern);
    Report("find -name '*[cC][aA][tT]*'", find);
    Report("engine, calling thread", engine);
    Report("worker + results list rows", browser);
    std::printf("to the end: engine %.2fx find, whole way %.2fx find\n",
                MedianEnd(engine) / MedianEnd(find), MedianEnd(browser) / MedianEnd(find));
    return 0;
}
