// The browser's file list pane on a folder of 100,000 photos, in thumbnail
// style with a fresh thumbnail database: from showFolder to the first
// painted cells and to the thumbnails of the cells on screen, the resident
// memory then, a jump to the end of the list until its cells are painted
// and have their thumbnails, and the memory a while into the pass. The
// photos are hard links to a few copies of one 640 x 480 JPEG: little disk,
// yet every name is a file of its own to the database.
// Usage: QT_QPA_PLATFORM=offscreen pelora_browser_bench [--files N] [--pass-seconds S]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/BenchFiles.h"
#include "bench/EventLoopWait.h"
#include "browser/FileListCtrl.h"
#include "browser/FileListModel.h"
#include "browser/FileListSettings.h"
#include "browser/RightBaseWnd.h"
#include "browser/ThumbStore.h"
#include "browser/ThumbView.h"
#include "image/codecs/Jpeg.h"
#include "platform/Settings.h"

namespace {

using pelora::bench::WaitUntil;

using namespace pelora;
namespace fs = std::filesystem;

std::string MakeFolder(int files) {
    const fs::path root =
        fs::temp_directory_path() / ("pelora-browser-bench-" + std::to_string(files));
    if (fs::exists(root / "done")) return root.string();
    fs::remove_all(root);
    fs::create_directories(root);
    ImageRecord photo{};
    bench::MakePhotoLikeRecord(photo, 640, 480);
    const fs::path first = root / "photo000000.jpg";
    if (SaveJpeg(first.c_str(), photo, nullptr) != 0) std::abort();
    ReleaseRecord(photo);
    // A file system allows some tens of thousands of links to one file: a
    // fresh copy heads every 50,000.
    fs::path source = first;
    for (int i = 1; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%06d.jpg", i);
        if (i % 50000 == 0) {
            fs::copy_file(first, root / name);
            source = root / name;
        } else {
            fs::create_hard_link(source, root / name);
        }
    }
    std::ofstream(root / "done") << "";
    return root.string();
}

// Resident and peak resident memory in MB, from /proc.
double MemoryMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return 0;
}

// Counts the viewport's paints that had rows to draw.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(const FileListModel& model) : model_(model) {}
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && model_.count() > 0) ++paints;
        return QObject::eventFilter(watched, event);
    }

  private:
    const FileListModel& model_;
};

bool ScreenHasThumbnails(const ThumbView& view, const FileListModel& model) {
    const auto [first, last] = view.visibleRows();
    if (first > last) return false;
    for (int row = first; row <= last; ++row)
        if (model.row(row).kind > 0 && model.row(row).thumb.isNull()) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 100000, passSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) files = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--pass-seconds") == 0 && i + 1 < argc)
            passSeconds = std::atoi(argv[++i]);
    }
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::printf("making %d files...\n", files);
    const std::string folder = MakeFolder(files);
    const std::string scratch = bench::ScratchFolder();
    ThumbStore store;
    if (!store.open(scratch + "/iData")) return 1;
    Settings settings(QString::fromStdString(scratch + "/profile.ini"));
    const double startRss = MemoryMb("VmRSS:");

    CRightBaseWnd pane(store, settings);
    pane.resize(1000, 700);
    pane.show();
    ThumbView& view = *pane.thumbnailView();
    const FileListModel& model = pane.list()->model();
    PaintCounter counter(model);
    view.viewport()->installEventFilter(&counter);
    WaitUntil([&] { return view.isVisible(); });

    QElapsedTimer clock;
    clock.start();
    pane.showFolder(folder);
    WaitUntil([&] { return counter.paints > 0; });
    const double firstCellsMs = clock.nsecsElapsed() / 1e6;
    WaitUntil([&] { return ScreenHasThumbnails(view, model); });
    const double firstThumbsMs = clock.nsecsElapsed() / 1e6;
    const double rss = MemoryMb("VmRSS:");

    clock.restart();
    const int paintsBefore = counter.paints;
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    WaitUntil([&] { return counter.paints > paintsBefore; });
    const double endCellsMs = clock.nsecsElapsed() / 1e6;
    WaitUntil([&] {
        return view.visibleRows().second == model.count() - 1 && ScreenHasThumbnails(view, model);
    });
    const double endThumbsMs = clock.nsecsElapsed() / 1e6;

    std::printf("%d files, %d rows, %d cells on screen\n", files, model.count(),
                view.visibleRows().second - view.visibleRows().first + 1);
    std::printf("showFolder to the first painted cells:   %8.1f ms\n", firstCellsMs);
    std::printf("showFolder to their thumbnails:          %8.1f ms\n", firstThumbsMs);
    std::printf("resident memory then: %.0f MB (%.0f MB before the folder), peak %.0f MB\n", rss,
                startRss, MemoryMb("VmHWM:"));
    std::printf("jump to the end, painted:                %8.1f ms\n", endCellsMs);
    std::printf("jump to the end, thumbnails on screen:   %8.1f ms\n", endThumbsMs);

    // The pass goes on over the rest; the thumbnails held stay within the
    // model's budget however many are made.
    clock.restart();
    WaitUntil([&] { return clock.elapsed() > passSeconds * 1000; });
    int made = 0;
    for (int row = 0; row < model.count(); ++row)
        made += model.row(row).imageWidth > 0;
    std::printf(
        "after %d s of the pass: %d thumbnails made, %.0f MB of them held, resident %.0f MB\n",
        passSeconds, made, model.thumbnailBytes() / 1048576.0, MemoryMb("VmRSS:"));
    return 0;
}
