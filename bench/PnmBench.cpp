// Loading a 12-megapixel raw pixmap, set beside ImageMagick decoding it.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Pnm.h"

namespace pelora::bench {
namespace {

// Both benchmarks share one file, written on the first call; SavePnm is given a static four-entry
// options array that is all zeros.
const std::string& PpmFile() {
    static const int32_t raw[4] = {0, 0, 0, 0};
    // The static path keeps the file from being rewritten when the second benchmark runs.
    static const std::string path = WriteTwelveMegapixelFile("photo24.ppm", SavePnm, raw);
    return path;
}

void BM_LoadPpmRaw(benchmark::State& state) {
    TimeLoads(state, PpmFile(), kPhotoMegapixels);
}
void BM_ImageMagickPpmRaw(benchmark::State& state) {
    TimeImageMagickDecode(state, PpmFile(), kPhotoMegapixels);
}
BENCHMARK(BM_LoadPpmRaw)->Unit(benchmark::kMillisecond);
// The ImageMagick figure is held to three iterations, each starting the external program.
BENCHMARK(BM_ImageMagickPpmRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelora::bench
