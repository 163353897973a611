// Files written by ImageMagick and netpbm load with the pixels those tools
// decode, and what our savers write reads back the same in ImageMagick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/ImgFile.h"
#include "image/ResultCode.h"
#include "tests/support/PixelProbe.h"
#include "tests/support/ReferenceCheck.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

struct WrittenFile {
    const char* name;    // file name; its extension picks our codec
    const char* write;   // shell command; $S is the source PNG, $O the output
    const char* decode;  // empty: ImageMagick; else a command writing PNG $P from $O
    // Passed to CompareRgb with the reference. The 16-bit TGA cases allow 8 because they are
    // written at 5 bits per channel.
    int tolerance;
};

std::string Expand(std::string command, const std::string& source, const std::string& out,
                   const std::string& png) {
    // Keys are replaced in the order $S, $O, $P. Each occurrence becomes the value in single
    // quotes, so a path reaches the shell as one word: "convert $S $O" becomes "convert '/src.png'
    // '/out.tga'".
    for (const auto& [key, value] :
         {std::pair{"$S", source}, std::pair{"$O", out}, std::pair{"$P", png}}) {
        for (size_t at = command.find(key); at != std::string::npos;
             at = command.find(key, at + value.size())) {
            command.replace(at, 2, "'" + value + "'");
        }
    }
    return command;
}

void CheckWrittenFiles(const std::vector<WrittenFile>& cases) {
    test::ScratchDir dir;
    const std::string source = test::CorpusPath("pillow/reference/hopper.png");
    for (const auto& c : cases) {
        const std::string out = dir.file(c.name);
        const std::string png = dir.file(std::string(c.name) + ".png");
        // The tool writes the file under test. The reference then comes from ImageMagick, or from
        // the case's own decoder turning that file back into a PNG.
        test::RunTool(Expand(c.write, source, out, png));
        test::RgbaImage reference;
        if (*c.decode == '\0') {
            reference = test::DecodeWithImageMagick(out, png);
        } else {
            test::RunTool(Expand(c.decode, source, out, png));
            ASSERT_TRUE(test::ReadPng(png, reference)) << c.name;
        }
        CImgFile file;
        // Our loader picks the codec from the extension of out. CompareRgb must then return an
        // empty string, meaning no difference beyond the tolerance.
        ASSERT_EQ(file.Load(out.c_str()), kOk) << c.name << ": " << c.write;
        EXPECT_EQ(test::CompareRgb(file.image, reference, c.tolerance), "")
            << c.name << ": " << c.write;
    }
}

TEST(IndependentFiles, TgaFromImageMagickAndNetpbm) {
    // TGA written raw and with RLE, bottom-up and with -orient TopLeft, at 16, 24 and 32 bits,
    // paletted and grey, by both tool sets.
    CheckWrittenFiles({
        {"raw24.tga", "convert $S -compress None $O", "", 0},
        {"rle24.tga", "convert $S -compress RLE $O", "", 0},
        {"raw24top.tga", "convert $S -orient TopLeft -compress None $O", "", 0},
        {"rle24top.tga", "convert $S -orient TopLeft -compress RLE $O", "", 0},
        {"raw16.tga", "convert $S -depth 5 -compress None $O", "", 8},
        {"rle16.tga", "convert $S -depth 5 -compress RLE $O", "", 8},
        {"raw32.tga", "convert $S -alpha on -type TrueColorAlpha -compress None $O", "", 0},
        {"rle32top.tga",
         "convert $S -alpha on -type TrueColorAlpha -orient TopLeft -compress RLE $O", "", 0},
        {"raw8map.tga", "convert $S -type Palette -compress None $O", "", 0},
        {"rle8map.tga", "convert $S -type Palette -compress RLE $O", "", 0},
        {"raw8grey.tga", "convert $S -type Grayscale -compress None $O", "", 0},
        {"rle8grey.tga", "convert $S -type Grayscale -compress RLE $O", "", 0},
        {"netpbm24.tga", "pngtopam $S | ppmtotga -rgb -norle > $O", "tgatoppm $O | pnmtopng > $P",
         0},
        {"netpbm24rle.tga", "pngtopam $S | ppmtotga -rgb > $O", "tgatoppm $O | pnmtopng > $P", 0},
        {"netpbm8grey.tga", "pngtopam $S | ppmtopgm | ppmtotga -mono > $O",
         "tgatoppm $O | pnmtopng > $P", 0},
    });
}

TEST(IndependentFiles, PcxFromImageMagickAndNetpbm) {
    // PCX at 24 and 8 bits from ImageMagick, and netpbm's 1-bit, 16-colour, 8-bit and 24-bit
    // outputs.
    CheckWrittenFiles({
        {"im24.pcx", "convert $S -type TrueColor $O", "", 0},
        {"im8.pcx", "convert $S -type Palette $O", "", 0},
        {"netpbm1.pcx", "pngtopam $S | ppmtopgm | pgmtopbm | ppmtopcx > $O",
         "pcxtoppm $O | pnmtopng > $P", 0},
        {"netpbm4.pcx", "pngtopam $S | pnmquant 16 | ppmtopcx > $O", "pcxtoppm $O | pnmtopng > $P",
         0},
        {"netpbm8.pcx", "pngtopam $S | pnmquant 200 | ppmtopcx -8bit > $O",
         "pcxtoppm $O | pnmtopng > $P", 0},
        {"netpbm24.pcx", "pngtopam $S | ppmtopcx -24bit > $O", "pcxtoppm $O | pnmtopng > $P", 0},
    });
}

