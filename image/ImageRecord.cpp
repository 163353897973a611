/*
 * Sizes, allocates and frees the pixel buffers, frame chains and play sequences of an ImageRecord,
 * and makes deep copies of a record. Every buffer size goes through PixelBufferSize, which applies
 * a process-wide limit held in an atomic so that it can be changed while loaders read it.
 * ReleaseRecord empties a record completely, while DropPictures frees only the picture data and
 * keeps the header. SnapshotCopy duplicates the pixels, sequence and frames, and FreeSnapshot
 * releases the whole copy.
 */
#include "image/ImageRecord.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pelora {
namespace {

// The default limit is 2 GiB (2 << 30).
std::atomic<size_t> g_pixelMemoryLimit{size_t{2} << 30};

template <typename Record>
uint8_t* CopyPixels(const Record& source) {
    if (source.bits == nullptr) return nullptr;
    // The size is recomputed from the header, so the header's width, height and depth must
    // describe the buffer being copied.
    const size_t size =
        PixelBufferSize(source.header.biWidth, source.header.biHeight, source.header.biBitCount);
    if (size == 0) return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy != nullptr) std::memcpy(copy, source.bits, size);
    return copy;
}

}  // namespace

int32_t RowStride(int32_t width, int32_t depth) {
    // 64-bit arithmetic keeps width * depth from overflowing. Example: width 10 at 24 bits gives
    // 240 + 31 = 271, divided by 32 is 8 words, times 4 is 32 bytes.
    const int64_t bitsPerRow = int64_t{width} * depth + 31;
    const int64_t stride = bitsPerRow / 32 * 4;
    // A negative width gives a negative stride, which also returns -1.
    if (stride < 0 || stride > INT32_MAX) return -1;
    return static_cast<int32_t>(stride);
}

size_t PixelBufferSize(int32_t width, int32_t height, int32_t depth) {
    if (width <= 0 || height <= 0 || depth <= 0) return 0;
    const int32_t stride = RowStride(width, depth);
    if (stride <= 0) return 0;
    // Four spare bytes follow the last row. Example: 10 × 5 at 24 bits gives 32 × 5 + 4 = 164
    // bytes.
    const uint64_t size = uint64_t(stride) * uint64_t(height) + 4;
    if (size > g_pixelMemoryLimit.load(std::memory_order_relaxed)) return 0;
    return static_cast<size_t>(size);
}

