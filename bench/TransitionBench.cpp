// One transition effect at 1920 x 1080 while the next picture decodes: the
// time from the effect's start to its last copy against its steps x pause.
// Each effect runs on a fresh view: the view shows photo 1, then Next shows
// photo 2 (decoded on demand) with the effect, and the preload of photo 3
// decodes on the decode thread meanwhile. The process runs on one core
// (pass --all-cores to lift that), so the window thread and the decode
// thread share it.
// Usage: pelora_transition_bench [--all-cores] [--effect N]
#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchFiles.h"
#include "bench/EventLoopWait.h"
#include "browser/FolderImageList.h"
#include "image/codecs/Jpeg.h"
#include "viewer/ImageView.h"

namespace {

using namespace pelora;

constexpr int kFiles = 3;

struct ShowInView : FolderImageListener {
    explicit ShowInView(CImageView& view) : view(view) {}
    void currentItemShown(const std::string& path, uint16_t formatCode) override {
        view.showItem(path, formatCode);
    }
    CImageView& view;
};

struct Run {
    int steps = 0;
    double plannedMs = 0, takenMs = 0;
    double longestGapMs = 0;  // between two repaints asked for
    double decodingMs = -1;   // when the decode thread finished photo 3, from the start
};

Run Measure(const std::string& folder, int effect, int zoomMode) {
    FolderImageList list;
    CImageDocument document;
    CImageView view(document, &list);
    ShowInView shower(view);
    list.addListener(&shower);
    view.setZoomMode(zoomMode);
    view.resize(1920, 1080);
    view.show();
    view.setFullScreen(true);
    view.setDisplayMode(DISPLAY_EFFECT);
    view.setTransitionEffect(effect);
    view.setPreloadEnabled(false);  // photo 2 is decoded when it is asked for
    list.buildFromFile(folder + "/photo1.jpg");
    list.select(1);
    bench::WaitUntil([&] { return !view.loading() && view.decoderIdle(); });
    QCoreApplication::processEvents();
    view.setPreloadEnabled(true);  // from photo 2 on: photo 3 decodes during the effect

    const CTransitionPlayer& player = view.transition();
    Run run;
    QElapsedTimer clock;
    double lastChange = 0;
    bool finished = false;
    bool decoding = false;
    // The preload is asked for right after the effect's start.
    auto watchDecoder = [&](double now) {
        if (!view.decoderIdle()) {
            decoding = true;
        } else if (decoding && run.decodingMs < 0) {
            run.decodingMs = now;
        }
    };
    QObject::connect(&player, &CTransitionPlayer::started, [&] {
        clock.start();
        lastChange = 0;
    });
    QObject::connect(&player, &CTransitionPlayer::canvasChanged, [&] {
        double now = double(clock.nsecsElapsed()) / 1e6;
        run.longestGapMs = std::max(run.longestGapMs, now - lastChange);
        lastChange = now;
        watchDecoder(now);
    });
    QObject::connect(&player, &CTransitionPlayer::finished, [&] {
        run.takenMs = double(clock.nsecsElapsed()) / 1e6;
        watchDecoder(run.takenMs);
        finished = true;
    });
    view.next();
    bench::WaitUntil([&] { return finished; });
    run.steps = player.stepCount() - 1;  // the final whole copy has no pause
    for (const TransitionStep& step :
         TransitionSteps(effect, view.zoom().clientWidth(), view.zoom().clientHeight()).steps)
        run.plannedMs += step.pauseMs;
    bench::WaitUntil([&] { return view.decoderIdle(); });
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    bool oneCore = true;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-cores") == 0) oneCore = false;
        if (std::strcmp(argv[i], "--effect") == 0 && i + 1 < argc) only = std::atoi(argv[++i]);
    }
    if (oneCore) bench::PinToOneCore();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string folder = bench::WritePhotoFolder("transition-jpegs", kFiles);
    int outside = 0;
    for (int zoomMode : {ZOOM_BEST_FIT, ZOOM_ACTUAL}) {
        std::printf("\neffects at 1920 x 1080 while a 4000 x 3000 JPEG decodes (%s), %s\n",
                    zoomMode == ZOOM_BEST_FIT ? "best fit: scaled decode" : "actual size",
                    oneCore ? "one core" : "all cores");
        std::printf("%-6s %6s %10s %10s %8s %12s %13s\n", "effect", "steps", "planned", "taken",
                    "off", "longest gap", "decoded at");
        for (int effect = 0; effect < kTransitionEffectCount; ++effect) {
            if (only >= 0 && effect != only) continue;
            Run run = Measure(folder, effect, zoomMode);
            double off = (run.takenMs - run.plannedMs) / run.plannedMs * 100.0;
            if (off > 10.0 || off < -10.0) ++outside;
            std::printf("%-6d %6d %8.0fms %8.1fms %7.1f%% %10.1fms %11.1fms\n", effect, run.steps,
                        run.plannedMs, run.takenMs, off, run.longestGapMs, run.decodingMs);
        }
    }
    std::printf("%d run(s) outside 10 %% of steps x pause\n", outside);
    std::filesystem::remove_all(bench::ScratchFolder());
    return 0;
}
