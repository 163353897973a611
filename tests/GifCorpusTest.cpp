// The GIF decoder against the public suites that ship expected renderings,
// and every GIF of the corpus for clean failure.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// One decoded picture placed on the logical screen.
struct Placed {
    BITMAPINFOHEADER header;
    const RGBQUAD* palette;
    const uint8_t* bits;
    int left;
    int top;
    uint32_t transparent;  // 0x00RRGGBB or kNoTransparentColour
    int32_t delay;
};

std::vector<Placed> Pictures(const ImageRecord& image) {
    std::vector<Placed> pictures;
    if (image.firstFrame == nullptr) {
        pictures.push_back(
            {image.header, image.palette, image.bits, 0, 0, kNoTransparentColour, 0});
    }
    for (const FrameRecord* f = image.firstFrame; f != nullptr; f = f->next) {
        pictures.push_back(
            {f->header, f->palette, f->bits, f->left, f->top, f->transparentColour, f->delay});
    }
    return pictures;
}

bool OnScreen(const Placed& p, const test::RgbaImage& screen) {
    return p.left + p.header.biWidth <= screen.width && p.top + p.header.biHeight <= screen.height;
}

// Every opaque pixel of the picture that lies on the screen must show in the
// expected rendering of the screen; returns how many pixels differ.
int Mismatches(const Placed& p, const test::RgbaImage& expected, int& compared) {
    int wrong = 0;
    for (int y = 0; y < p.header.biHeight; ++y) {
        for (int x = 0; x < p.header.biWidth; ++x) {
            const int sx = p.left + x, sy = p.top + y;
            if (sx >= expected.width || sy >= expected.height) continue;
            const uint32_t got = test::PixelAt(p.header, p.palette, p.bits, 0, 0, 0, 0, x, y);
            if ((got & 0xFFFFFF) == p.transparent) continue;
            const uint32_t want = expected.at(sx, sy);
            if (want >> 24 != 0xFF) continue;  // transparent in the rendering
            ++compared;
            if (got != want) ++wrong;
        }
    }
    return wrong;
}

std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string& path) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos) {
            if (line.back() == '=') sections[section][line.substr(0, line.find(" ="))] = "";
            continue;
        }
        sections[section][line.substr(0, eq)] = line.substr(eq + 3);
    }
    return sections;
}

