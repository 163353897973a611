// Loading a 4000 x 3000 LZW-compressed RGB TIFF, set beside netpbm's
// tifftopnm, libtiff's own RGBA reader and libtiff's bare strip decoding on
// the same file.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Written through libtiff as other programs write LZW files: strips of about
// 8 KB, no predictor.
const std::string& LzwFile() {
    static const std::string path = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, kWidth, kHeight);
        std::string file = ScratchFolder() + "/photo-lzw.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        if (tif == nullptr) std::abort();
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, uint32_t(-1)));
        const int32_t stride = RowStride(kWidth, 24);
        std::vector<uint8_t> row(static_cast<size_t>(stride));
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* source = image.bits + size_t(kHeight - 1 - y) * stride;
            for (int x = 0; x < kWidth; ++x) {
                row[3 * x] = source[3 * x + 2];
                row[3 * x + 1] = source[3 * x + 1];
                row[3 * x + 2] = source[3 * x];
            }
            if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) std::abort();
        }
        TIFFClose(tif);
        ReleaseRecord(image);
        return file;
    }();
    return path;
}

void BM_LoadTiffLzw(benchmark::State& state) {
    const std::string& path = LzwFile();
    TimeLoads(state, path, kMegapixels);
}
BENCHMARK(BM_LoadTiffLzw)->Unit(benchmark::kMillisecond);

// The whole tifftopnm process, its PPM output thrown away.
void BM_TifftopnmLzw(benchmark::State& state) {
    const std::string command = "tifftopnm " + LzwFile() + " > /dev/null 2>&1";
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        if (std::system(command.c_str()) != 0) state.SkipWithError("tifftopnm failed");
    }
}
BENCHMARK(BM_TifftopnmLzw)->Unit(benchmark::kMillisecond);

void BM_LibtiffReadRgbaLzw(benchmark::State& state) {
    const std::string& path = LzwFile();
    std::vector<uint32_t> raster(size_t(kWidth) * kHeight);
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (tif == nullptr || TIFFReadRGBAImage(tif, kWidth, kHeight, raster.data(), 1) != 1) {
            state.SkipWithError("libtiff read failed");
        }
        if (tif != nullptr) TIFFClose(tif);
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(BM_LibtiffReadRgbaLzw)->Unit(benchmark::kMillisecond);

// The floor: libtiff's LZW decoding of every strip, nothing converted.
void BM_LibtiffDecodeStripsLzw(benchmark::State& state) {
    const std::string& path = LzwFile();
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        if (tif == nullptr) {
            state.SkipWithError("libtiff open failed");
            break;
        }
        std::vector<uint8_t> strip(size_t(TIFFStripSize(tif)));
        for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
            if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())) < 0) {
                state.SkipWithError("strip failed");
            }
        }
        TIFFClose(tif);
        benchmark::DoNotOptimize(strip.data());
    }
}
BENCHMARK(BM_LibtiffDecodeStripsLzw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
