// Saving and loading a 24-bit 4000 x 3000 RLA picture.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Rla.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Made on first use and kept for the whole run; both the RLA file below and the save loop read
// this record.
const ImageRecord& Photo() {
    static ImageRecord image = [] {
        ImageRecord record{};
        MakePhotoLikeRecord(record, kWidth, kHeight);
        return record;
    }();
    return image;
}

// Writes the RLA file once, on the first call, and aborts on failure; the load benchmark then
// reads this file in every iteration.
const std::string& RlaFile() {
    static const std::string path = [] {
        std::string file = ScratchFolder() + "/photo.rla";
        const int32_t options[4] = {};
        if (SaveRla(file.c_str(), Photo(), options) != 0) std::abort();
        return file;
    }();
    return path;
}

// Saves go to saved.rla rather than photo.rla, so the timed saves never overwrite the file the
// load benchmark reads.
void BM_SaveRla24(benchmark::State& state) {
    const std::string path = ScratchFolder() + "/saved.rla";
    const int32_t options[4] = {};
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        if (SaveRla(path.c_str(), Photo(), options) != 0) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveRla24)->Unit(benchmark::kMillisecond);

void BM_LoadRla24(benchmark::State& state) {
    const std::string& path = RlaFile();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        // Declared after lap, so this object is made fresh and destroyed before lap at the end of
        // each iteration.
        CImgFile file;
        // Called with the path alone and no format code.
        if (file.Load(path.c_str()) != 0) state.SkipWithError("load failed");
        // Marks the loaded pixel pointer as used so the compiler cannot drop the load.
        benchmark::DoNotOptimize(file.image.bits);
    }
}
BENCHMARK(BM_LoadRla24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
