// Metafile loading: the file checks, picture sizes and result codes, the
// viewport fitting of Windows metafiles, and the corpus pictures against
// their reference renderings.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/ByteReader.h"
#include "image/ImgFile.h"
#include "image/codecs/Metafile.h"
#include "image/codecs/MetafilePlayers.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/PngReference.h"
#include "tests/support/TestFiles.h"

// Font lookups for metafile text leak inside fontconfig (a system library,
// not ours); the leak checker leaves those alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace pelora {
namespace {

using test::ScratchDir;
using test::WriteBytes;

// Registered before any test (the fuzz regression test loads metafiles too).
const bool kRegistered = (RegisterMetafileCodecs(), true);

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

struct WmfRecord {
    uint16_t function;
    std::vector<int16_t> params;
};

// A Windows metafile; with `inch` non-zero it starts with a placeable header
// whose box is (0, 0, right, bottom).
std::vector<uint8_t> BuildWmf(const std::vector<WmfRecord>& records, uint16_t inch = 0,
                              int16_t right = 0, int16_t bottom = 0, bool badChecksum = false) {
    std::vector<uint8_t> out;
    if (inch != 0) {
        const uint16_t words[10] = {0xCDD7,          0x9AC6,           0,    0, 0,
                                    uint16_t(right), uint16_t(bottom), inch, 0, 0};
        uint16_t sum = 0;
        for (uint16_t w : words) {
            Put16(out, w);
            sum ^= w;
        }
        Put16(out, badChecksum ? uint16_t(sum ^ 1) : sum);
    }
    std::vector<uint8_t> body;
    for (const WmfRecord& r : records) {
        Put32(body, uint32_t(3 + r.params.size()));
        Put16(body, r.function);
        for (int16_t p : r.params)
            Put16(body, uint16_t(p));
    }
    Put32(body, 3);
    Put16(body, 0);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x300);
    Put32(out, uint32_t(9 + body.size() / 2));
    Put16(out, 8);
    Put32(out, 10);
    Put16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Black solid brush and null pen selected, then a rectangle over the window.
std::vector<WmfRecord> FillWindow(int16_t x, int16_t y) {
    return {{0x020C, {y, x}}, {0x02FC, {0, 0, 0, 0}},     // black solid brush -> object 0
            {0x012D, {0}},    {0x02FA, {5, 0, 0, 0, 0}},  // null pen -> object 1
            {0x012D, {1}},    {0x041B, {y, x, 0, 0}}};
}

int Load(const std::vector<uint8_t>& bytes, int code, CImgFile& image) {
    ScratchDir dir;
    const std::string path = dir.file(code == 10 ? "a.wmf" : "a.emf");
    WriteBytes(path, bytes);
    return image.Load(path.c_str(), code);
}

bool IsBlack(const ImageRecord& image, int x, int y) {
    return (test::PixelAt(image, x, y) & 0xFFFFFF) == 0;
}
bool IsWhite(const ImageRecord& image, int x, int y) {
    return (test::PixelAt(image, x, y) & 0xFFFFFF) == 0xFFFFFF;
}

TEST(MetafileTest, WmfChecksAndSizes) {
    CImgFile image;
    EXPECT_EQ(Load(BuildWmf({}, 1440, 1440, 720, true), 10, image), 2) << "wrong checksum";
    EXPECT_EQ(Load(std::vector<uint8_t>(20, 0), 10, image), 2) << "under 24 bytes";
    // The size field says more words than the file holds.
    std::vector<uint8_t> shortFile = BuildWmf({}, 0);
    StoreLE32(shortFile.data() + 6, 1000);
    EXPECT_EQ(Load(shortFile, 10, image), 2);

    ASSERT_EQ(Load(BuildWmf({}, 1440, 1440, 720), 10, image), 0);
    EXPECT_EQ(image.image.header.biWidth, 96);
    EXPECT_EQ(image.image.header.biHeight, 48);
    EXPECT_EQ(image.image.header.biBitCount, 24);
    EXPECT_EQ(image.image.kind, Metafile);
    EXPECT_EQ(image.image.compression, kCompressionMetafile);
    EXPECT_EQ(image.image.formatCode, 10);
    EXPECT_TRUE(IsWhite(image.image, 50, 20)) << "white background";

    ASSERT_EQ(Load(BuildWmf({}), 10, image), 0);
    const MetafileScreen screen = ReferenceScreen();
    EXPECT_EQ(image.image.header.biWidth, screen.horzRes);
    EXPECT_EQ(image.image.header.biHeight, screen.vertRes);
    EXPECT_EQ(screen.horzRes, 1920) << "no display in the tests: the fixed screen";
}

TEST(MetafileTest, WindowExtentFittedKeepingAspect) {
    // 100 x 100 pixels; a window twice as wide as high fills the width and
    // the top half.
    CImgFile image;
    ASSERT_EQ(Load(BuildWmf(FillWindow(200, 100), 96, 100, 100), 10, image), 0);
    ASSERT_EQ(image.image.header.biWidth, 100);
    EXPECT_TRUE(IsBlack(image.image, 2, 2));
    EXPECT_TRUE(IsBlack(image.image, 97, 47));
    EXPECT_TRUE(IsWhite(image.image, 50, 53));
    EXPECT_TRUE(IsWhite(image.image, 97, 97));

    // A file with its own viewport extent is not fitted...
    std::vector<WmfRecord> own = {{0x020E, {10, 10}}};
    for (const WmfRecord& r : FillWindow(200, 100))
        own.push_back(r);
    ASSERT_EQ(Load(BuildWmf(own, 96, 100, 100), 10, image), 0);
    EXPECT_TRUE(IsBlack(image.image, 5, 2));
    EXPECT_TRUE(IsWhite(image.image, 50, 20));
    // ...and the next file is again.
    CImgFile next;
    ASSERT_EQ(Load(BuildWmf(FillWindow(200, 100), 96, 100, 100), 10, next), 0);
    EXPECT_TRUE(IsBlack(next.image, 97, 47));
}

// An EMF with one rectangle; its frame (0.01 mm) is 2540 x 1270 unless given.
std::vector<uint8_t> BuildEmf(uint32_t version, uint32_t lengthField = 0, int32_t frameRight = 2540,
                              int32_t frameBottom = 1270) {
    std::vector<uint8_t> out;
    Put32(out, 1);
    Put32(out, 108);
    for (int32_t v : {0, 0, 99, 49, 0, 0, frameRight, frameBottom})
        Put32(out, uint32_t(v));  // bounds, frame
    Put32(out, 0x464D4520);
    Put32(out, version);
    Put32(out, lengthField != 0 ? lengthField : 152);
    Put32(out, 2);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int32_t v : {1920, 1080, 508, 286})
        Put32(out, uint32_t(v));  // device, millimetres
    out.resize(108, 0);
    Put32(out, 43);  // EMR_RECTANGLE, default black pen and white brush
    Put32(out, 24);
    for (int32_t v : {10, 10, 40, 30})
        Put32(out, uint32_t(v));
    Put32(out, 14);
    Put32(out, 20);
    out.resize(152, 0);
    return out;
}

