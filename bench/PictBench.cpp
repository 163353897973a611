// Loading a 4000 x 3000 direct-colour PICT written by ImageMagick.
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"

namespace pelora::bench {
namespace {

// An empty path means the file could not be written, so the benchmark is marked as skipped with an
// error and returns before any timing starts.
void LoadLoop(benchmark::State& state, const std::string& path, int code, double megapixels) {
    if (path.empty()) {
        state.SkipWithError("ImageMagick could not write the file");
        return;
    }
    TimeLoads(state, path, megapixels, code);
}

void BM_LoadPict32(benchmark::State& state) {
    // The static makes ImageMagick write the file once, on the first run, and later runs reuse
    // that path.
    static const std::string path = PhotoWrittenByImageMagick("photo.pict", "", "PICT");
    LoadLoop(state, path, 18, 4000 * 3000 / 1e6);
}
BENCHMARK(BM_LoadPict32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
