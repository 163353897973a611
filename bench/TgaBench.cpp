// Loading a 12-megapixel TGA, raw and run-length encoded, set beside
// ImageMagick decoding the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Tga.h"

namespace pelora::bench {
namespace {

// The raw file is written once, on the first call, and every later call returns the same path.
const std::string& RawFile() {
    static const std::string path = WriteTwelveMegapixelFile("photo24.tga", SaveTga, nullptr);
    return path;
}

// Our saver writes raw files only; ImageMagick makes the run-length one.
const std::string& RunLengthFile() {
    // This is built once, by running ImageMagick's convert on the raw file, so RawFile() is
    // written first. A non-zero exit aborts the whole process rather than leaving a missing file
    // to be timed.
    static const std::string path = [] {
        const std::string file = ScratchFolder() + "/photo24rle.tga";
        if (std::system(("convert '" + RawFile() + "' -compress RLE '" + file + "'").c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

void Load(benchmark::State& state, const std::string& path) {
    TimeLoads(state, path, kPhotoMegapixels);
}

void BM_LoadTga24Raw(benchmark::State& state) {
    Load(state, RawFile());
}
void BM_ImageMagickTga24Raw(benchmark::State& state) {
    TimeImageMagickDecode(state, RawFile(), kPhotoMegapixels);
}
void BM_LoadTga24Rle(benchmark::State& state) {
    Load(state, RunLengthFile());
}
void BM_ImageMagickTga24Rle(benchmark::State& state) {
    TimeImageMagickDecode(state, RunLengthFile(), kPhotoMegapixels);
}
BENCHMARK(BM_LoadTga24Raw)->Unit(benchmark::kMillisecond);
// The ImageMagick runs are fixed at three iterations, while our loads leave the iteration count to
// the library.
BENCHMARK(BM_ImageMagickTga24Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadTga24Rle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickTga24Rle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pelora::bench
