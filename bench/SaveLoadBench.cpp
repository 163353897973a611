// Saving and loading a 24-bit 4000 x 3000 picture in the formats whose only
// reference is our own saver (ImageMagick reads neither PIX nor RLA).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Pix.h"
#include "image/codecs/Rla.h"

namespace pelora::bench {
namespace {

// Made on first use and never released; every save and the file that each load benchmark reads
// come from this one record.
const ImageRecord& Photo() {
    static ImageRecord image = [] {
        ImageRecord record{};
        MakePhotoLikeRecord(record, kPhotoWidth, kPhotoHeight);
        return record;
    }();
    return image;
}

// Times repeated saves to saved.<extension>, a separate path from the photo.<extension> file that
// LoadLoop writes and reads.
void SaveLoop(benchmark::State& state, SaveFunction save, const std::string& extension) {
    const std::string path = ScratchFolder() + "/saved." + extension;
    const int32_t options[4] = {};
    MegapixelTimer timer(state, kPhotoMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        if (save(path.c_str(), Photo(), options) != 0) state.SkipWithError("save failed");
    }
}

// The file is written once before TimeLoads, outside the timing; a failed save aborts the run
// because there would be nothing to load.
void LoadLoop(benchmark::State& state, SaveFunction save, const std::string& extension) {
    const std::string path = ScratchFolder() + "/photo." + extension;
    const int32_t options[4] = {};
    if (save(path.c_str(), Photo(), options) != 0) std::abort();
    TimeLoads(state, path, kPhotoMegapixels);
}

// The lambda runs as this namespace-scope bool is initialised, before main, and registers a save
// and a load benchmark for each table entry; "Pix24", for example, becomes BM_SavePix24 and
// BM_LoadPix24.
const bool kRegistered = [] {
    const struct {
        const char* name;
        const char* extension;
        SaveFunction save;
    } formats[] = {{"Pix24", "pix", SavePix}, {"Rla24", "rla", SaveRla}};
    for (const auto& format : formats) {
        // The extension and saver are copied into locals so that each [=] lambda holds its own
        // copy rather than a reference into the loop's table entry.
        const std::string extension = format.extension;
        const SaveFunction save = format.save;
        benchmark::RegisterBenchmark((std::string("BM_Save") + format.name).c_str(),
                                     [=](benchmark::State& s) { SaveLoop(s, save, extension); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Load") + format.name).c_str(),
                                     [=](benchmark::State& s) { LoadLoop(s, save, extension); })
            ->Unit(benchmark::kMillisecond);
    }
    // The value itself is never read; it only gives the registration call a place to run.
    return true;
}();

}  // namespace
}  // namespace pelora::bench
