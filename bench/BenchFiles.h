// Files the benchmarks measure, made once per run in a scratch folder.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "image/ImageRecord.h"

namespace pelora::bench {

// A scratch folder for this run, removed at exit.
[[nodiscard]] const std::string& ScratchFolder();

// A 24-bit record of width x height with a smooth, photo-like pattern
// (gradients with some noise), so that compressors see realistic data.
void MakePhotoLikeRecord(ImageRecord& image, int width, int height);

// Writes the 4000 x 3000 photo-like record (12 megapixels) with `save` under
// `name` in the scratch folder, once per run; returns the path.
using SaveFunction = int (*)(const char*, const ImageRecord&, const int32_t*);
[[nodiscard]] std::string WriteTwelveMegapixelFile(const std::string& name, SaveFunction save,
                                                   const int32_t options[4]);
inline constexpr int kPhotoWidth = 4000;
inline constexpr int kPhotoHeight = 3000;
inline constexpr double kPhotoMegapixels = kPhotoWidth * kPhotoHeight / 1e6;

// The loop of a benchmark that times ImageMagick decoding `path` (convert to
// null:, process start included), the reference our loaders are set beside.
void TimeImageMagickDecode(benchmark::State& state, const std::string& path, double megapixels);

// Adds the counter ms_per_MP: the mean time of the timed laps (one per
// iteration, each lasting while the object lap() returns lives) divided by
// the megapixels of one picture.
class MegapixelTimer {
public:
    MegapixelTimer(benchmark::State& state, double megapixels)
        : state_(state), megapixels_(megapixels) {}
    ~MegapixelTimer() {
        if (laps_ > 0) state_.counters["ms_per_MP"] = totalMs_ / laps_ / megapixels_;
    }
    class Lap {
    public:
        explicit Lap(MegapixelTimer& timer)
            : timer_(timer), start_(std::chrono::steady_clock::now()) {}
        ~Lap() {
            const std::chrono::duration<double, std::milli> ms =
                std::chrono::steady_clock::now() - start_;
            timer_.totalMs_ += ms.count();
            ++timer_.laps_;
        }

    private:
        MegapixelTimer& timer_;
        std::chrono::steady_clock::time_point start_;
    };
    [[nodiscard]] Lap lap() { return Lap(*this); }

private:
    benchmark::State& state_;
    double megapixels_;
    double totalMs_ = 0;
    long laps_ = 0;
};

}  // namespace pelora::bench
