// Loading a 4000 x 3000 LZW-compressed RGB TIFF, set beside netpbm's
// tifftopnm, libtiff's own RGBA reader and libtiff's bare strip decoding on
// the same file; and the benchmark corpus's LZW + predictor TIFFs decoded by
// us, Pillow and libvips in one run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// This is 12.0 megapixels for 4000 × 3000.
constexpr double kMegapixels = kWidth * kHeight / 1e6;

// Written through libtiff as other programs write LZW files: strips of about
// 8 KB, no predictor.
const std::string& LzwFile() {
    // This is built once. Output row y is taken from record row kHeight - 1 - y, which flips the
    // picture vertically. The first and third bytes of each pixel are swapped to give the RGB
    // order declared in PHOTOMETRIC_RGB.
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
        // A requested size of uint32_t(-1) lets libtiff pick its default rows per strip.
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
            // Scanlines are written in increasing row order, which libtiff requires when it
            // compresses into strips. A failure aborts the process.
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
    // The raster is allocated once, outside the timed loop, at 4 bytes per pixel: 12M × 4 = 48 MB.
    std::vector<uint32_t> raster(size_t(kWidth) * kHeight);
    MegapixelTimer timer(state, kMegapixels);
    for (auto _ : state) {
        auto lap = timer.lap();
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        // The last argument asks libtiff to stop at the first error. Any result other than 1 marks
        // the benchmark as failed.
        if (tif == nullptr || TIFFReadRGBAImage(tif, kWidth, kHeight, raster.data(), 1) != 1) {
            state.SkipWithError("libtiff read failed");
        }
        if (tif != nullptr) TIFFClose(tif);
        // This keeps the decoded raster observable, so the read cannot be optimised away.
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
            // Leaving the loop ends this benchmark, because every later iteration would fail the
            // same way.
            break;
        }
        // The buffer, sized for one full strip, is allocated inside each timed iteration and
        // reused for every strip.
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

// The corpus's TIFFs: PELORA_TIFF_BENCH_DIR, or the tiff/ folder of the
// shared benchmark corpus.
const std::vector<std::string>& CorpusTiffs() {
    // This is built once. The error_code overload makes a missing folder yield no entries instead
    // of throwing, so the list stays empty and every corpus benchmark skips through CorpusPresent.
    // Only ".tif" names are taken, sorted by path.
    static const std::vector<std::string> paths = [] {
        const char* given = std::getenv("PELORA_TIFF_BENCH_DIR");
        const std::filesystem::path folder = given != nullptr ? given : "/tmp/pelora-bench/tiff";
        std::vector<std::string> list;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".tif") list.push_back(entry.path().string());
        }
        std::sort(list.begin(), list.end());
        return list;
    }();
    return paths;
}

// This sums width × height / 1e6 over every corpus file libtiff can open; a file that fails to
// open adds nothing. Two 4000 × 3000 files give 24. The files are reopened on each call.
double CorpusMegapixels() {
    double total = 0;
    for (const std::string& path : CorpusTiffs()) {
        if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
            uint32_t width = 0, height = 0;
            TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
            total += double(width) * height / 1e6;
            TIFFClose(tif);
        }
    }
    return total;
}

// This returns the CPU of child processes in milliseconds. RUSAGE_CHILDREN counts only children
// that have ended and been waited for, so it rises once std::system has returned.
double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

// This returns the given clock's reading in milliseconds. It serves both as a thread CPU clock and
// as a monotonic wall clock.
double ClockMs(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Milliseconds of CPU and of wall clock spent decoding.
struct Spent {
    double cpu = 0;
    double wall = 0;
};

// Figures of the corpus benchmarks, per megapixel of the whole set:
// ms_per_MP in CPU time, which the other work on the machine disturbs least,
// and wall_ms_per_MP.
void ReportCorpus(benchmark::State& state, const Spent& spent, int64_t rounds) {
    // The totals are divided by the megapixels of every round. For example, a 24 MP corpus over 3
    // rounds with 1800 ms of CPU gives 25 ms_per_MP.
    const double megapixels = CorpusMegapixels() * double(rounds);
    state.counters["ms_per_MP"] = spent.cpu / megapixels;
    state.counters["wall_ms_per_MP"] = spent.wall / megapixels;
    state.counters["files"] = double(CorpusTiffs().size());
}

bool CorpusPresent(benchmark::State& state) {
    if (CorpusTiffs().empty()) {
        state.SkipWithError("no benchmark corpus TIFFs (PELORA_TIFF_BENCH_DIR)");
        return false;
    }
    return true;
}

void BM_CorpusTiffLoad(benchmark::State& state) {
    if (!CorpusPresent(state)) return;
    Spent spent;
    int64_t rounds = 0;
    for (auto _ : state) {
        // CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so work done on other threads is
        // left out of ms_per_MP.
        const double cpu = ClockMs(CLOCK_THREAD_CPUTIME_ID);
        const double wall = ClockMs(CLOCK_MONOTONIC);
        for (const std::string& path : CorpusTiffs()) {
            CImgFile file;
            // A failed load marks the benchmark as errored, but the other files are still loaded
            // and timed.
            if (file.Load(path.c_str()) != 0) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(file.image.bits);
        }
        spent.cpu += ClockMs(CLOCK_THREAD_CPUTIME_ID) - cpu;
        spent.wall += ClockMs(CLOCK_MONOTONIC) - wall;
        ++rounds;
    }
    ReportCorpus(state, spent, rounds);
}
BENCHMARK(BM_CorpusTiffLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

// The floor under every decoder above: libtiff decoding each strip (LZW and
// its own predictor pass) into one buffer, nothing converted or kept.
void BM_CorpusTiffStripsOnly(benchmark::State& state) {
    if (!CorpusPresent(state)) return;
    Spent spent;
    int64_t rounds = 0;
    std::vector<uint8_t> strip;
    for (auto _ : state) {
        const double cpu = ClockMs(CLOCK_THREAD_CPUTIME_ID);
        const double wall = ClockMs(CLOCK_MONOTONIC);
        for (const std::string& path : CorpusTiffs()) {
            // In libtiff's mode string, 'm' turns off memory-mapping of the file, so strips are
            // read through ordinary file reads.
            TIFF* tif = TIFFOpen(path.c_str(), "rm");
            if (tif == nullptr) {
                state.SkipWithError("libtiff open failed");
                // Returning here skips ReportCorpus, so a failed run reports no per-megapixel
                // figures.
                return;
            }
            // The buffer is at least 1 byte, so data() stays usable even if TIFFStripSize returns
            // 0. It grows to fit the largest strip seen and is kept across files.
            strip.resize(size_t(std::max<tmsize_t>(TIFFStripSize(tif), 1)));
            for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
                if (TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size())) < 0)
                    state.SkipWithError("strip failed");
            }
            TIFFClose(tif);
            benchmark::DoNotOptimize(strip.data());
        }
        spent.cpu += ClockMs(CLOCK_THREAD_CPUTIME_ID) - cpu;
        spent.wall += ClockMs(CLOCK_MONOTONIC) - wall;
        ++rounds;
    }
    ReportCorpus(state, spent, rounds);
}
BENCHMARK(BM_CorpusTiffStripsOnly)->Iterations(3)->Unit(benchmark::kMillisecond);

