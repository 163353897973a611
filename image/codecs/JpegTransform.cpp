#include "image/codecs/JpegTransform.h"

#include <turbojpeg.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "image/ExifReader.h"
#include "image/FileIO.h"
#include "image/Orientation.h"
#include "image/ResultCode.h"

namespace pelora {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct BufferFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The eight arrangements of a picture, numbered as orientation tags are:
// each as the matrix that takes a stored pixel's place (counted from the
// centre, y down) to its shown place.
struct Arrangement {
    int a, b, c, d;  // x' = a x + b y, y' = c x + d y
};
constexpr Arrangement kArrangements[9] = {
    {1, 0, 0, 1}, {1, 0, 0, 1},  {-1, 0, 0, 1},  {-1, 0, 0, -1}, {1, 0, 0, -1},
    {0, 1, 1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
};

int ArrangementOf(JpegTransformOp op) {
    switch (op) {
        case JpegTransformOp::Rotate90:
            return 6;
        case JpegTransformOp::Rotate180:
            return 3;
        case JpegTransformOp::Rotate270:
            return 8;
        case JpegTransformOp::Mirror:
            return 2;
        case JpegTransformOp::Flip:
            return 4;
    }
    return 1;
}

// `after` applied to a picture already arranged by `before`, as one arrangement.
int Compose(int after, int before) {
    const Arrangement& p = kArrangements[after];
    const Arrangement& q = kArrangements[before];
    const Arrangement r{p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d, p.c * q.a + p.d * q.c,
                        p.c * q.b + p.d * q.d};
    for (int n = 1; n <= 8; ++n) {
        const Arrangement& k = kArrangements[n];
        if (k.a == r.a && k.b == r.b && k.c == r.c && k.d == r.d) return n;
    }
    return 1;
}

int TjOp(int arrangement) {
    static constexpr int kOps[9] = {TJXOP_NONE,   TJXOP_NONE,       TJXOP_HFLIP,
                                    TJXOP_ROT180, TJXOP_VFLIP,      TJXOP_TRANSPOSE,
                                    TJXOP_ROT90,  TJXOP_TRANSVERSE, TJXOP_ROT270};
    return kOps[arrangement];
}

// Whether the edges the transform moves end on a whole coding block.
bool Perfect(int tjOp, int width, int height, int subsampling) {
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP) return false;
    const bool wholeWidth = width % tjMCUWidth[subsampling] == 0;
    const bool wholeHeight = height % tjMCUHeight[subsampling] == 0;
    switch (tjOp) {
        case TJXOP_HFLIP:
        case TJXOP_ROT270:
            return wholeWidth;
        case TJXOP_VFLIP:
        case TJXOP_ROT90:
            return wholeHeight;
        case TJXOP_ROT180:
        case TJXOP_TRANSVERSE:
            return wholeWidth && wholeHeight;
        default:  // none and the transposition move no edge
            return true;
    }
}

// The file's orientation as it is shown (1 when it is not turned on showing).
int ShownOrientation(const std::vector<uint8_t>& bytes) {
    const uint8_t* block = nullptr;
    size_t size = 0;
    ExifInfo exif;
    if (!AutoRotate() || !FindExifSegment(bytes.data(), bytes.size(), block, size) ||
        !ReadExif(block, size, exif) || exif.orientation == 0)
        return 1;
    return exif.orientation;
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
    // The turn is of the picture as shown: the stored rows get the file's
    // orientation and the turn together, and the tag becomes 1.
    const int tjOp = TjOp(Compose(ArrangementOf(op), ShownOrientation(bytes)));
    if (!Perfect(tjOp, width, height, subsampling)) return kRefused;

    tjtransform transform{};
    transform.op = tjOp;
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
