// Thumbnails of photographs as cameras and editors write them, on the sets
// of the benchmark corpus (make_camera_set.sh): 200 camera files with an
// orientation tag and a 160 x 120 EXIF preview, 50 progressive files, and the
// 50 baseline files they were made from. Each set is a cold pass (empty
// database, decoding and database writes included) on one core, set beside
// vipsthumbnail (one thread) and Pillow's draft-mode thumbnail on the same
// files, also on that core. Figures: items_per_second.
//
// PELORA_BENCH_CORPUS names the corpus folder (default /tmp/pelora-bench).
// Run the whole filter in one go, so that every figure sees the same load:
//   QT_QPA_PLATFORM=offscreen build/bench/pelora_bench --benchmark_filter=Camera
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/OneCore.h"
#include "browser/ThumbMaker.h"

namespace pelora::bench {
namespace {

namespace fs = std::filesystem;

enum Set { kCamera = 0, kProgressive = 1, kBaseline = 2 };

// The set's files in name order; empty when the corpus lacks it.
const std::vector<std::string>& SetFiles(int set) {
    static const std::vector<std::vector<std::string>> sets = [] {
        const char* given = std::getenv("PELORA_BENCH_CORPUS");
        const fs::path corpus = given != nullptr ? given : "/tmp/pelora-bench";
        auto list = [&](const char* folder, const char* prefix, size_t most) {
            std::vector<std::string> paths;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(corpus / folder, error)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with(prefix) && entry.path().extension() == ".jpg")
                    paths.push_back(entry.path().string());
            }
            std::sort(paths.begin(), paths.end());
            if (paths.size() > most) paths.resize(most);
            return paths;
        };
        return std::vector<std::vector<std::string>>{
            list("camera", "cam", 200), list("progressive", "prog", 50), list("jpeg", "img", 50)};
    }();
    return sets[size_t(set)];
}

const char* SetName(int set) {
    static const char* const names[] = {"camera", "progressive", "baseline"};
    return names[set];
}

// Pins the benchmark to one core and names its set; the set's files, or null
// (the benchmark skipped) when the corpus lacks it.
const std::vector<std::string>* StartOnSet(benchmark::State& state) {
    PinToOneCore();
    const std::vector<std::string>& files = SetFiles(int(state.range(0)));
    state.SetLabel(SetName(int(state.range(0))));
    if (files.empty()) {
        state.SkipWithError("the set is missing: run make_camera_set.sh");
        return nullptr;
    }
    return &files;
}

void BM_CameraPelora(benchmark::State& state) {
    const std::vector<std::string>* files = StartOnSet(state);
    if (files == nullptr) return;
    const std::string folder = ScratchFolder() + "/camera-db";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        ThumbStore store;
        if (!store.open(folder)) state.SkipWithError("cannot open the database");
        state.ResumeTiming();
        ThumbPassCursor cursor;
        for (const std::string& path : *files) {
            uint32_t key = 0;
            Thumbnail thumb;
            if (!TimeKeyOfFile(path, key) || MakeThumbnail(store, path, key, thumb, &cursor) != 0 ||
                !thumb.stored) {
                state.SkipWithError("a thumbnail was not made and stored");
                break;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * files->size()));
}

void BM_CameraVipsthumbnail(benchmark::State& state) {
    const std::vector<std::string>* files = StartOnSet(state);
    if (files == nullptr) return;
    TimeCommand(state, VipsthumbnailCommand(*files, 1), files->size());
}

void BM_CameraPillow(benchmark::State& state) {
    const std::vector<std::string>* files = StartOnSet(state);
    if (files == nullptr) return;
    TimeCommand(state, PillowThumbnailCommand(*files), files->size());
}

// Interleaved by set, so that each set's three figures are taken close together.
void Sets(benchmark::internal::Benchmark* bench) {
    bench->Arg(kCamera)->Arg(kProgressive)->Arg(kBaseline);
}

BENCHMARK(BM_CameraPelora)
    ->Apply(Sets)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraVipsthumbnail)
    ->Apply(Sets)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPillow)
    ->Apply(Sets)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
