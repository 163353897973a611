// Playing libwmf's clip-art van and the libUEMF test picture (nearly every
// EMF record type) beside ImageMagick (libwmf) reading the same van. The
// ImageMagick figure includes starting the process and uses its own density.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Metafile.h"

namespace pelora::bench {
namespace {

const std::string kWmf = std::string(PELORA_CORPUS_DIR) + "/libwmf/examples/2doorvan.wmf";
const std::string kEmf = std::string(PELORA_CORPUS_DIR) + "/libuemf/test_libuemf_ref.emf";

void LoadLoop(benchmark::State& state, const std::string& path, int code) {
    RegisterMetafileCodecs();
    CImgFile probe;
    if (probe.Load(path.c_str(), code) != 0) {
        state.SkipWithError("load failed");
        return;
    }
    TimeLoads(state, path, probe.image.header.biWidth * probe.image.header.biHeight / 1e6, code);
}

void BM_LoadWmf(benchmark::State& state) {
    LoadLoop(state, kWmf, 10);
}
void BM_LoadEmf(benchmark::State& state) {
    LoadLoop(state, kEmf, 25);
}
void BM_ImageMagickWmf(benchmark::State& state) {
    RegisterMetafileCodecs();
    CImgFile probe;
    if (probe.Load(kWmf.c_str(), 10) != 0) state.SkipWithError("load failed");
    TimeImageMagickDecode(state, kWmf,
                          probe.image.header.biWidth * probe.image.header.biHeight / 1e6);
}
BENCHMARK(BM_LoadWmf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEmf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickWmf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
