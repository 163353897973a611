/*
 * Tests the image record helpers: the bitmap struct layout, row strides, pixel buffer sizes under
 * a process-wide memory limit, the depth-to-mask table, frame allocation and release, and deep
 * snapshot copies. The OwnedRecord and OwnedFrame tests check that a move hands over a record and
 * its frame chain whole. MakeAnimation builds a record whose frames are linked both ways, point
 * back to their owner and are listed in a sequence. The release, snapshot and owner tests then
 * take that record apart. AllZero checks that a released or moved-from record is all zero bytes,
 * and Held captures the three heap pointers to show that the same allocations changed owner.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "image/ImageRecord.h"
#include "image/ImgFile.h"
#include "image/OwnedRecord.h"
#include "tests/support/GifBytes.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

bool AllZero(const void* p, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

// A record of width x height at depth with a chain of `frames` frames, each
// with its own pixels, and a sequence playing them in order.
void MakeAnimation(ImageRecord& image, int frames) {
    // A 5x3, 8-bit picture with 256 colours used. The frames copy this header.
    image.header = BITMAPINFOHEADER{40, 5, 3, 1, 8, 0, 0, 0, 0, 256, 0};
    image.bits = AllocatePixels(5, 3, 8);
    // Five 8-bit pixels round up to an 8-byte row, so three rows are 24 bytes, filled here with 0
    // to 23.
    for (int i = 0; i < 24; ++i)
        image.bits[i] = uint8_t(i);
    image.kind = Animation;
    image.imageCount = frames + 1;
    image.sequenceLength = frames;
    image.sequence = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * frames));
    FrameRecord* last = nullptr;
    for (int i = 1; i <= frames; ++i) {
        FrameRecord* frame = NewFrame();
        frame->header = image.header;
        frame->bits = AllocatePixels(5, 3, 8);
        // Frame i's first byte is 100 + i, so tests can tell frames and their copies apart.
        frame->bits[0] = uint8_t(100 + i);
        frame->index = i;
        frame->owner = &image;
        frame->prev = last;
        (last ? last->next : image.firstFrame) = frame;
        last = frame;
        // The sequence plays frame indices 1 to `frames` in order.
        image.sequence[i - 1] = i;
    }
    image.state = Complete;
}

TEST(ImageRecord, LayoutMatchesTheBitmapStructures) {
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
    EXPECT_EQ(sizeof(RGBQUAD), 4u);
    // The pixel pointer follows the 40-byte header and a 256-entry RGBQUAD table of 1024 bytes.
    EXPECT_EQ(offsetof(ImageRecord, bits), 40u + 1024u);
}

TEST(ImageRecord, RowStrideRoundsUpToWholeWords) {
    struct Case {
        int32_t width, depth, stride;
    };
    // Strides round up to whole 4-byte words. For example, 33 1-bit pixels need 5 bytes, which
    // round to 8, and 13 3-bit pixels need 39 bits, also 8 bytes. A width of 0 gives 0.
    for (const Case c :
         {Case{1, 1, 4}, Case{32, 1, 4}, Case{33, 1, 8}, Case{7, 4, 4}, Case{9, 4, 8},
          Case{3, 8, 4}, Case{5, 8, 8}, Case{1, 24, 4}, Case{3, 24, 12}, Case{5, 24, 16},
          Case{3, 16, 8}, Case{3, 32, 12}, Case{13, 3, 8}, Case{0, 24, 0}}) {
        EXPECT_EQ(RowStride(c.width, c.depth), c.stride) << c.width << "x" << c.depth;
    }
    EXPECT_LT(RowStride(INT32_MAX, 32), 0) << "overflow is reported, not wrapped";
}

TEST(ImageRecord, PixelBuffersRefuseOverflowAndTheLimit) {
    // Buffers are the stride times the height plus 4 bytes. For 5x3 at 24 bits that is 16 * 3 + 4.
    // Zero or negative sizes and an overflowing 2^30-square size all give 0.
    EXPECT_EQ(PixelBufferSize(5, 3, 24), 16u * 3 + 4);
    EXPECT_EQ(PixelBufferSize(0, 3, 24), 0u);
    EXPECT_EQ(PixelBufferSize(3, -1, 24), 0u);
    EXPECT_EQ(PixelBufferSize(1 << 30, 1 << 30, 32), 0u);
    const size_t limit = PixelMemoryLimit();
    SetPixelMemoryLimit(1000);
    // Under a 1000-byte limit, 100x100 at 8 bits needs over 10000 bytes and is refused. 10x10
    // needs 12 * 10 + 4 = 124 bytes and fits.
    EXPECT_EQ(PixelBufferSize(100, 100, 8), 0u);
    EXPECT_EQ(AllocatePixels(100, 100, 8), nullptr);
    EXPECT_EQ(PixelBufferSize(10, 10, 8), 12u * 10 + 4);
    SetPixelMemoryLimit(limit);
}

TEST(ImageRecord, MasksByDepthFollowTheSharedTable) {
    struct Case {
        int depth;
        bool alpha;
        int result;
        uint32_t r, g, b, a;
    };
    // Depths up to 8 get no masks. 15 and 16 get 5-5-5 masks, and 24 and 32 get 8-8-8. Only 32
    // bits with alpha gets an alpha mask. Unsupported depths return -1.
    for (const Case c : {
             Case{1, false, 0, 0, 0, 0, 0},
             Case{4, true, 0, 0, 0, 0, 0},
             Case{8, false, 0, 0, 0, 0, 0},
             Case{15, false, 0, 0x7C00, 0x3E0, 0x1F, 0},
             Case{16, true, 0, 0x7C00, 0x3E0, 0x1F, 0},
             Case{24, true, 0, 0xFF0000, 0xFF00, 0xFF, 0},
             Case{32, false, 0, 0xFF0000, 0xFF00, 0xFF, 0},
             Case{32, true, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
             Case{2, false, -1, 0, 0, 0, 0},
             Case{12, false, -1, 0, 0, 0, 0},
             Case{48, true, -1, 0, 0, 0, 0},
         }) {
        // Outputs start at 1, so the checks also prove that every mask is written, with zeros for
        // refused depths.
        uint32_t r = 1, g = 1, b = 1, a = 1;
        EXPECT_EQ(SetMasksByDepth(c.depth, c.alpha, &r, &g, &b, &a), c.result) << c.depth;
        EXPECT_EQ(r, c.r) << c.depth;
        EXPECT_EQ(g, c.g) << c.depth;
        EXPECT_EQ(b, c.b) << c.depth;
        EXPECT_EQ(a, c.a) << c.depth;
    }
}

TEST(ImageRecord, NewFrameStartsAsTheFirstFrameWithoutTransparency) {
    FrameRecord* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->index, 1);
    EXPECT_EQ(frame->transparentColour, kNoTransparentColour);
    EXPECT_EQ(frame->bits, nullptr);
    EXPECT_EQ(frame->next, nullptr);
    frame->bits = AllocatePixels(2, 2, 24);
    FreeFrame(frame);  // the sanitizer build checks that pixels and frame are both freed
    // FreeFrame accepts a null pointer.
    FreeFrame(nullptr);
}

TEST(ImageRecord, ReleaseFreesEverythingAndATwiceReleasedRecordStaysZero) {
    ImageRecord image{};
    MakeAnimation(image, 3);
    ReleaseRecord(image);
    EXPECT_TRUE(AllZero(&image, sizeof image));
    // Releasing an already released, all-zero record must leave it zero.
    ReleaseRecord(image);
    EXPECT_TRUE(AllZero(&image, sizeof image));
}

TEST(ImageRecord, SnapshotIsADeepCopyWithTheLoadedDepth) {
    ImageRecord image{};
    MakeAnimation(image, 2);
    // The second argument becomes the snapshot's loadedBitCount.
    RecordSnapshot* snapshot = SnapshotCopy(image, 2);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->loadedBitCount, 2);
    const ImageRecord& copy = snapshot->image;
    EXPECT_EQ(std::memcmp(&copy.header, &image.header, sizeof image.header), 0);
    ASSERT_NE(copy.bits, image.bits);
    // 8 * 3 + 4 bytes is the whole buffer for 5x3 at 8 bits, trailing bytes included.
    EXPECT_EQ(std::memcmp(copy.bits, image.bits, 8 * 3 + 4), 0);
    ASSERT_NE(copy.sequence, image.sequence);
    EXPECT_EQ(copy.sequence[0], 1);
    EXPECT_EQ(copy.sequence[1], 2);

    const FrameRecord* first = copy.firstFrame;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, image.firstFrame);
    // Copied frames point back to the copy, not to the source, and are relinked both ways.
    EXPECT_EQ(first->owner, &copy);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_NE(first->bits, image.firstFrame->bits);
    EXPECT_EQ(first->bits[0], 101);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->prev, first);
    EXPECT_EQ(first->next->bits[0], 102);
    EXPECT_EQ(first->next->next, nullptr);

    image.bits[0] = 99;  // the copy does not share pixels
    image.firstFrame->bits[0] = 99;
    EXPECT_EQ(copy.bits[0], 0);
    EXPECT_EQ(first->bits[0], 101);
    FreeSnapshot(snapshot);
    ReleaseRecord(image);
}

// What an owner holds, to see it travel whole from one owner to the next.
struct Held {
    const uint8_t* bits;
    const FrameRecord* firstFrame;
    const int32_t* sequence;
    explicit Held(const ImageRecord& image)
        : bits(image.bits), firstFrame(image.firstFrame), sequence(image.sequence) {}
    // The defaulted equality compares the three pointers, not the data behind them.
    bool operator==(const Held&) const = default;
};

void ExpectFramesOwnedBy(const ImageRecord& image) {
    for (const FrameRecord* frame = image.firstFrame; frame != nullptr; frame = frame->next) {
        EXPECT_EQ(frame->owner, &image) << "frame " << frame->index;
    }
}

// The sanitizer build checks that every chain below is freed once: none
// leaks, none is freed twice.
TEST(OwnedRecord, MovesHandTheWholeRecordOverAndLeaveTheSourceEmpty) {
    OwnedRecord first;
    // A default-constructed owner holds an all-zero record.
    EXPECT_TRUE(AllZero(&*first, sizeof(ImageRecord)));
    MakeAnimation(*first, 3);
    const Held held(*first);

    OwnedRecord second(std::move(first));
    EXPECT_TRUE(AllZero(&*first, sizeof(ImageRecord)));
    EXPECT_EQ(Held(*second), held);
    EXPECT_EQ(second->sequenceLength, 3);
    EXPECT_EQ(second->state, Complete);
    ExpectFramesOwnedBy(*second);

    OwnedRecord third;
    MakeAnimation(*third, 2);  // freed when the move below replaces it
    third = std::move(second);
    EXPECT_TRUE(AllZero(&*second, sizeof(ImageRecord)));
    EXPECT_EQ(Held(*third), held);
    ExpectFramesOwnedBy(*third);

    OwnedRecord& alias = third;
    // Move-assigning through a reference to itself must keep the record, not free it.
    third = std::move(alias);
    EXPECT_EQ(Held(*third), held) << "moving onto itself keeps the record";
}

TEST(OwnedRecord, ReleaseHandsTheRecordOutAndResetFreesIt) {
    OwnedRecord owner;
    MakeAnimation(*owner, 2);
    const Held held(*owner);
    // release() returns the record by value and leaves the owner zero, so the caller now owns the
    // allocations.
    ImageRecord raw = owner.release();
    EXPECT_TRUE(AllZero(&*owner, sizeof(ImageRecord)));
    EXPECT_EQ(Held(raw), held);

    OwnedRecord again(std::move(raw));  // taken back: the caller's record is emptied
    EXPECT_TRUE(AllZero(&raw, sizeof raw));
    EXPECT_EQ(Held(*again), held);
    ExpectFramesOwnedBy(*again);
    // reset() frees what the owner holds and leaves it zero.
    again.reset();
    EXPECT_TRUE(AllZero(&*again, sizeof(ImageRecord)));
}

TEST(OwnedRecord, AFrameChainIsFreedWhole) {
    ImageRecord image{};
    MakeAnimation(image, 3);
    // Detaching the chain first means ReleaseRecord frees only the record's own parts. The
    // OwnedFrame then frees all three frames through their next links.
    OwnedFrame chain(std::exchange(image.firstFrame, nullptr));
    ReleaseRecord(image);
    EXPECT_EQ(chain->index, 1);
    OwnedFrame moved(std::move(chain));
    EXPECT_EQ(chain.get(), nullptr);
    ASSERT_NE(moved.get(), nullptr);
    EXPECT_EQ(moved->next->next->index, 3);
}

TEST(OwnedRecord, TakeRecordEmptiesTheFileAndKeepsTheLoadedDepth) {
    test::GifBytes gif;
    gif.screenWidth = 2;
    // A two-colour global table is expected to load at a depth of 1 bit.
    gif.globalTable = {0x000000, 0xFFFFFF};
    test::GifImage frame;
    frame.width = 2;
    frame.indices = {0, 1};
    gif.images = {frame, frame};
    const test::ScratchDir dir;
    test::WriteBytes(dir.file("two.gif"), gif.build());
    CImgFile file;
    // Load returns 0 for success here.
    ASSERT_EQ(file.Load(dir.file("two.gif").c_str()), 0);
    const Held held(file.image);

    const OwnedRecord taken = file.TakeRecord();
    EXPECT_TRUE(AllZero(&file.image, sizeof file.image));
    // The loaded depth stays on the file after its record is taken.
    EXPECT_EQ(file.loadedBitCount, 1);
    EXPECT_EQ(Held(*taken), held);
    // Two GIF images give a count of 3.
    EXPECT_EQ(taken->imageCount, 3);
    ExpectFramesOwnedBy(*taken);
}

}  // namespace
}  // namespace pelora