TEST(MetafileTest, EmfChecksAndSize) {
    CImgFile image;
    EXPECT_EQ(Load(BuildEmf(0x10001), 25, image), 3);
    EXPECT_EQ(Load(BuildEmf(0x10000, 4000), 25, image), 2) << "length beyond the file";
    EXPECT_EQ(Load(std::vector<uint8_t>(99, 0), 25, image), 2);
    std::vector<uint8_t> badSignature = BuildEmf(0x10000);
    badSignature[40] ^= 1;
    EXPECT_EQ(Load(badSignature, 25, image), 2);

    ASSERT_EQ(Load(BuildEmf(0x10000), 25, image), 0);
    // 25.4 x 12.7 mm at 96 dpi; the reference screen's 286 mm height rounds it to 48.
    EXPECT_EQ(image.image.header.biWidth, 96);
    EXPECT_EQ(image.image.header.biHeight, 48);
    EXPECT_EQ(image.image.formatCode, 25);
    EXPECT_TRUE(IsBlack(image.image, 10, 20)) << "rectangle outline";
    EXPECT_TRUE(IsWhite(image.image, 20, 20));
}

// StretchDIBits of a 2 x 1 bitmap (blue, red) over the window (0, 0, 100, 100).
WmfRecord BlueRedBitmapRecord() {
    std::vector<uint8_t> dib;
    for (uint32_t v : {40u, 2u, 1u})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    for (uint8_t b : {255, 0, 0, 0, 0, 255, 0, 0})
        dib.push_back(b);
    std::vector<int16_t> params = {0x0020, 0x00CC, 0, 1, 2, 0, 0, 100, 100, 0, 0};
    for (size_t i = 0; i < dib.size(); i += 2)
        params.push_back(int16_t(dib[i] | dib[i + 1] << 8));
    return {0x0F43, params};
}

// Sets the pixel memory limit for one scope.
class MemoryLimit {
  public:
    explicit MemoryLimit(size_t bytes) : saved_(PixelMemoryLimit()) { SetPixelMemoryLimit(bytes); }
    ~MemoryLimit() { SetPixelMemoryLimit(saved_); }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

  private:
    size_t saved_;
};

