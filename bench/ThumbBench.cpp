// Filling the thumbnail database for 200 12-megapixel baseline JPEGs: a cold
// pass (empty database, decodes and writes included) with one and two jobs,
// set beside vipsthumbnail and Pillow's draft-mode thumbnail on the same
// files; and a warm pass (all hits) set beside reading one PNG per file from
// a freedesktop-style thumbnail cache folder. Figures: items_per_second.
//
// PELORA_THUMB_BENCH_DIR may name a folder of JPEGs to use (for instance the
// jpeg/ folder of the shared corpus script); otherwise 200 files are written
// with our JPEG saver (quality 90, eight different pictures).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFiles.h"
#include "browser/ThumbMaker.h"
#include "image/GuardedLoad.h"
#include "image/codecs/Jpeg.h"
#include "image/codecs/Png.h"

namespace pelora::bench {
namespace {

namespace fs = std::filesystem;
// This is both the cap on a given folder's files and the number of files written when no folder is
// given.
constexpr int kFiles = 200;

const std::vector<std::string>& Photos() {
    // This is built once per process. With PELORA_THUMB_BENCH_DIR set, only entries ending exactly
    // in ".jpg" are taken, sorted by path so that every run visits them in the same order, and cut
    // to the first 200. A folder with fewer holds fewer, and the benchmarks then count that
    // smaller number.
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> list;
        if (const char* given = std::getenv("PELORA_THUMB_BENCH_DIR")) {
            for (const auto& entry : fs::directory_iterator(given)) {
                if (entry.path().extension() == ".jpg") list.push_back(entry.path().string());
            }
            std::sort(list.begin(), list.end());
            if (list.size() > size_t(kFiles)) list.resize(kFiles);
            return list;
        }
        const fs::path folder = fs::path(ScratchFolder()) / "thumb-photos";
        fs::create_directories(folder);
        ImageRecord image{};
        MakePhotoLikeRecord(image, kPhotoWidth, kPhotoHeight);
        // This is the size of the 24-bit picture, row stride times height.
        const size_t bytes = size_t(RowStride(kPhotoWidth, 24)) * kPhotoHeight;
        const int32_t options[4] = {90, 0, 0, 0};
        std::vector<std::string> variants;
        // Before each of the eight saves, 29 is added to byte 0 of every 3-byte group, wrapping at
        // 256. Variant v is therefore shifted by 29 × (v + 1) from the first picture; for example,
        // a byte of 240 becomes 13 in variant 0.
        for (int v = 0; v < 8; ++v) {
            for (size_t i = 0; i < bytes; i += 3)
                image.bits[i] = uint8_t(image.bits[i] + 29);
            variants.push_back((folder / ("variant" + std::to_string(v) + ".jpeg")).string());
            if (SaveJpeg(variants.back().c_str(), image, options) != 0) std::abort();
        }
        ReleaseRecord(image);
        // The 200 files are copies: file i is variant i % 8, so img013.jpg is variant5.jpeg, and
        // each picture appears 25 times under different names. Overwriting lets a rerun reuse the
        // folder.
        for (int i = 0; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "img%03d.jpg", i);
            list.push_back((folder / name).string());
            fs::copy_file(variants[size_t(i % 8)], list.back(),
                          fs::copy_options::overwrite_existing);
        }
        return list;
    }();
    return paths;
}

// These are counters shared by every job of one pass. They are atomic because several threads
// increment them at once.
struct PassCounts {
    std::atomic<int> hits{0};
    std::atomic<int> made{0};
    std::atomic<int> failed{0};
};

// Jobs claim file indexes from one shared atomic counter, each fetch taking the next unclaimed
// index, so each file is handled once whatever the number of jobs. The calling thread is itself
// one job: jobs = 1 starts no thread and jobs = 2 starts one. A file counts as failed if its time
// key cannot be read or MakeThumbnail returns non-zero.
void RunPass(ThumbStore& store, int jobs, PassCounts& counts) {
    const std::vector<std::string>& paths = Photos();
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each job has its own cursor and passes it to every MakeThumbnail call it makes.
        ThumbPassCursor cursor;
        for (size_t i = next++; i < paths.size(); i = next++) {
            uint32_t key = 0;
            Thumbnail thumb;
            if (!TimeKeyOfFile(paths[i], key) ||
                MakeThumbnail(store, paths[i], key, thumb, &cursor) != 0)
                ++counts.failed;
            else if (thumb.hit)
                ++counts.hits;
            else
                ++counts.made;
        }
    };
    std::vector<std::thread> threads;
    for (int j = 1; j < jobs; ++j)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// This returns the user plus system CPU time of the whole process, all threads included, in
// seconds. Seconds and microseconds are summed separately before they are combined.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string DatabaseFolder(const char* name) {
    return ScratchFolder() + "/" + name;
}

