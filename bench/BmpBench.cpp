// Loading a 24-bit 4000 x 3000 BMP, set beside reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/FileIO.h"
#include "image/ImgFile.h"
#include "image/codecs/Bmp.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

const std::string& Bmp24File() {
    static const std::string path = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, kWidth, kHeight);
        std::string file = ScratchFolder() + "/photo24.bmp";
        const int32_t options[4] = {};
        if (SaveBmp(file.c_str(), image, options) != 0) std::abort();
        ReleaseRecord(image);
        return file;
    }();
    return path;
}

void BM_ReadBmpBytes(benchmark::State& state) {
    const std::string& path = Bmp24File();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(path.c_str(), bytes) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadBmpBytes)->Unit(benchmark::kMillisecond);

void BM_LoadBmp24(benchmark::State& state) {
    const std::string& path = Bmp24File();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        CImgFile file;
        if (file.Load(path.c_str()) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.image.bits);
    }
}
BENCHMARK(BM_LoadBmp24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
