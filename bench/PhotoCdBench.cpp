// Loading the 192 x 128 picture of a Photo CD pack written by ImageMagick.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"

namespace pelora::bench {
namespace {

void LoadLoop(benchmark::State& state, const std::string& path, int code, double megapixels) {
    if (path.empty()) {
        state.SkipWithError("ImageMagick could not write the file");
        return;
    }
    MegapixelTimer timer(state, megapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        CImgFile file;
        if (file.Load(path.c_str(), code) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.image.bits);
    }
}

void BM_LoadPhotoCd(benchmark::State& state) {
    static const std::string path =
        PhotoWrittenByImageMagick("photo.pcd", "-resize 768x512!", "PCD");
    LoadLoop(state, path, 19, 192 * 128 / 1e6);
}
BENCHMARK(BM_LoadPhotoCd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
