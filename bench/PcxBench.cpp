// Loading a 12-megapixel 24-bit PCX, set beside ImageMagick decoding it.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Pcx.h"

namespace pelora::bench {
namespace {

// The static path is set on the first call only, so the PCX file is written once and both
// benchmarks below read the same bytes; SavePcx gets no options array.
const std::string& PcxFile() {
    static const std::string path = WriteTwelveMegapixelFile("photo24.pcx", SavePcx, nullptr);
    return path;
}

void BM_LoadPcx24(benchmark::State& state) {
    TimeLoads(state, PcxFile(), kPhotoMegapixels);
}
void BM_ImageMagickPcx24(benchmark::State& state) {
    TimeImageMagickDecode(state, PcxFile(), kPhotoMegapixels);
}
BENCHMARK(BM_LoadPcx24)->Unit(benchmark::kMillisecond);
// The ImageMagick figure is held to three iterations, each a full run of the external program.
BENCHMARK(BM_ImageMagickPcx24)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelora::bench
