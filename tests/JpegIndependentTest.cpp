// The JPEG loader against libjpeg-turbo's own djpeg, file by file and scale
// by scale, and four-component files against ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "image/ImgFile.h"
#include "image/Orientation.h"
#include "image/codecs/Jpeg.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

using test::PnmImage;

// Largest per-sample difference between a record and a PNM of the same size;
// -1 when the sizes or channel counts differ.
int WorstDifference(const ImageRecord& image, const PnmImage& pnm) {
    if (image.header.biWidth != pnm.width || image.header.biHeight != pnm.height) return -1;
    const bool grey = image.header.biBitCount == 8;
    if (grey != (pnm.channels == 1)) return -1;
    int worst = 0;
    for (int y = 0; y < pnm.height; ++y) {
        for (int x = 0; x < pnm.width; ++x) {
            const uint32_t ours = test::PixelAt(image, x, y);
            const uint8_t* theirs = &pnm.samples[(size_t(y) * pnm.width + x) * pnm.channels];
            const int r = int(ours >> 16 & 0xFF), g = int(ours >> 8 & 0xFF), b = int(ours & 0xFF);
            if (grey) {
                worst = std::max(worst, std::abs(r - theirs[0]));
            } else {
                worst = std::max({worst, std::abs(r - theirs[0]), std::abs(g - theirs[1]),
                                  std::abs(b - theirs[2])});
            }
        }
    }
    return worst;
}

// djpeg's exit status: 0 clean, 2 after warnings (output complete), 1 failed.
// At an eighth the loader upsamples chroma plainly (djpeg's -nosmooth).
int Djpeg(const std::string& path, int divisor, const std::string& out) {
    const std::string plain = divisor == 8 ? " -nosmooth" : "";
    const int status =
        test::RunCommand("djpeg -scale 1/" + std::to_string(divisor) + plain + " -pnm -outfile " +
                         test::Quoted(out) + " " + test::Quoted(path) + " 2>/dev/null");
    EXPECT_NE(status, 127) << "djpeg is missing (scripts/setup.sh installs libjpeg-turbo-progs)";
    return status;
}

// Every JPEG of the corpus: where djpeg decodes it, our pixels are its
// pixels (four-component files within 1: djpeg rounds, the record truncates);
// where it cannot, the load fails cleanly or succeeds with a whole picture.
TEST(JpegIndependent, CorpusFilesDecodeAsDjpegDoes) {
    // djpeg shows the rows as stored, whatever the orientation tag says.
    struct StoredRows {
        StoredRows() { SetAutoRotate(false); }
        ~StoredRows() { SetAutoRotate(true); }
    } storedRows;
    test::ScratchDir dir;
    const std::string out = dir.file("djpeg.pnm");
    int compared = 0;
    for (const auto& path : test::FilesUnder(test::CorpusPath(""), {".jpg", ".jpeg"})) {
        CImgFile file;
        const int result = file.Load(path.c_str());
        const int status = Djpeg(path, 1, out);
        PnmImage reference;
        if ((status == 0 || status == 2) && test::ReadPnm(out, reference)) {
            ASSERT_EQ(result, 0) << path;
            const bool fourComponents = file.image.compression == kCompressionJpegCmyk ||
                                        file.image.compression == kCompressionJpegYcck;
            const int worst = WorstDifference(file.image, reference);
            EXPECT_GE(worst, 0) << path;
            EXPECT_LE(worst, fourComponents ? 1 : 0) << path;
            ++compared;
        } else {
            EXPECT_TRUE(result == 0 ? file.image.state == Complete : file.image.bits == nullptr)
                << path;
        }
    }
    EXPECT_GE(compared, 55);
}

TEST(JpegIndependent, EveryScaleDecodesAsDjpegDoes) {
    test::ScratchDir dir;
    const OwnedRecord grey = test::MakeBlockRecord(203, 117, 8, false, true);
    ASSERT_EQ(SaveJpeg(dir.file("grey.jpg").c_str(), *grey, std::array<int32_t, 4>{80}.data()), 0);
    const std::string files[] = {
        test::CorpusPath("libjpeg-turbo/testorig.jpg").string(),
        test::CorpusPath("libjpeg-turbo/testimgint.jpg").string(),
        test::CorpusPath("libjpeg-turbo/testimgari.jpg").string(),
        test::CorpusPath("image-rs-image/images/jpg/progressive/cat.jpg").string(),
        test::CorpusPath("pillow/jpeg/pil_sample_cmyk.jpg").string(),
        dir.file("grey.jpg"),
    };
    const std::pair<int, int> percentAndDivisor[] = {{0, 1}, {49, 2}, {25, 4}, {12, 8}};
    for (const std::string& path : files) {
        for (const auto& [percent, divisor] : percentAndDivisor) {
            CImgFile file;
            file.decodeOption = percent;
            ASSERT_EQ(file.Load(path.c_str()), 0) << path;
            const std::string out = dir.file("scaled.pnm");
            ASSERT_EQ(Djpeg(path, divisor, out), 0) << path;
            PnmImage reference;
            ASSERT_TRUE(test::ReadPnm(out, reference));
            const bool fourComponents = file.image.compression == kCompressionJpegCmyk ||
                                        file.image.compression == kCompressionJpegYcck;
            const int tolerance = fourComponents ? 1 : 0;
            const int worst = WorstDifference(file.image, reference);
            EXPECT_GE(worst, 0) << path << " 1/" << divisor;
            EXPECT_LE(worst, tolerance) << path << " 1/" << divisor;
        }
    }
}

// A four-component file as other programs write it (Adobe's inverted samples) comes
// out as a 24-bit picture in the colours ImageMagick shows.
TEST(JpegIndependent, CmykFileMatchesImageMagick) {
    test::ScratchDir dir;
    const OwnedRecord source = test::MakeBlockRecord(64, 48, 24);
    const int32_t options[4] = {95, 0, 0, 0};
    ASSERT_EQ(SaveJpeg(dir.file("rgb.jpg").c_str(), *source, options), 0);
    ASSERT_EQ(
        test::RunCommand("convert " + test::Quoted(dir.file("rgb.jpg")) +
                         " -colorspace CMYK -quality 95 " + test::Quoted(dir.file("cmyk.jpg"))),
        0);
    ASSERT_EQ(test::RunCommand("convert " + test::Quoted(dir.file("cmyk.jpg")) + " -depth 8 " +
                               test::Quoted("ppm:" + dir.file("cmyk.ppm"))),
              0);
    CImgFile file;
    ASSERT_EQ(file.Load(dir.file("cmyk.jpg").c_str()), 0);
    // ImageMagick stores CMYK as YCCK, the way Adobe programs do.
    EXPECT_EQ(file.image.compression, kCompressionJpegYcck);
    EXPECT_EQ(file.loadedBitCount, 24);
    PnmImage reference;
    ASSERT_TRUE(test::ReadPnm(dir.file("cmyk.ppm"), reference));
    const int worst = WorstDifference(file.image, reference);
    EXPECT_GE(worst, 0);
    EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace pelora
