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
    TimeLoads(state, path, megapixels, code);
}

void BM_LoadPhotoCd(benchmark::State& state) {
    static const std::string path =
        PhotoWrittenByImageMagick("photo.pcd", "-resize 768x512!", "PCD");
    LoadLoop(state, path, 19, 192 * 128 / 1e6);
}
BENCHMARK(BM_LoadPhotoCd)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