bool ReadRgba(const std::string& path, int width, int height, test::RgbaImage& image) {
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    if (bytes.size() != size_t(width) * size_t(height) * 4) return false;
    image.width = width;
    image.height = height;
    image.pixels.clear();
    for (size_t i = 0; i < bytes.size(); i += 4) {
        image.pixels.push_back(uint32_t(bytes[i + 3]) << 24 | uint32_t(bytes[i]) << 16 |
                               uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    }
    return true;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// Each picture is compared with its own expected frame; where the suite
// merges several images into one frame (no control extensions), the last
// image is compared with the last frame, since it is drawn on top.
void CompareWithFrames(const std::string& name, const ImageRecord& image,
                       const std::vector<test::RgbaImage>& frames, const std::vector<int>& delays) {
    const std::vector<Placed> pictures = Pictures(image);
    int compared = 0;
    if (pictures.size() == frames.size()) {
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(Mismatches(pictures[i], frames[i], compared), 0) << name << " frame " << i;
            if (image.firstFrame != nullptr && delays[i] >= 0) {
                EXPECT_EQ(pictures[i].delay, delays[i] == 0 ? 100 : delays[i] * 10)
                    << name << " frame " << i;
            }
        }
    } else {
        EXPECT_EQ(Mismatches(pictures.back(), frames.back(), compared), 0) << name;
    }
    if (OnScreen(pictures.back(), frames.back())) {
        EXPECT_GT(compared, 0) << name;
    }
}

TEST(GifCorpus, PygifSuiteMatchesItsExpectedFrames) {
    const auto folder = test::CorpusPath("pygif-gif-test-suite");
    int decoded = 0, refused = 0;
    for (const auto& conf : test::FilesUnder(folder, {".conf"})) {
        auto ini = ReadIni(conf.string());
        const auto& config = ini["config"];
        const std::string name = conf.stem().string();
        const std::string input = (folder / config.at("input")).string();
        const std::vector<std::string> frameNames = Split(config.at("frames"));
        CImgFile file;
        const int result = file.Load(input.c_str());
        if (frameNames.empty()) {
            // Nothing decodable is expected: a clean failure, or a picture.
            EXPECT_TRUE(result != kOk ? file.image.bits == nullptr : file.image.state == Complete)
                << name;
            ++refused;
            continue;
        }
        // Refused by design: an unknown extension before the first image ends
        // the file without a picture, a file needs an image, and an image of
        // zero size is damage.
        if (name == "unknown-extension" || name == "no-data" || name.rfind("image-zero-", 0) == 0) {
            EXPECT_EQ(result, kDamaged) << name;
            continue;
        }
        EXPECT_EQ(result, kOk) << name;
        if (result != kOk) continue;
        // A still picture keeps no position on the screen, so these offset
        // images cannot be laid over their renderings.
        if (name == "image-inside-bg" || name == "image-outside-bg" || name == "image-overlap-bg") {
            EXPECT_EQ(file.image.imageCount, 1) << name;
            continue;
        }
        const int width = std::stoi(config.at("width")), height = std::stoi(config.at("height"));
        std::vector<test::RgbaImage> frames;
        std::vector<int> delays;
        for (const std::string& frameName : frameNames) {
            const auto& frame = ini[frameName];
            test::RgbaImage expected;
            if (frame.count("pixels")) {
                ASSERT_TRUE(
                    ReadRgba((folder / frame.at("pixels")).string(), width, height, expected))
                    << name;
            } else {
                ASSERT_TRUE(test::ReadPng((folder / frame.at("image")).string(), expected)) << name;
            }
            frames.push_back(expected);
            delays.push_back(frame.count("delay") ? std::stoi(frame.at("delay")) : -1);
        }
        CompareWithFrames(name, file.image, frames, delays);
        ++decoded;
    }
    EXPECT_GT(decoded, 60);
    RecordProperty("decoded", decoded);
    RecordProperty("refused", refused);
}

TEST(GifCorpus, PeterdnSuiteMatchesItsFrames) {
    const auto folder = test::CorpusPath("peterdn-gif-test-suite/gifs");
    int checked = 0;
    for (const auto& gif : test::FilesUnder(folder, {".gif"})) {
        if (gif.parent_path() != folder) continue;
        const std::string name = gif.stem().string();
        std::vector<test::RgbaImage> frames;
        for (int i = 0;; ++i) {
            const auto png = folder / "frames" / (name + "-" + std::to_string(i) + ".png");
            if (!std::filesystem::exists(png)) break;
            test::RgbaImage expected;
            ASSERT_TRUE(test::ReadPng(png.string(), expected)) << png;
            frames.push_back(expected);
        }
        CImgFile file;
        ASSERT_EQ(file.Load(gif.c_str()), kOk) << name;
        if (frames.empty()) continue;
        CompareWithFrames(name, file.image, frames, std::vector<int>(frames.size(), -1));
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

TEST(GifCorpus, ImageRsReferencesShowTheFirstPicture) {
    const auto images = test::CorpusPath("image-rs-image/images/gif");
    int checked = 0;
    for (const auto& gif : test::FilesUnder(images, {".gif"})) {
        const auto relative = std::filesystem::relative(gif, images);
        const auto reference =
            test::CorpusPath("image-rs-image/reference/gif") / (relative.string() + ".png");
        CImgFile file;
        ASSERT_EQ(file.Load(gif.c_str()), kOk) << relative;
        // oob.gif is one picture placed at (24, 24): a still picture keeps no position.
        if (!std::filesystem::exists(reference) || gif.filename() == "oob.gif") continue;
        test::RgbaImage expected;
        ASSERT_TRUE(test::ReadPng(reference.string(), expected));
        std::vector<Placed> pictures = Pictures(file.image);
        int compared = 0;
        EXPECT_EQ(Mismatches(pictures.front(), expected, compared), 0) << relative;
        if (OnScreen(pictures.front(), expected)) {
            EXPECT_GT(compared, 0) << relative;
        }
        ++checked;
    }
    EXPECT_GE(checked, 6);
}

// Broken, hostile and odd files: a result code, never a crash; a failed load
// keeps no pixels and a successful one is complete.
TEST(GifCorpus, EveryCorpusGifLoadsOrFailsCleanly) {
    int failed = 0, loaded = 0;
    for (const auto& gif : test::FilesUnder(test::CorpusPath(""), {".gif"})) {
        CImgFile file;
        const int result = file.Load(gif.c_str());
        if (result == kOk) {
            EXPECT_EQ(file.image.state, Complete) << gif;
            ++loaded;
        } else {
            EXPECT_TRUE(result == kDamaged || result == kNoMemory) << gif << " " << result;
            EXPECT_EQ(file.image.bits, nullptr) << gif;
            EXPECT_EQ(file.image.firstFrame, nullptr) << gif;
            ++failed;
        }
    }
    EXPECT_GT(loaded, 100);
    RecordProperty("loaded", loaded);
    RecordProperty("failed", failed);
}

TEST(GifCorpus, DeliberatelyBrokenFilesAreRefused) {
    for (const char* name :
         {"pillow/gif/zero_width.gif", "pillow/gif/decompression_bomb.gif",
          "gdk-pixbuf/fail/invalid.1.gif", "gdk-pixbuf/fail/bug778584.gif",
          "pygif-gif-test-suite/zero-size.gif", "pygif-gif-test-suite/no-data.gif"}) {
        CImgFile file;
        EXPECT_EQ(file.Load(test::CorpusPath(name).c_str()), kDamaged) << name;
        EXPECT_EQ(file.image.bits, nullptr) << name;
    }
}

}  // namespace
}  // namespace pelora