void BM_ThumbsColdPass(benchmark::State& state) {
    const int jobs = int(state.range(0));
    const size_t files = Photos().size();
    double cpuSeconds = 0;
    for (auto _ : state) {
        // Deleting and reopening the database happen with timing paused, so only RunPass is timed.
        state.PauseTiming();
        fs::remove_all(DatabaseFolder("cold-db"));
        ThumbStore store;
        if (!store.open(DatabaseFolder("cold-db"))) state.SkipWithError("cannot open the database");
        PassCounts counts;
        state.ResumeTiming();
        const double cpuStart = ProcessCpuSeconds();
        RunPass(store, jobs, counts);
        // Process CPU is taken around the pass alone, so the worker threads' decoding counts as
        // well.
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        // A cold pass must make every file. A hit or a failure means the database was not empty or
        // a decode failed. The count is compared with Photos().size(), which can be under 200.
        if (counts.made != int(files)) state.SkipWithError("not every thumbnail was made");
    }
    // Items are iterations × files, so with UseRealTime the items_per_second figure is thumbnails
    // per wall-clock second.
    state.SetItemsProcessed(int64_t(state.iterations() * files));
    // CPU of all threads per thumbnail: shows whether jobs scale when the
    // machine is shared and wall-clock figures cannot.
    state.counters["cpu_ms_per_thumb"] = cpuSeconds * 1000 / double(state.iterations() * files);
}
BENCHMARK(BM_ThumbsColdPass)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The database is filled once with two jobs before the timing loop and is never cleared, so each
// timed one-job pass should find only hits. The warm-db folder is not removed first, so whatever
// it already holds stays.
void BM_ThumbsWarmPass(benchmark::State& state) {
    const size_t files = Photos().size();
    ThumbStore store;
    if (!store.open(DatabaseFolder("warm-db"))) state.SkipWithError("cannot open the database");
    PassCounts filling;
    RunPass(store, 2, filling);
    for (auto _ : state) {
        PassCounts counts;
        RunPass(store, 1, counts);
        if (counts.hits != int(files)) state.SkipWithError("not every thumbnail was a hit");
    }
    state.SetItemsProcessed(int64_t(state.iterations() * files));
}
BENCHMARK(BM_ThumbsWarmPass)->UseRealTime()->Unit(benchmark::kMillisecond);

// The freedesktop layout: one PNG per file, named by a hash of its URI.
std::string CacheName(const std::string& path) {
    const size_t hash = std::hash<std::string>{}("file://" + path);
    char name[40];
    // %016zx pads to at least 16 hex digits. With a 64-bit size_t the name is 20 characters, which
    // fits in 40.
    std::snprintf(name, sizeof name, "%016zx.png", hash);
    return name;
}

// The untimed fill reuses warm-db and saves each file's thumbnail as a PNG named by CacheName.
// Each timed round then reads every file's time key and decodes its PNG in full, on one thread.
void BM_PngCacheRead(benchmark::State& state) {
    const std::vector<std::string>& paths = Photos();
    const fs::path cache = fs::path(ScratchFolder()) / "thumbnails" / "normal";
    fs::create_directories(cache);
    ThumbStore store;
    if (!store.open(DatabaseFolder("warm-db"))) state.SkipWithError("cannot open the database");
    for (const std::string& path : paths) {
        uint32_t key = 0;
        Thumbnail thumb;
        // Unlike RunPass, this passes no cursor to MakeThumbnail.
        if (!TimeKeyOfFile(path, key) || MakeThumbnail(store, path, key, thumb) != 0 ||
            SavePng((cache / CacheName(path)).c_str(), *thumb.image, nullptr) != 0) {
            state.SkipWithError("cannot fill the PNG cache");
        }
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            uint32_t key = 0;  // a cache checks the file's time as well
            OwnedRecord image;
            const std::string cached = (cache / CacheName(path)).string();
            if (!TimeKeyOfFile(path, key) ||
                GuardedLoad(*image, [&] { return LoadPng(cached.c_str(), *image, 0); }) != 0) {
                state.SkipWithError("cannot read the PNG cache");
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
}
BENCHMARK(BM_PngCacheRead)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Vipsthumbnail(benchmark::State& state) {
    // range 0: threads vips may use (VIPS_CONCURRENCY)
    TimeCommand(state, VipsthumbnailCommand(Photos(), int(state.range(0))), Photos().size());
}
// With UseManualTime, the library reports only the time given through SetIterationTime, so these
// figures are whatever TimeCommand sets rather than the loop's own wall time.
BENCHMARK(BM_Vipsthumbnail)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PillowDraftThumbnail(benchmark::State& state) {
    TimeCommand(state, PillowThumbnailCommand(Photos()), Photos().size());
}
BENCHMARK(BM_PillowDraftThumbnail)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
