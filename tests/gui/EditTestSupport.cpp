/*
 * Writes two-colour BMP fixtures with the program's own BMP codec, and loads a file to report its
 * size and result code.
 */
#include "tests/gui/EditTestSupport.h"

#include <stdexcept>

#include "image/codecs/Bmp.h"
#include "tests/support/Records.h"

namespace pelora::test {

void WriteTwoColourBmp(const std::string& path, int width, int height, uint32_t left,
                       uint32_t right) {
    TestRecord record(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            record.set(x, y, x < width / 2 ? left : right);
    const int32_t options[4] = {};
    if (SaveBmp(path.c_str(), record.image, options) != 0)
        throw std::runtime_error("cannot write " + path);
}

FileInfo LoadInfo(const std::string& path, CImgFile* keep) {
    CImgFile own;
    // A CImgFile from the caller receives the loaded image and keeps it afterwards; without one, a
    // local object is used and discarded.
    CImgFile& file = keep != nullptr ? *keep : own;
    FileInfo info;
    info.result = file.Load(path.c_str());
    // Width and height are filled in only on a zero result with pixel data; otherwise they stay 0
    // and only the result code tells what happened.
    if (info.result == 0 && file.image.bits != nullptr) {
        info.width = file.image.header.biWidth;
        info.height = file.image.header.biHeight;
    }
    return info;
}

}  // namespace pelora::test
