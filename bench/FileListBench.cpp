// The file list on a folder of many files: the worker's share (list, make
// rows, filter, sort), the window thread's share (set the rows into the
// model and paint; a re-sort by another column), and the whole way from
// showFolder to the painted list.
// Usage: pelora_list_bench [--files N] [--runs N]
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/EventLoopWait.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/FileLister.h"

namespace {

using pelora::bench::Median;
using pelora::bench::WaitUntil;

using namespace pelora;
namespace fs = std::filesystem;

// Two files in three are images; sizes vary so that a sort by size has work.
std::string MakeFolder(int files) {
    const fs::path root =
        fs::temp_directory_path() / ("pelora-list-bench-" + std::to_string(files));
    if (fs::exists(root / "done")) return root.string();
    fs::remove_all(root);
    fs::create_directories(root);
    for (int i = 0; i < files; ++i) {
        const char* ext = i % 3 == 0 ? ".txt" : (i % 3 == 1 ? ".jpg" : ".png");
        const fs::path file = root / ("file" + std::to_string(i) + ext);
        std::ofstream{file};
        fs::resize_file(file, uintmax_t((i * 7919) % 100000));
    }
    std::ofstream(root / "done") << "";
    return root.string();
}

}  // namespace

int main(int argc, char** argv) {
    int files = 100000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) files = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
    }
    QApplication application(argc, argv);
    const std::string folder = MakeFolder(files);

    std::vector<double> shellMs, workerMs, setMs, resortMs, wholeListMs, wholeDetailMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        shell::ListOptions options;
        options.includeFiles = true;
        clock.start();
        const size_t listed = shell::ListFolder(folder, options).items.size();
        shellMs.push_back(clock.nsecsElapsed() / 1e6);
        if (listed != size_t(files) + 1) return 1;

        FileListRequest request;
        request.folderId = folder;
        clock.start();
        FileListResult result = RunFileListRequest(request);
        workerMs.push_back(clock.nsecsElapsed() / 1e6);
        if (int(result.rows.size()) != files + 1) {  // and the "done" marker
            std::fprintf(stderr, "listed %zu of %d files\n", result.rows.size(), files + 1);
            return 1;
        }

        // The window thread's share, in the list style.
        FileListCtrl list;
        list.execute(ID_STYLE_LIST);
        list.resize(800, 600);
        list.show();
        clock.start();
        list.model().setSortedRows(std::move(result.rows), 0, true);
        list.selectionModel()->setCurrentIndex(list.model().index(0, 0),
                                               QItemSelectionModel::ClearAndSelect);
        list.currentView()->repaint();
        setMs.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        list.sortBy(kColumnSize, true);
        list.currentView()->repaint();
        resortMs.push_back(clock.nsecsElapsed() / 1e6);

        // The whole way: worker, rows set, first row selected, painted.
        for (int style : {kStyleList, kStyleDetail}) {
            FileListCtrl shown;
            shown.execute(StyleCommand(style));
            shown.resize(800, 600);
            shown.show();
            clock.start();
            shown.showFolder(folder);
            WaitUntil([&] { return !shown.listing(); });
            shown.currentView()->repaint();
            (style == kStyleList ? wholeListMs : wholeDetailMs)
                .push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::printf("%d files, median of %d runs (warm disk cache):\n", files, runs);
    std::printf("  the namespace's listing alone:        %8.1f ms (worker)\n", Median(shellMs));
    std::printf("  list, make rows, filter, sort:        %8.1f ms (worker)\n", Median(workerMs));
    std::printf("  set rows, select row 0, paint:        %8.1f ms (window thread)\n",
                Median(setMs));
    std::printf("  re-sort by size, paint:               %8.1f ms (window thread)\n",
                Median(resortMs));
    std::printf("  showFolder until painted, List:       %8.1f ms (wall)\n", Median(wholeListMs));
    std::printf("  showFolder until painted, Detail:     %8.1f ms (wall)\n", Median(wholeDetailMs));
    return 0;
}
