// Turning a loaded 12-megapixel photograph upright by its orientation, once
// per load: a quarter turn (6), a half turn (3) and a mirror (2).
// Figures: ms per turn (Time) and megapixels per second (items_per_second).
#include <benchmark/benchmark.h>

#include "bench/BenchFiles.h"
#include "image/Orientation.h"

namespace pelora::bench {
namespace {

void BM_TurnUpright(benchmark::State& state) {
    ImageRecord image{};
    MakePhotoLikeRecord(image, kPhotoWidth, kPhotoHeight);
    image.state = Complete;
    for (auto _ : state) {
        image.pendingTurn = uint16_t(state.range(0));
        if (TurnUpright(image) != 0) state.SkipWithError("no memory for the turn");
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPhotoWidth * kPhotoHeight));
    ReleaseRecord(image);
}
BENCHMARK(BM_TurnUpright)->Arg(6)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
