// Loading 4000 x 3000 24-bit Sun raster, SGI and Photoshop files, set beside
// reading the same bytes (see BmpBench.cpp) and saving them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ImgFile.h"
#include "image/codecs/Sgi.h"
#include "image/codecs/SunRaster.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// One 4000 x 3000 photo-like record, made on the first call and kept for the whole run; every
// saver and the Photoshop writer read from it, and it is never released.
const ImageRecord& Photo() {
    static ImageRecord image = [] {
        ImageRecord record{};
        MakePhotoLikeRecord(record, kWidth, kHeight);
        return record;
    }();
    return image;
}

// Saves the shared photo into the scratch folder through whichever saver is passed, with an
// all-zero options array, and aborts the run if the save fails.
template <typename Save>
std::string SavedFile(const char* name, Save save) {
    std::string file = ScratchFolder() + "/" + name;
    const int32_t options[4] = {};
    if (save(file.c_str(), Photo(), options) != 0) std::abort();
    return file;
}

// A raw 3-channel Photoshop file of the photograph: planes red, green, blue.
std::string PsdFile() {
    // A 26-byte header, then three zero 4-byte section lengths and a zero 2-byte compression
    // field: 40 bytes before the pixel planes.
    std::vector<uint8_t> bytes(26 + 4 + 4 + 4 + 2);
    std::memcpy(bytes.data(), "8BPS", 4);
    // Header fields are big-endian: version at offset 4, bytes 6 to 11 left zero, then channel
    // count, height, width, bits per channel and colour mode.
    StoreBE16(&bytes[4], 1);
    StoreBE16(&bytes[12], 3);
    StoreBE32(&bytes[14], kHeight);
    StoreBE32(&bytes[18], kWidth);
    StoreBE16(&bytes[22], 8);
    StoreBE16(&bytes[24], 3);
    const ImageRecord& photo = Photo();
    // RowStride gives the padded length of one 24-bit row of the record, so row starts are found
    // by stride rather than by 3 * kWidth.
    const size_t stride = size_t(RowStride(kWidth, 24));
    // Byte offsets 2, 1 and 0 of each three-byte pixel are written as three separate planes in
    // that order; each plane is 4000 * 3000 = 12,000,000 bytes, so the file ends at 36,000,040
    // bytes.
    for (int channel = 2; channel >= 0; --channel) {
        // The record's last row is written first, so each plane holds the rows in the reverse of
        // their order in memory.
        for (int row = kHeight - 1; row >= 0; --row) {
            const uint8_t* pixels = photo.bits + size_t(row) * stride;
            for (int x = 0; x < kWidth; ++x)
                bytes.push_back(pixels[3 * x + channel]);
        }
    }
    std::string file = ScratchFolder() + "/photo.psd";
    std::FILE* out = std::fopen(file.c_str(), "wb");
    // A file that cannot be opened or fully written aborts the run.
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::abort();
    }
    std::fclose(out);
    return file;
}

// All three loaders are timed against the same 12-megapixel figure, and formatCode is passed
// through unchanged to TimeLoads.
void LoadBenchmark(benchmark::State& state, const std::string& path, int formatCode) {
    TimeLoads(state, path, kMegapixels, formatCode);
}

void BM_LoadSunRaster24(benchmark::State& state) {
    // The static writes the file on the first run only.
    static const std::string path = SavedFile("photo.ras", SaveSunRaster);
    LoadBenchmark(state, path, 15);
}
BENCHMARK(BM_LoadSunRaster24)->Unit(benchmark::kMillisecond);

void BM_LoadSgi24(benchmark::State& state) {
    static const std::string path = SavedFile("photo.sgi", SaveSgi);
    LoadBenchmark(state, path, 16);
}
BENCHMARK(BM_LoadSgi24)->Unit(benchmark::kMillisecond);

void BM_LoadPsd24(benchmark::State& state) {
    static const std::string path = PsdFile();
    LoadBenchmark(state, path, 14);
}
BENCHMARK(BM_LoadPsd24)->Unit(benchmark::kMillisecond);

// Every iteration overwrites the same saved.ras path, so each lap covers writing the whole file
// again.
void BM_SaveSunRaster24(benchmark::State& state) {
    const std::string path = ScratchFolder() + "/saved.ras";
    MegapixelTimer timer(state, kMegapixels);
    const int32_t options[4] = {};
    for (auto _ : state) {
        auto lap = timer.lap();
        if (SaveSunRaster(path.c_str(), Photo(), options) != 0) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSunRaster24)->Unit(benchmark::kMillisecond);

void BM_SaveSgi24(benchmark::State& state) {
    const std::string path = ScratchFolder() + "/saved.sgi";
    MegapixelTimer timer(state, kMegapixels);
    const int32_t options[4] = {};
    for (auto _ : state) {
        auto lap = timer.lap();
        if (SaveSgi(path.c_str(), Photo(), options) != 0) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSgi24)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
