#include "image/codecs/JpegTransform.h"

#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/ExifReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

int TjOp(JpegTransformOp op) {
    switch (op) {
        case JpegTransformOp::Rotate90:
            return TJXOP_ROT90;
        case JpegTransformOp::Rotate180:
            return TJXOP_ROT180;
        case JpegTransformOp::Rotate270:
            return TJXOP_ROT270;
        case JpegTransformOp::Mirror:
            return TJXOP_HFLIP;
        case JpegTransformOp::Flip:
            return TJXOP_VFLIP;
    }
    return TJXOP_NONE;
}

// Whether the edges the transform moves end on a whole coding block.
bool Perfect(JpegTransformOp op, int width, int height, int subsampling) {
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP) return false;
    const bool wholeWidth = width % tjMCUWidth[subsampling] == 0;
    const bool wholeHeight = height % tjMCUHeight[subsampling] == 0;
    switch (op) {
        case JpegTransformOp::Mirror:
        case JpegTransformOp::Rotate270:
            return wholeWidth;
        case JpegTransformOp::Flip:
        case JpegTransformOp::Rotate90:
            return wholeHeight;
        case JpegTransformOp::Rotate180:
            return wholeWidth && wholeHeight;
    }
    return false;
}

}  // namespace

int TransformJpegFile(const char* path, JpegTransformOp op) {
    std::vector<uint8_t> bytes;
    if (int read = ReadWholeFile(path, bytes); read != kOk) return read;
    if (bytes.empty()) return kDamaged;
    std::unique_ptr<void, HandleCloser> handle(tjInitTransform());
    if (!handle) return kNoMemory;
    int width = 0, height = 0, subsampling = -1, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()),
                            &width, &height, &subsampling, &colourspace) != 0)
        return kDamaged;
    if (!Perfect(op, width, height, subsampling)) return kRefused;

    tjtransform transform{};
    transform.op = TjOp(op);
    transform.options = TJXOPT_PERFECT;
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int failed =
        tjTransform(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), 1,
                    &output, &outputSize, &transform, 0);
    std::unique_ptr<unsigned char, BufferFree> owned(output);
    if (failed != 0 || output == nullptr || outputSize == 0) return kDamaged;
    // The pixels now stand as they were turned: an orientation tag copied
    // with the EXIF block would turn them a second time.
    const uint8_t* exif = nullptr;
    size_t exifSize = 0;
    if (FindExifSegment(output, outputSize, exif, exifSize))
        (void)WriteExifOrientation(output + (exif - output), exifSize, 1);

    SafeOutputFile out;
    if (!out.open(path) || !out.write(output, outputSize) || !out.commit()) return kFileError;
    return kOk;
}

}  // namespace pelora
