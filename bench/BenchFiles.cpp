/*
 * Makes the inputs and timing loops the benchmarks share: photo-like records, files written from
 * them by this library's encoders or by ImageMagick, and shell commands for peer thumbnailers.
 * Every file lands in one temporary folder, which ScratchFolder creates on its first call and
 * deletes at exit. The decode loops time one lap per iteration through MegapixelTimer. TimeCommand
 * instead reports wall-clock time, for manual-time benchmarks.
 */
#include "bench/BenchFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "image/ImgFile.h"
#include "image/codecs/Bmp.h"
#include "image/codecs/Jpeg.h"

namespace pelora::bench {

const std::string& ScratchFolder() {
    // Never destroyed, so that the exit handler that removes the folder can
    // still read its name.
    static const std::string* folder = [] {
        auto* pattern = new std::string(
            (std::filesystem::temp_directory_path() / "pelora-bench-XXXXXX").string());
        // mkdtemp rewrites the trailing XXXXXX in place with a unique suffix and creates the
        // folder. Without that folder every later write would fail, so the run stops here.
        if (mkdtemp(pattern->data()) == nullptr) std::abort();
        // The handler calls ScratchFolder again. By exit the static is already set, so the call
        // returns the same name instead of making a new folder.
        std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
        return pattern;
    }();
    return *folder;
}

void MakePhotoLikeRecord(ImageRecord& image, int width, int height) {
    // Frees any pixels the record already holds, so a used record can be refilled.
    ReleaseRecord(image);
    // biSize 40, one plane, 24 bits, no compression. The positive height goes with bottomUp = 1,
    // set below.
    image.header = BITMAPINFOHEADER{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
    image.header.biSizeImage = uint32_t(RowStride(width, 24)) * uint32_t(height);
    image.bits = AllocatePixels(width, height, 24);
    if (image.bits == nullptr) std::abort();
    SetMasksByDepth(image, 24, false);
    // A fixed seed gives the same pixels on every call, so each run encodes identical data.
    std::minstd_rand noise(1);
    const int32_t stride = RowStride(width, 24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.bits + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            // n lies in -4..4. For example, at x = 2000 of a width of 4000, the first byte is
            // 2000*255/4000 = 127 plus n, clamped to 0..255.
            const int n = int(noise() % 9) - 4;
            row[3 * x + 0] = uint8_t(std::clamp(x * 255 / width + n, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(y * 255 / height + n, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp((x + y) * 255 / (width + height) + n, 0, 255));
        }
    }
    image.kind = Raster;
    image.imageCount = 1;
    image.bottomUp = 1;
    image.sourceWidth = width;
    image.sourceHeight = height;
    image.state = Complete;
}

std::string WriteTwelveMegapixelFile(const std::string& name, SaveFunction save,
                                     const int32_t options[4]) {
    ImageRecord image{};
    MakePhotoLikeRecord(image, kPhotoWidth, kPhotoHeight);
    std::string file = ScratchFolder() + "/" + name;
    // The file is written anew on every call. Any save error ends the run, so that no benchmark
    // times a missing file.
    if (save(file.c_str(), image, options) != 0) std::abort();
    ReleaseRecord(image);
    return file;
}

void TimeImageMagickDecode(benchmark::State& state, const std::string& path, double megapixels) {
    const std::string command = "/usr/bin/convert '" + path + "' null: >/dev/null 2>&1";
    MegapixelTimer timer(state, megapixels);
    for (auto _ : state) {
        // The lap spans the whole convert call. A nonzero exit status marks the benchmark as
        // failed.
        auto lap = timer.lap();
        if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
    }
}

std::string PhotoWrittenByImageMagick(const std::string& name, const std::string& options,
                                      const std::string& format) {
    // The source BMP is written once per process, on the first call, and later calls reuse it.
    static const std::string bmp = [] {
        ImageRecord image{};
        MakePhotoLikeRecord(image, 4000, 3000);
        std::string file = ScratchFolder() + "/photo-for-magick.bmp";
        const int32_t words[4] = {};
        if (SaveBmp(file.c_str(), image, words) != 0) std::abort();
        ReleaseRecord(image);
        return file;
    }();
    const std::string file = ScratchFolder() + "/" + name;
    const std::string command =
        "/usr/bin/convert " + bmp + " " + options + " " + format + ":" + file + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? file : std::string();
}

void TimeLoads(benchmark::State& state, const std::string& path, double megapixels, int formatCode,
               int decodeOption) {
    MegapixelTimer timer(state, megapixels);
    for (auto _ : state) {
        // lap is declared before file, so the CImgFile's destruction also falls inside the timed
        // lap.
        auto lap = timer.lap();
        CImgFile file;
        file.decodeOption = decodeOption;
        if (file.Load(path.c_str(), formatCode) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(file.image.bits);
    }
}

std::string WritePhotoFolder(const std::string& name, int count) {
    const std::string folder = ScratchFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    ImageRecord image{};
    MakePhotoLikeRecord(image, kPhotoWidth, kPhotoHeight);
    const int32_t options[4] = {90, 0, 0, 0};
    // Numbering starts at 1, and a count of 0 or less leaves the folder empty. The same record is
    // encoded once for each file.
    for (int i = 1; i <= count; ++i) {
        const std::string path = folder + "/photo" + std::to_string(i) + ".jpg";
        if (SaveJpeg(path.c_str(), image, options) != 0) std::abort();
    }
    ReleaseRecord(image);
    return folder;
}

void TimeCommand(benchmark::State& state, const std::string& command, size_t files) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            // The message keeps the command up to the first space at index 40 or later, or the
            // whole command when there is none. This keeps long path lists out of the error text.
            state.SkipWithError(("failed: " + command.substr(0, command.find(' ', 40))).c_str());
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Items are iterations times files: 2 iterations over 50 files give 100.
    state.SetItemsProcessed(int64_t(state.iterations() * files));
}

std::string QuotedPaths(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths)
        list += " '" + path + "'";
    return list;
}

std::string VipsthumbnailCommand(const std::vector<std::string>& paths, int threads) {
    const std::string out = ScratchFolder() + "/vips-out";
    std::filesystem::create_directories(out);
    // The VIPS_CONCURRENCY prefix applies to this one command only.
    return "VIPS_CONCURRENCY=" + std::to_string(threads) + " vipsthumbnail --size 80x66 -o '" +
           out + "/%s.jpg'" + QuotedPaths(paths);
}

std::string PillowThumbnailCommand(const std::vector<std::string>& paths) {
    const std::string out = ScratchFolder() + "/pillow-out";
    std::filesystem::create_directories(out);
    const std::string script = ScratchFolder() + "/pillow-thumbs.py";
    // The script is rewritten on every call. If it cannot be opened, the command is still
    // returned.
    if (std::FILE* file = std::fopen(script.c_str(), "w")) {
        std::fputs(
            "import os, sys\n"
            "from PIL import Image\n"
            "out = sys.argv[1]\n"
            "for path in sys.argv[2:]:\n"
            "    with Image.open(path) as im:\n"
            "        im.draft('RGB', (80, 66))\n"
            "        im.thumbnail((80, 66))\n"
            "        im.save(os.path.join(out, os.path.basename(path)), quality=75)\n",
            file);
        std::fclose(file);
    }
    return "/usr/bin/python3 '" + script + "' '" + out + "'" + QuotedPaths(paths);
}

}  // namespace pelora::bench