// Pillow decoding every file in one Python process; the script measures its
// own time around the decoding, so the start of Python does not count.
void BM_CorpusTiffPillow(benchmark::State& state) {
    if (!CorpusPresent(state)) return;
    const std::string script = ScratchFolder() + "/pillow-tiff.py";
    // The script is rewritten each time this benchmark starts. Paths come in as arguments, and the
    // script prints two numbers: CPU ms, then wall ms.
    if (std::FILE* file = std::fopen(script.c_str(), "w")) {
        std::fputs(
            "import sys, time\n"
            "from PIL import Image\n"
            "cpu, wall = time.process_time(), time.perf_counter()\n"
            "for path in sys.argv[1:]:\n"
            "    with Image.open(path) as im:\n"
            "        im.load()\n"
            "print((time.process_time() - cpu) * 1000, (time.perf_counter() - wall) * 1000)\n",
            file);
        std::fclose(file);
    }
    std::string command = "/usr/bin/python3 '" + script + "'";
    for (const std::string& path : CorpusTiffs())
        command += " '" + path + "'";
    Spent spent;
    int64_t rounds = 0;
    for (auto _ : state) {
        std::FILE* pipe = popen(command.c_str(), "r");
        double cpu = -1, wall = -1;
        // Both numbers must parse, the process must exit with 0 and neither value may be negative.
        // Any miss ends the benchmark.
        const bool read = pipe != nullptr && std::fscanf(pipe, "%lf %lf", &cpu, &wall) == 2;
        if (pipe == nullptr || pclose(pipe) != 0 || !read || cpu < 0 || wall < 0) {
            state.SkipWithError("Pillow failed");
            break;
        }
        spent.cpu += cpu;
        spent.wall += wall;
        ++rounds;
    }
    // This guard keeps ReportCorpus from dividing by zero megapixels when the first round failed.
    if (rounds > 0) ReportCorpus(state, spent, rounds);
}
BENCHMARK(BM_CorpusTiffPillow)->Iterations(3)->Unit(benchmark::kMillisecond);

// libvips on one thread, one process per file ("vips avg" decodes every
// pixel); the same command on a 1-pixel TIFF, run after each file, stands
// for the process start and is taken off.
void BM_CorpusTiffVips(benchmark::State& state) {
    if (!CorpusPresent(state)) return;
    // A 1 × 1 RGB LZW file is written each time this benchmark starts.
    const std::string tiny = ScratchFolder() + "/tiny.tif";
    if (TIFF* tif = TIFFOpen(tiny.c_str(), "w")) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        uint8_t pixel[8] = {};
        TIFFWriteScanline(tif, pixel, 0, 0);
        TIFFClose(tif);
    }
    // This times one vips process, taking child CPU and monotonic wall clock before and after
    // std::system, which waits for the child. It overwrites spent rather than adding to it.
    const auto run = [](const std::string& path, Spent& spent) {
        const std::string command = "VIPS_CONCURRENCY=1 vips avg '" + path + "' > /dev/null";
        const double cpu = ChildrenCpuMs();
        const double wall = ClockMs(CLOCK_MONOTONIC);
        if (std::system(command.c_str()) != 0) return false;
        spent.cpu = ChildrenCpuMs() - cpu;
        spent.wall = ClockMs(CLOCK_MONOTONIC) - wall;
        return true;
    };
    Spent spent;
    int64_t rounds = 0;
    for (auto _ : state) {
        for (const std::string& path : CorpusTiffs()) {
            Spent file, start;
            // Each file's run is followed by a tiny-file run whose cost is subtracted. For
            // example, 450 ms wall for the file and 60 ms for the tiny file count as 390 ms.
            if (!run(path, file) || !run(tiny, start)) {
                state.SkipWithError("vips failed");
                // Any vips failure ends the benchmark without reporting figures.
                return;
            }
            spent.cpu += file.cpu - start.cpu;
            spent.wall += file.wall - start.wall;
        }
        ++rounds;
    }
    ReportCorpus(state, spent, rounds);
}
BENCHMARK(BM_CorpusTiffVips)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
