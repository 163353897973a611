// Time from "Next" to the next picture ready for painting, for a folder of
// 4000 x 3000 baseline JPEGs shown best fit in a 1440 x 1080 view: once with
// every picture decoded on demand, once with the neighbour decoded ahead.
// The process runs on one core (pass --all-cores to lift that). Wall time
// counts what the user waits; CPU time (all threads of the process) is the
// figure that holds on a machine shared with other work.
// Usage: pelora_viewer_bench [--all-cores] [--steps N]
#include <sched.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/EventLoopWait.h"
#include "browser/FolderImageList.h"
#include "image/codecs/Jpeg.h"
#include "viewer/ImageView.h"

namespace {

using namespace pelora;

constexpr int kFiles = 6;

// Sleeps in the event loop (no polling: the window thread shares the core
// with the decode thread); a slow timer guards against a missed wake-up.
void WaitUntil(const std::function<bool()>& done) {
    QTimer guard;
    guard.start(100);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Shows the list's current item, as the viewer frame does.
struct ShowInView : FolderImageListener {
    explicit ShowInView(CImageView& view) : view(view) {}
    void currentItemShown(const std::string& path, uint16_t formatCode) override {
        view.showItem(path, formatCode);
    }
    CImageView& view;
};

struct Figures {
    std::vector<double> nextMs;  // wall time
    std::vector<double> cpuMs;   // CPU time of all threads of the process
};

// One view per pass, so that nothing decoded in an earlier pass is cached.
Figures Measure(const std::string& folder, bool preload, int steps) {
    Figures figures;
    while (int(figures.nextMs.size()) < steps) {
        FolderImageList list;
        CImageDocument document;
        CImageView view(document, &list);
        ShowInView shower(view);
        list.addListener(&shower);
        view.setZoomMode(ZOOM_BEST_FIT);
        view.setPreloadEnabled(preload);
        view.resize(1440, 1080);
        view.show();
        list.buildFromFile(folder + "/photo1.jpg");
        list.select(1);
        WaitUntil([&] { return !view.loading(); });
        for (int i = 2; i <= kFiles && int(figures.nextMs.size()) < steps; ++i) {
            // A user looks at the picture for a moment: the preload gets its chance.
            WaitUntil([&] { return view.decoderIdle(); });
            QCoreApplication::processEvents();  // deliver the last result
            std::string expected = list.pathAt(i);
            QElapsedTimer timer;
            timer.start();
            double cpuStart = ProcessCpuMs();
            view.next();
            WaitUntil([&] { return !view.loading() && view.shown().file == expected; });
            figures.nextMs.push_back(timer.nsecsElapsed() / 1e6);
            figures.cpuMs.push_back(ProcessCpuMs() - cpuStart);
            if (view.displayBitmap().width() != 1439) {
                std::fprintf(stderr, "unexpected display width %d\n", view.displayBitmap().width());
                std::exit(1);
            }
        }
    }
    return figures;
}

void Line(const char* name, const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    std::printf("%-16s %-12s median %7.2f ms  mean %7.2f ms  min %7.2f ms  max %7.2f ms  n=%zu\n",
                name, what, values[values.size() / 2], mean, values.front(), values.back(),
                values.size());
}

void Report(const char* name, const Figures& figures) {
    Line(name, "wall", figures.nextMs);
    Line(name, "CPU", figures.cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
    bool oneCore = true;
    int steps = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-cores") == 0) oneCore = false;
        if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) steps = std::atoi(argv[++i]);
    }
    if (oneCore) bench::PinToOneCore();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string folder = bench::WritePhotoFolder("viewer-jpegs", kFiles);
    std::printf("%d JPEGs of 4000 x 3000 (quality 90), best fit in 1440 x 1080, %s\n", kFiles,
                oneCore ? "one core" : "all cores");
    Report("without preload", Measure(folder, false, steps));
    Report("with preload", Measure(folder, true, steps));
    std::filesystem::remove_all(bench::ScratchFolder());  // its exit handler runs too late
    return 0;
}