TEST(IndependentFiles, PnmFromImageMagickAndNetpbm) {
    // Binary and plain (-compress none) PPM, PGM and PBM, plus netpbm's own outputs.
    CheckWrittenFiles({
        {"raw.ppm", "convert $S $O", "", 0},
        {"plain.ppm", "convert $S -compress none $O", "", 0},
        {"raw.pgm", "convert $S -colorspace Gray $O", "", 0},
        {"plain.pgm", "convert $S -colorspace Gray -compress none $O", "", 0},
        {"raw.pbm", "convert $S -monochrome $O", "", 0},
        {"plain.pbm", "convert $S -monochrome -compress none $O", "", 0},
        {"netpbm.pnm", "pngtopam $S | pamtopnm > $O", "pnmtopng $O > $P", 0},
        {"netpbmplain.ppm", "pngtopam $S | pnmtoplainpnm > $O", "pnmtopng $O > $P", 0},
        {"netpbmplain.pgm", "pngtopam $S | ppmtopgm | pnmtoplainpnm > $O", "pnmtopng $O > $P", 0},
        {"netpbmplain.pbm", "pngtopam $S | ppmtopgm | pgmtopbm | pnmtoplainpnm > $O",
         "pnmtopng $O > $P", 0},
    });
}

TEST(IndependentFiles, XbmFromImageMagickAndNetpbm) {
    // Also covers the X10 variant written by pbmtox10bm.
    CheckWrittenFiles({
        {"im.xbm", "convert $S -monochrome $O", "", 0},
        {"netpbm.xbm", "pngtopam $S | ppmtopgm | pgmtopbm | pbmtoxbm > $O",
         "xbmtopbm $O | pnmtopng > $P", 0},
        {"netpbm10.xbm", "pngtopam $S | ppmtopgm | pgmtopbm | pbmtox10bm > $O",
         "xbmtopbm $O | pnmtopng > $P", 0},
    });
}

// Saves `image` under `name` and compares ImageMagick's reading of it with the record.
void CheckReadBack(const ImageRecord& image, const std::string& name, int formatCode, int form,
                   int tolerance) {
    test::ScratchDir dir;
    CImgFile file;
    file.image = image;
    // Only the first option is set: the form this case asks for.
    const int32_t options[4] = {form, 0, 0, 0};
    const int rc = file.Save(dir.file(name).c_str(), formatCode, options);
    // This pointer in file.image was copied from image. Clearing it before the assertion can
    // return leaves the pixels with the caller's record whatever Save returned.
    file.image.bits = nullptr;
    ASSERT_EQ(rc, kOk) << name;
    const test::RgbaImage decoded =
        test::DecodeWithImageMagick(dir.file(name), dir.file(name + ".png"));
    int opaque = 0;
    for (uint32_t pixel : decoded.pixels)
        opaque += (pixel >> 24) == 0xFF;
    EXPECT_EQ(opaque, decoded.width * decoded.height) << name << ": ImageMagick sees transparency";
    EXPECT_EQ(test::CompareRgb(image, decoded, tolerance), "") << name;
}

TEST(IndependentFiles, WhatOurSaversWriteReadsBackInImageMagick) {
    // The default 37 x 11 size gives rows that need padding; 37 pixels at 24 bits are 111 bytes.
    auto record = [](int depth, int width = 37, int height = 11) {
        OwnedRecord owned;
        test::FillPattern(*owned, width, height, depth);
        if (depth == 1) {
            owned->palette[0] = RGBQUAD{255, 255, 255, 0};
            owned->palette[1] = RGBQUAD{0, 0, 0, 0};
        }
        return owned;
    };
    const struct {
        int depth;
        const char* name;
        int code, form, tolerance;
    } cases[] = {
        {8, "a.tga", 7, 0, 0},  {16, "b.tga", 7, 0, 8},  {24, "c.tga", 7, 0, 0},
        {32, "d.tga", 7, 0, 0}, {1, "a.pcx", 8, 0, 0},   {4, "b.pcx", 8, 0, 0},
        {8, "c.pcx", 8, 0, 0},  {24, "d.pcx", 8, 0, 0},  {1, "a.pbm", 29, 0, 0},
        {1, "b.pbm", 29, 1, 0}, {24, "c.ppm", 31, 0, 0}, {24, "d.ppm", 31, 1, 0},
        {1, "a.xbm", 24, 0, 0},
    };
    // Each case gives the depth, the file name, the format code passed to Save, the form option
    // and the tolerance. Several formats appear at both form 0 and form 1.
    for (const auto& c : cases) {
        OwnedRecord owned = record(c.depth);
        ImageRecord& image = *owned;
        if (c.depth == 16 || c.depth == 32) {
            // ImageMagick takes the spare bits of these pixels for alpha even
            // though the file declares none; keep them opaque in its terms.
            for (int32_t y = 0; y < image.header.biHeight; ++y) {
                uint8_t* row = image.bits + size_t(y) * RowStride(image.header.biWidth, c.depth);
                for (int32_t x = 0; x < image.header.biWidth; ++x) {
                    if (c.depth == 32)
                        row[4 * x + 3] = 0xFF;
                    else
                        row[2 * x + 1] |= 0x80;
                }
            }
        }
        CheckReadBack(image, c.name, c.code, c.form, c.tolerance);
    }
    // Greymaps hold grey levels; palette records come out as their luminance.
    OwnedRecord grey = record(8);
    // A ramp palette makes each index its own grey level, so the luminance the greymap saver
    // writes equals the index.
    for (int i = 0; i < 256; ++i)
        grey->palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    CheckReadBack(*grey, "e.pgm", 30, 0, 0);
    CheckReadBack(*grey, "f.pgm", 30, 1, 0);
}

}  // namespace
}  // namespace pelora
