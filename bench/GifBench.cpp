// Decoding an 800 x 600 256-colour GIF (written by ImageMagick from a
// photo-like picture), set beside ImageMagick decoding the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/FileIO.h"
#include "image/GuardedLoad.h"
#include "image/ImgFile.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Gif.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

const std::string& PhotoGif() {
    static const std::string path = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, kWidth, kHeight);
        const std::string bmp = ScratchFolder() + "/photo.bmp";
        const int32_t options[4] = {};
        if (SaveBmp(bmp.c_str(), image, options) != 0) std::abort();
        ReleaseRecord(image);
        std::string gif = ScratchFolder() + "/photo.gif";
        const std::string command = "/usr/bin/convert " + bmp + " -colors 256 " + gif;
        if (std::system(command.c_str()) != 0) std::abort();
        return gif;
    }();
    return path;
}

// The decoder alone, on the bytes already in memory.
void BM_DecodeGifInMemory(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(PhotoGif().c_str(), bytes) != 0) std::abort();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        OwnedRecord image;
        if (GuardedLoad(*image, [&] { return DecodeGif(bytes.data(), bytes.size(), *image); }) !=
            0) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(image->bits);
    }
}
BENCHMARK(BM_DecodeGifInMemory)->Unit(benchmark::kMillisecond);

void BM_LoadGif(benchmark::State& state) {
    const std::string& path = PhotoGif();
    TimeLoads(state, path, kMegapixels);
}
BENCHMARK(BM_LoadGif)->Unit(benchmark::kMillisecond);

// ImageMagick's decode of the same file to raw RGB, start-up of the process included.
void BM_ImageMagickDecodeGif(benchmark::State& state) {
    const std::string command = "/usr/bin/convert " + PhotoGif() + " -depth 8 rgb:/dev/null";
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    }
}
BENCHMARK(BM_ImageMagickDecodeGif)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pelora::bench
