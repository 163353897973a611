// Loading a 4000 x 3000 JPEG at full size and at 1/2, 1/4 and 1/8, set
// beside libjpeg-turbo decoding the same file the way djpeg does (in this
// process, to a row buffer) and beside the djpeg command itself.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "bench/BenchFiles.h"
#include "image/ImgFile.h"
#include "image/codecs/Jpeg.h"

namespace pelora::bench {
namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const std::string& PhotoJpeg() {
    static const std::string path = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, kWidth, kHeight);
        std::string file = ScratchFolder() + "/photo.jpg";
        const int32_t options[4] = {90, 0, 0, 0};
        if (SaveJpeg(file.c_str(), image, options) != 0) std::abort();
        ReleaseRecord(image);
        return file;
    }();
    return path;
}

// Megapixels of the decoded picture at 1/divisor.
double OutputMegapixels(int divisor) {
    return double((kWidth + divisor - 1) / divisor) * double((kHeight + divisor - 1) / divisor) /
           1e6;
}

int PercentFor(int divisor) {
    switch (divisor) {
        case 2:
            return 49;
        case 4:
            return 25;
        case 8:
            return 12;
        default:
            return 0;
    }
}

void BM_LoadJpeg(benchmark::State& state) {
    const int divisor = int(state.range(0));
    const std::string& path = PhotoJpeg();
    TimeLoads(state, path, OutputMegapixels(divisor), -1, PercentFor(divisor));
}
BENCHMARK(BM_LoadJpeg)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// djpeg's decoding loop: stdio source, RGB out, one row buffer.
void BM_LibjpegLikeDjpeg(benchmark::State& state) {
    const int divisor = int(state.range(0));
    const std::string& path = PhotoJpeg();
    MegapixelTimer timer(state, OutputMegapixels(divisor));
    for (auto _ : state) {
        auto lap = timer.lap();
        std::FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, file);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.scale_num = 1;
        cinfo.scale_denom = unsigned(divisor);
        jpeg_start_decompress(&cinfo);
        std::vector<JSAMPLE> row(size_t(cinfo.output_width) * cinfo.output_components);
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(file);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_LibjpegLikeDjpeg)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The djpeg program, process start and PPM writing to /dev/null included.
void BM_DjpegCommand(benchmark::State& state) {
    const int divisor = int(state.range(0));
    const std::string command =
        "djpeg -scale 1/" + std::to_string(divisor) + " -outfile /dev/null " + PhotoJpeg();
    MegapixelTimer timer(state, OutputMegapixels(divisor));
    for (auto _ : state) {
        auto lap = timer.lap();
        if (std::system(command.c_str()) != 0) state.SkipWithError("djpeg failed");
    }
}
BENCHMARK(BM_DjpegCommand)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelora::bench
