// Runs the EXIF reader over arbitrary bytes, both as a whole JPEG file (the
// segment search, the reader, the orientation rewrite) and as the block
// itself; then loads the bytes as a JPEG for a thumbnail, so that the
// embedded preview is decoded from whatever offsets the block names.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/ExifReader.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"

namespace {

std::string g_path;

// What the reader says must lie inside the block it read.
void CheckInside(const pelora::ExifInfo& info, size_t size) {
    if (info.orientation > 8) std::abort();
    if (info.orientationOffset != 0 && info.orientationOffset + 2 > size) std::abort();
    if (info.thumbnailLength != 0 &&
        (info.thumbnailOffset > size || info.thumbnailLength > size - info.thumbnailOffset))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_path = std::string(folder) + "/pelora-fuzz-exif-" + std::to_string(getpid());
    pelora::SetPixelMemoryLimit(size_t{256} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelora::ExifInfo info;
    if (pelora::ReadExif(data, size, info)) CheckInside(info, size);

    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    if (pelora::FindExifSegment(data, size, block, blockSize)) {
        if (block < data || blockSize > size - size_t(block - data)) std::abort();
        if (pelora::ReadExif(block, blockSize, info)) CheckInside(info, blockSize);
        std::vector<uint8_t> copy(block, block + blockSize);
        if (pelora::WriteExifOrientation(copy.data(), copy.size(), 1) &&
            (!pelora::ReadExif(copy.data(), copy.size(), info) || info.orientation != 1))
            std::abort();
    }

    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    pelora::CImgFile image;
    image.decodeWidth = 80;
    image.decodeHeight = 66;
    image.forThumbnail = true;
    const int result = image.Load(g_path.c_str(), pelora::kFormatJpeg);
    if (result == 0 && image.image.state != pelora::Complete) std::abort();
    if (result != 0 && image.image.bits != nullptr) std::abort();
    return 0;
}