TEST(MetafileTest, EveryBufferOfALoadCountsAgainstTheMemoryLimit) {
    // A 152-byte EMF whose frame makes a 429,066 x 720 picture: its 24-bit
    // record (927 MB) fits the 2 GiB limit alone, not with the 32-bit canvas
    // it is painted on (1.24 GB). Refused before anything is allocated.
    CImgFile huge;
    EXPECT_EQ(Load(BuildEmf(0x10000, 0, 11352371, 19067), 25, huge), 4);
    EXPECT_EQ(huge.image.header.biWidth, 429066);
    EXPECT_EQ(huge.image.header.biHeight, 720);
    EXPECT_NE(PixelBufferSize(429066, 720, 24), 0u) << "the record alone fits";
    EXPECT_EQ(huge.image.bits, nullptr);

    // 96 x 48: a record of 13,828 bytes, a canvas of 18,436, the file's 152.
    const struct {
        size_t limit;
        int result;
    } cases[] = {
        {13828 + 18436 + 152, 0},
        {13828 + 18436 + 152 - 1, 4},
        {13828 + 152, 4},
    };
    for (const auto& c : cases) {
        const MemoryLimit limit(c.limit);
        CImgFile image;
        EXPECT_EQ(Load(BuildEmf(0x10000), 25, image), c.result) << c.limit;
    }
}

TEST(MetafileTest, BitmapsInRecordsTakeWhatTheLoadLeaves) {
    // 100 x 100 (a record of 30,004 bytes, a canvas of 40,004) with a 2 x 1
    // bitmap stretched over it, which takes 20 bytes while it is converted.
    const std::vector<uint8_t> file =
        BuildWmf({{0x020C, {100, 100}}, BlueRedBitmapRecord()}, 96, 100, 100);
    const size_t footprint = 30004 + 40004 + file.size();
    for (size_t spare : {size_t{20}, size_t{19}}) {
        const MemoryLimit limit(footprint + spare);
        CImgFile image;
        ASSERT_EQ(Load(file, 10, image), 0) << spare;
        EXPECT_EQ(test::PixelAt(image.image, 20, 50) & 0xFFFFFF,
                  spare == 20 ? 0x0000FFu : 0xFFFFFFu)
            << spare;
    }
}

// Mean absolute channel difference between a rendering and a PNG reference.
double MeanError(const QImage& rendered, const std::string& referencePath) {
    test::RgbaImage reference;
    EXPECT_TRUE(test::ReadPng(referencePath, reference));
    EXPECT_EQ(rendered.width(), reference.width);
    EXPECT_EQ(rendered.height(), reference.height);
    if (rendered.width() != reference.width || rendered.height() != reference.height) return 255;
    double total = 0;
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x) {
            const uint32_t a = rendered.pixel(x, y), b = reference.at(x, y);
            for (int shift : {0, 8, 16}) {
                total += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
            }
        }
    }
    return total / (3.0 * rendered.width() * rendered.height());
}

TEST(MetafileTest, PillowDrawingsMatchTheirReferences) {
    // The references were drawn at 72 dpi (and 72 x 144): play into those sizes.
    const auto emf = test::ReadBytes(test::CorpusPath("pillow/wmf-emf/drawing.emf").string());
    QImage picture(82, 164, QImage::Format_RGB32);
    picture.fill(Qt::white);
    metafile::PlayEmf(emf.data(), emf.size(), picture, PixelMemoryLimit());
    const double emfError =
        MeanError(picture, test::CorpusPath("pillow/wmf-emf/drawing_emf_ref_72_144.png").string());
    EXPECT_LT(emfError, 5.0);

    std::printf("mean error against drawing_emf_ref_72_144.png: %.2f\n", emfError);
}

TEST(MetafileTest, StretchedBitmapAndRecordPastTheEnd) {
    // A 2 x 1 bitmap (blue, red) stretched over the 100 x 100 window, then a
    // record whose size runs past the file: playing stops, the picture stays.
    std::vector<uint8_t> file =
        BuildWmf({{0x020C, {100, 100}}, BlueRedBitmapRecord()}, 96, 100, 100);
    file.resize(file.size() - 6);  // drop the end record...
    Put32(file, 5000);             // ...for one far longer than the file
    Put16(file, 0x041B);
    CImgFile image;
    ASSERT_EQ(Load(file, 10, image), 0);
    EXPECT_EQ(test::PixelAt(image.image, 20, 50) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(test::PixelAt(image.image, 80, 50) & 0xFFFFFF, 0xFF0000u);
}

TEST(MetafileTest, CorpusMetafilesLoad) {
    int loaded = 0;
    for (const auto& path : test::FilesUnder(test::CorpusPath(""), {".wmf", ".emf"})) {
        const bool corrupted = path.string().find("corrupted") != std::string::npos;
        CImgFile image;
        const int code = path.extension() == ".wmf" ? 10 : 25;
        const int result = image.Load(path.c_str(), code);
        if (corrupted) {
            EXPECT_TRUE(result == 0 || image.image.bits == nullptr) << path;
            continue;
        }
        EXPECT_EQ(result, 0) << path;
        if (result == 0) {
            ++loaded;
            EXPECT_EQ(image.image.state, Complete);
        }
    }
    EXPECT_GT(loaded, 90);
}

}  // namespace
}  // namespace pelora
