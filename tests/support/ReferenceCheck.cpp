#include "tests/support/ReferenceCheck.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "image/ImgFile.h"
#include "tests/support/PixelProbe.h"

namespace pelora::test {

std::string CompareRgb(const ImageRecord& image, const RgbaImage& reference, int tolerance) {
    if (image.header.biWidth != reference.width || image.header.biHeight != reference.height) {
        return "size " + std::to_string(image.header.biWidth) + "x" +
               std::to_string(image.header.biHeight) + ", reference " +
               std::to_string(reference.width) + "x" + std::to_string(reference.height);
    }
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            const uint32_t want = reference.at(x, y);
            if ((want >> 24) == 0) continue;
            const uint32_t got = PixelAt(image, x, y) | 0xFF000000u;
            if (ChannelDistance(got, want | 0xFF000000u) > tolerance) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel %d,%d is %06X, reference %06X", x, y,
                              got & 0xFFFFFFu, want & 0xFFFFFFu);
                return text;
            }
        }
    }
    return {};
}

std::string LoadAndCompare(const std::string& path, const std::string& referencePng, int tolerance) {
    RgbaImage reference;
    if (!ReadPng(referencePng, reference)) return "cannot read " + referencePng;
    CImgFile file;
    const int rc = file.Load(path.c_str());
    if (rc != 0) return "load result " + std::to_string(rc);
    return CompareRgb(file.image, reference, tolerance);
}

void RunTool(const std::string& command) {
    const int status = std::system((command + " 2>&1").c_str());
    if (status != 0) throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
}

RgbaImage DecodeWithImageMagick(const std::string& path, const std::string& scratchPng) {
    RunTool("convert '" + path + "' PNG32:'" + scratchPng + "'");
    RgbaImage image;
    if (!ReadPng(scratchPng, image)) throw std::runtime_error("cannot read " + scratchPng);
    return image;
}

}  // namespace pelora::test
