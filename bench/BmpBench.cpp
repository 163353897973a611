// Loading a 24-bit 4000 x 3000 BMP, set beside reading the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/FileIO.h"
#include "image/ImgFile.h"
#include "image/codecs/Bmp.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// 12 megapixels, the divisor that turns lap times into ms_per_MP.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

const std::string& Bmp24File() {
    // Written once, for whichever benchmark asks first, then reused by both. The options are all
    // zero.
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

// Times only the open, the length query and one read of every byte, per megapixel, with no
// decoding.
void BM_ReadBmpBytes(benchmark::State& state) {
    const std::string& path = Bmp24File();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        File file;
        if (!file.open(path.c_str(), File::Mode::Read)) state.SkipWithError("open failed");
        const int64_t length = file.length();
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(length)]);  // not zeroed
        if (!file.read(bytes.get(), size_t(length))) state.SkipWithError("read failed");
        // Keeps the buffer from being treated as unused, so the read is not removed.
        benchmark::DoNotOptimize(bytes.get());
    }
}
BENCHMARK(BM_ReadBmpBytes)->Unit(benchmark::kMillisecond);

void BM_LoadBmp24(benchmark::State& state) {
    const std::string& path = Bmp24File();
    // The default arguments pass no other format code and no decode option.
    TimeLoads(state, path, kMegapixels);
}
BENCHMARK(BM_LoadBmp24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
