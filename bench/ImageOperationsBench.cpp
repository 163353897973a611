// Scaling, colour reduction and colour adjustment of large records.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/BenchFiles.h"
#include "image/ColourAdjust.h"
#include "image/DisplayConversion.h"
#include "image/Transform.h"

namespace pelora::bench {
namespace {

const ImageRecord& Photo(int width, int height) {
    static ImageRecord large{}, medium{};
    ImageRecord& image = width == 4000 ? large : medium;
    if (image.bits == nullptr) MakePhotoLikeRecord(image, width, height);
    return image;
}

// A working copy of a photo, made outside the timed part.
struct Copy {
    explicit Copy(const ImageRecord& source) { snapshot = SnapshotCopy(source, 24); }
    ~Copy() { FreeSnapshot(snapshot); }
    RecordSnapshot* snapshot;
};

// args: source width, source height, target width, target height, depth
void BM_ConvertRecord(benchmark::State& state) {
    const ImageRecord& photo = Photo(int(state.range(0)), int(state.range(1)));
    MegapixelTimer timer(state, state.range(0) * state.range(1) / 1e6);
    for (auto _ : state) {
        Copy copy(photo);
        auto lap = timer.lap();
        if (!ConvertRecord(copy.snapshot->image, int(state.range(4)), int(state.range(2)),
                           int(state.range(3)))) {
            state.SkipWithError("conversion failed");
        }
    }
}
BENCHMARK(BM_ConvertRecord)
    ->Args({4000, 3000, 1440, 1080, 24})
    ->Args({4000, 3000, 80, 60, 24})
    ->Args({2000, 1500, 1440, 1080, 24})
    ->Args({2000, 1500, 2000, 1500, 8})
    ->Unit(benchmark::kMillisecond);

// The viewer's live preview: the unadjusted pixels are copied back (not
// timed), then adjusted.
void BM_AdjustColours(benchmark::State& state) {
    const ImageRecord& photo = Photo(4000, 3000);
    Copy copy(photo);
    MegapixelTimer timer(state, 12.0);
    for (auto _ : state) {
        std::memcpy(copy.snapshot->image.bits, photo.bits, photo.header.biSizeImage);
        auto lap = timer.lap();
        AdjustColours(&copy.snapshot->image, int(state.range(0)), 30, 10, -10);
    }
}
BENCHMARK(BM_AdjustColours)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_RotateQuarter(benchmark::State& state) {
    const ImageRecord& photo = Photo(4000, 3000);
    MegapixelTimer timer(state, 12.0);
    for (auto _ : state) {
        auto lap = timer.lap();
        FreeSnapshot(RotateRecord(90, photo, 24, 0, 0, 0));
    }
}
BENCHMARK(BM_RotateQuarter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
