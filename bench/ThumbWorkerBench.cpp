// The browser's thumbnail worker filling a folder of JPEGs into an empty
// database, with one and with two worker threads, beside the same files made
// through MakeThumbnail in a plain loop (what `pelora-tool thumbs --jobs 1`
// does). Figures: items_per_second, and the process CPU per thumbnail.
//
// PELORA_THUMB_BENCH_DIR names the folder (the jpeg/ folder of the shared
// corpus script: 200 JPEGs of 4000 x 3000); without it the benchmarks skip.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "browser/FileListModel.h"
#include "browser/ThumbMaker.h"
#include "browser/ThumbWorker.h"

namespace pelora::bench {
namespace {

namespace fs = std::filesystem;
// This is the cap on the rows taken from the folder.
constexpr size_t kFiles = 200;

// The folder's JPEG rows, in name order; empty without the folder.
std::vector<FileItem> PhotoRows() {
    // An unset variable or a path that is not a folder gives no rows, and both benchmarks then
    // skip. Only items whose id ends in ".jpg" are kept, and listing stops at 200.
    std::vector<FileItem> rows;
    const char* given = std::getenv("PELORA_THUMB_BENCH_DIR");
    if (given == nullptr || !fs::is_directory(given)) return rows;
    shell::ListOptions options;
    options.includeFiles = true;
    for (shell::ShellItem& item : shell::ListFolder(given, options).items) {
        if (fs::path(item.id).extension() != ".jpg") continue;
        rows.push_back(MakeFileItem(std::move(item)));
        if (rows.size() == kFiles) break;
    }
    return rows;
}

// This returns the user plus system CPU time of every thread in the process, in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An empty database for each iteration.
bool OpenFresh(ThumbStore& store) {
    // The previous folder is deleted so that the open starts on an empty database.
    const std::string folder = ScratchFolder() + "/worker-db";
    fs::remove_all(folder);
    return store.open(folder);
}

// With timing paused, this builds a fresh database, the model rows and the worker, and connects
// passFinished to the loop before start(). The loop is entered only while the worker reports busy:
// a quit sent before exec() starts is lost, so waiting on a pass that had already ended would
// never return.
void BM_ThumbWorkerColdPass(benchmark::State& state) {
    const std::vector<FileItem> rows = PhotoRows();
    if (rows.empty()) {
        state.SkipWithError("set PELORA_THUMB_BENCH_DIR to a folder of JPEGs");
        return;
    }
    const int threads = int(state.range(0));
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ThumbStore store;
        if (!OpenFresh(store)) state.SkipWithError("cannot open the database");
        FileListModel model;
        model.setRows(rows);
        ThumbWorker worker(store, model, threads);
        QEventLoop loop;
        QObject::connect(&worker, &ThumbWorker::passFinished, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        const double cpuStart = ProcessCpuSeconds();
        worker.start();
        if (worker.busy()) loop.exec();
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
        // On an empty database every row must be decoded and none can be a hit, and afterwards
        // every model row must hold a non-null thumbnail.
        if (worker.decodes() != int(rows.size()) || worker.hits() != 0)
            state.SkipWithError("not every thumbnail was made");
        for (int row = 0; row < model.count(); ++row)
            if (model.row(row).thumb.isNull()) state.SkipWithError("a row has no thumbnail");
    }
    // cpu_ms_per_thumb divides process CPU by the thumbnails made, e.g. 60 s over 2 iterations ×
    // 200 files gives 150 ms.
    state.SetItemsProcessed(int64_t(state.iterations() * rows.size()));
    state.counters["cpu_ms_per_thumb"] =
        cpuSeconds * 1000 / double(state.iterations() * rows.size());
}
BENCHMARK(BM_ThumbWorkerColdPass)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// These are the same files made on the calling thread alone, with one cursor for the pass and each
// row's timeKey from the listing instead of the file's time. A hit counts as a failure because the
// database is empty.
void BM_MakeThumbnailLoop(benchmark::State& state) {
    const std::vector<FileItem> rows = PhotoRows();
    if (rows.empty()) {
        state.SkipWithError("set PELORA_THUMB_BENCH_DIR to a folder of JPEGs");
        return;
    }
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ThumbStore store;
        if (!OpenFresh(store)) state.SkipWithError("cannot open the database");
        state.ResumeTiming();
        const double cpuStart = ProcessCpuSeconds();
        ThumbPassCursor cursor;
        for (const FileItem& row : rows) {
            Thumbnail thumb;
            if (MakeThumbnail(store, row.item.id, row.timeKey, thumb, &cursor) != 0 || thumb.hit)
                state.SkipWithError("not every thumbnail was made");
        }
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
    }
    state.SetItemsProcessed(int64_t(state.iterations() * rows.size()));
    state.counters["cpu_ms_per_thumb"] =
        cpuSeconds * 1000 / double(state.iterations() * rows.size());
}
BENCHMARK(BM_MakeThumbnailLoop)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench

int main(int argc, char** argv) {
    // The application object exists before any benchmark runs, so the QEventLoop and worker
    // objects have one to run under.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Arguments the library does not recognise end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
