// Loading a 4000 x 3000 24-bit PNG, as the saver writes it (Adam7) and as
// ImageMagick writes it (not interlaced), set beside pngtopnm and ImageMagick
// decoding the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Png.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// 4000 * 3000 / 1e6 = 12.0, the figure every benchmark in this file is timed against.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Writes the picture once with SavePng and no options; the static keeps the path for later calls,
// and a failed save aborts the whole run rather than timing a missing file.
const std::string& InterlacedPng() {
    static const std::string path = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, kWidth, kHeight);
        std::string file = ScratchFolder() + "/photo-adam7.png";
        if (SavePng(file.c_str(), image, nullptr) != 0) std::abort();
        // Only the file is needed from here on, so the record is released right after saving.
        ReleaseRecord(image);
        return file;
    }();
    return path;
}

// Built by converting the interlaced file, so the first call here also writes that one; both files
// then hold the same pixels and differ only in interlacing.
const std::string& PlainPng() {
    static const std::string path = [] {
        std::string file = ScratchFolder() + "/photo-plain.png";
        const std::string command = "convert " + InterlacedPng() + " -interlace none " + file;
        if (std::system(command.c_str()) != 0) std::abort();
        return file;
    }();
    return path;
}

// Any nonzero argument selects the interlaced file; the registered arguments are 0 and 1.
const std::string& FileFor(int interlaced) {
    return interlaced != 0 ? InterlacedPng() : PlainPng();
}

void BM_LoadPng(benchmark::State& state) {
    const std::string& path = FileFor(int(state.range(0)));
    TimeLoads(state, path, kMegapixels);
}
BENCHMARK(BM_LoadPng)->ArgName("adam7")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Times one shell command per iteration, so process start-up is part of every figure; a nonzero
// exit status marks the benchmark as skipped with an error.
void RunCommand(benchmark::State& state, const std::string& command) {
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        if (std::system(command.c_str()) != 0) state.SkipWithError("command failed");
    }
}

void BM_Pngtopnm(benchmark::State& state) {
    // Both output streams of pngtopnm go to /dev/null, so nothing reaches the terminal during
    // timing.
    RunCommand(state, "pngtopnm " + FileFor(int(state.range(0))) + " > /dev/null 2>&1");
}
BENCHMARK(BM_Pngtopnm)->ArgName("adam7")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ImageMagickPng(benchmark::State& state) {
    RunCommand(state, "convert " + FileFor(int(state.range(0))) + " ppm:/dev/null");
}
BENCHMARK(BM_ImageMagickPng)->ArgName("adam7")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
