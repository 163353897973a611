// Files the benchmarks measure, made once per run in a scratch folder.
#pragma once

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "image/ImageRecord.h"

namespace pelora::bench {

// A scratch folder for this run, removed at exit.
[[nodiscard]] const std::string& ScratchFolder();

// A 24-bit record of width x height with a smooth, photo-like pattern
// (gradients with some noise), so that compressors see realistic data.
void MakePhotoLikeRecord(ImageRecord& image, int width, int height);

// A folder `name` in the scratch folder holding photo1.jpg .. photo<count>.jpg,
// the 4000 x 3000 photo-like picture at quality 90; returns its path.
[[nodiscard]] std::string WritePhotoFolder(const std::string& name, int count);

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
// Times one shell command per iteration (wall clock, start-up included) and
// counts `files` items per iteration; use with UseManualTime.
void TimeCommand(benchmark::State& state, const std::string& command, size_t files);

// The paths quoted for a shell command line, each after a space.
[[nodiscard]] std::string QuotedPaths(const std::vector<std::string>& paths);

// The peers' thumbnail commands for `paths`, writing into scratch folders:
// vipsthumbnail into 80 x 66 with `threads` threads, and Pillow's draft-mode
// thumbnail (python3 PIL: draft, thumbnail, save).
[[nodiscard]] std::string VipsthumbnailCommand(const std::vector<std::string>& paths, int threads);
[[nodiscard]] std::string PillowThumbnailCommand(const std::vector<std::string>& paths);

// The 4000 x 3000 photo-like picture written by ImageMagick in format (its
// name for it) with the given options into the scratch folder as name; empty
// on failure.
[[nodiscard]] std::string PhotoWrittenByImageMagick(const std::string& name,
                                                    const std::string& options,
                                                    const std::string& format);

// Adds the counter ms_per_MP: the mean CPU time of the calling thread over
// the timed laps (one per iteration, each lasting while the object lap()
// returns lives), divided by the megapixels of one picture. CPU time, so that
// other work on the machine does not count.
class MegapixelTimer {
  public:
    MegapixelTimer(benchmark::State& state, double megapixels)
        : state_(state), megapixels_(megapixels) {}
    ~MegapixelTimer() {
        if (laps_ > 0) state_.counters["ms_per_MP"] = totalMs_ / laps_ / megapixels_;
    }
    class Lap {
      public:
        explicit Lap(MegapixelTimer& timer) : timer_(timer), startMs_(ThreadCpuMs()) {}
        ~Lap() {
            timer_.totalMs_ += ThreadCpuMs() - startMs_;
            ++timer_.laps_;
        }

      private:
        MegapixelTimer& timer_;
        double startMs_;
    };
    [[nodiscard]] Lap lap() { return Lap(*this); }

  private:
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    benchmark::State& state_;
    double megapixels_;
    double totalMs_ = 0;
    long laps_ = 0;
};

// The loop of a benchmark that loads `path` through CImgFile (with a format
// code other than the extension's, or a decode option, when given), timed
// per megapixel of the picture.
void TimeLoads(benchmark::State& state, const std::string& path, double megapixels,
               int formatCode = -1, int decodeOption = 0);

}  // namespace pelora::bench