uint8_t* AllocatePixels(int32_t width, int32_t height, int32_t depth) {
    const size_t size = PixelBufferSize(width, height, depth);
    if (size == 0) return nullptr;
    // calloc zero-fills the buffer, which the 4-bit widening in NormalisePicture relies on when it
    // ORs nibbles in.
    auto* pixels = static_cast<uint8_t*>(std::calloc(size, 1));
    // Large pictures fault their pages in 2 MiB at a time where the kernel
    // allows it: far fewer faults while a decoder fills them.
    constexpr size_t kHugePage = size_t{2} << 20;
    // The hint applies only to buffers of 8 MiB or more. The start is rounded up and the end down
    // to 2 MiB boundaries so that madvise covers only whole huge pages inside the buffer; its
    // result is ignored.
    if (pixels != nullptr && size >= 4 * kHugePage) {
        const uintptr_t begin =
            (reinterpret_cast<uintptr_t>(pixels) + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(pixels) + size) & ~(kHugePage - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return pixels;
}

void SetPixelMemoryLimit(size_t bytes) {
    g_pixelMemoryLimit.store(bytes);
}

size_t PixelMemoryLimit() {
    return g_pixelMemoryLimit.load();
}

int SetMasksByDepth(int32_t depth, bool hasAlpha, uint32_t* red, uint32_t* green, uint32_t* blue,
                    uint32_t* alpha) {
    *red = *green = *blue = *alpha = 0;
    switch (depth) {
        case 1:
        case 4:
        case 8:
            return 0;
        case 15:
        // Depths 15 and 16 both get the 5-5-5 masks.
        case 16:
            *red = 0x7C00;
            *green = 0x03E0;
            *blue = 0x001F;
            return 0;
        case 24:
        case 32:
            *red = 0xFF0000;
            *green = 0x00FF00;
            *blue = 0x0000FF;
            // An alpha mask is set only at 32 bits and only when it is asked for.
            if (depth == 32 && hasAlpha) *alpha = 0xFF000000u;
            return 0;
        default:
            // All four masks were already zeroed above.
            return -1;
    }
}

int SetMasksByDepth(ImageRecord& image, int32_t depth, bool hasAlpha) {
    return SetMasksByDepth(depth, hasAlpha, &image.redMask, &image.greenMask, &image.blueMask,
                           &image.alphaMask);
}

void ReleaseRecord(ImageRecord& image) {
    FrameRecord* frame = image.firstFrame;
    while (frame != nullptr) {
        FrameRecord* next = frame->next;
        FreeFrame(frame);
        frame = next;
    }
    std::free(image.bits);
    std::free(image.sequence);
    // Zero-filling sets the state to Empty and nulls every pointer, so a second release frees
    // nothing.
    std::memset(&image, 0, sizeof image);
}

void DropPictures(ImageRecord& image) {
    for (FrameRecord* frame = image.firstFrame; frame != nullptr;) {
        FrameRecord* next = frame->next;
        FreeFrame(frame);
        frame = next;
    }
    image.firstFrame = nullptr;
    std::free(image.bits);
    image.bits = nullptr;
    std::free(image.sequence);
    image.sequence = nullptr;
    image.sequenceLength = 0;
    image.imageCount = 0;
    // Only a Complete record falls back; InfoRead and Empty stay as they are.
    if (image.state == Complete) image.state = InfoRead;
}

FrameRecord* NewFrame() {
    auto* frame = static_cast<FrameRecord*>(std::calloc(1, sizeof(FrameRecord)));
    if (frame == nullptr) return nullptr;
    // Everything else stays zero from calloc, including every pointer.
    frame->index = 1;
    frame->transparentColour = kNoTransparentColour;
    return frame;
}

void FreeFrame(FrameRecord* frame) {
    if (frame == nullptr) return;
    std::free(frame->bits);
    std::free(frame);
}

RecordSnapshot* SnapshotCopy(const ImageRecord& image, uint16_t loadedBitCount) {
    auto* snapshot = static_cast<RecordSnapshot*>(std::calloc(1, sizeof(RecordSnapshot)));
    if (snapshot == nullptr) return nullptr;
    // The struct copy takes the source's pointers, and they are nulled at once so that a failure
    // below never frees the source's buffers.
    snapshot->image = image;
    snapshot->loadedBitCount = loadedBitCount;
    ImageRecord& copy = snapshot->image;
    copy.bits = nullptr;
    copy.sequence = nullptr;
    copy.firstFrame = nullptr;

    bool complete = true;
    if (image.bits != nullptr) {
        copy.bits = CopyPixels(image);
        complete = copy.bits != nullptr;
    }
    if (complete && image.sequence != nullptr && image.sequenceLength > 0) {
        const size_t bytes = size_t(image.sequenceLength) * sizeof(int32_t);
        copy.sequence = static_cast<int32_t*>(std::malloc(bytes));
        if (copy.sequence != nullptr) std::memcpy(copy.sequence, image.sequence, bytes);
        complete = copy.sequence != nullptr;
    }
    FrameRecord* last = nullptr;
    for (const FrameRecord* frame = image.firstFrame; complete && frame != nullptr;
         frame = frame->next) {
        auto* frameCopy = static_cast<FrameRecord*>(std::malloc(sizeof(FrameRecord)));
        if (frameCopy == nullptr) {
            complete = false;
            break;
        }
        *frameCopy = *frame;
        frameCopy->bits = nullptr;
        // Each copied frame points to the snapshot's own record, not to the source.
        frameCopy->owner = &copy;
        frameCopy->prev = last;
        frameCopy->next = nullptr;
        (last != nullptr ? last->next : copy.firstFrame) = frameCopy;
        last = frameCopy;
        if (frame->bits != nullptr) {
            frameCopy->bits = CopyPixels(*frame);
            complete = frameCopy->bits != nullptr;
        }
    }
    if (!complete) {
        // A partial copy is released through ReleaseRecord, which frees only what was copied.
        FreeSnapshot(snapshot);
        return nullptr;
    }
    return snapshot;
}

void FreeSnapshot(RecordSnapshot* snapshot) {
    if (snapshot == nullptr) return;
    ReleaseRecord(snapshot->image);
    std::free(snapshot);
}

}  // namespace pelora
