/*
 * Decodes a Windows animated cursor, a RIFF "ACON" file, from memory into an ImageRecord and a
 * chain of FrameRecords hung from it. Decode checks the signature, then walks the chunks twice
 * with ChunkWalker. ReadInfo takes the size and depth from the first icon chunk's first image and
 * marks the record InfoRead. A Reader then decodes every icon picture: the first fills the record,
 * and each later one is appended as a frame. It also collects the header, rate and sequence
 * chunks, and setDelays finally turns rates into frame delays. Decode stops at the first nonzero
 * result, so Reader only runs once ReadInfo has succeeded.
 */
#include "image/codecs/AnimatedCursor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "image/codecs/Icon.h"

namespace pelora {
namespace {

// Decode rejects anything shorter before it reads the signature words at offsets 0 and 8.
constexpr size_t kMinimumFileSize = 16;
// The chunks start after the RIFF id, the RIFF length and the form type, each four bytes.
constexpr size_t kFirstChunk = 12;
constexpr size_t kChunkHeaderSize = 8;
// The anih chunk must reach its default rate at byte 28 and its flags at byte 32.
constexpr size_t kHeaderChunkSize = 36;
// The first image of an icon chunk must begin with a header that states exactly this size.
constexpr uint32_t kBitmapHeaderSize = 40;
// Rates count jiffies; a rate of 10 becomes a delay of 160.
constexpr int32_t kMillisecondsPerJiffy = 16;

// Only the four id characters are compared; the fifth array slot is the string terminator.
bool IdIs(const uint8_t* id, const char (&name)[5]) {
    return std::memcmp(id, name, 4) == 0;
}

// A view into the caller's buffer: the 4-byte id, then the payload and its length without padding;
// it stays valid only while that buffer does.
struct Chunk {
    const uint8_t* id;
    const uint8_t* data;
    size_t length;
};

// Steps through the chunks from offset 12; "LIST" chunks are entered as if
// their sub-chunks stood at this level. The walk ends at four zero bytes or
// at the end of the file; a chunk running past the end is damage.
class ChunkWalker {
  public:
    ChunkWalker(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // True with the next chunk; false at the end (check damaged() then).
    bool next(Chunk& chunk) {
        for (;;) {
            // Fewer than eight bytes left cannot hold a chunk header, so this ends the walk
            // without marking damage.
            if (pos_ >= size_ || size_ - pos_ < kChunkHeaderSize) return false;
            const uint8_t* id = data_ + pos_;
            if (LoadLE32(id) == 0) return false;
            const size_t length = LoadLE32(id + 4);
            pos_ += kChunkHeaderSize;
            if (IdIs(id, "LIST")) {
                // Only the 4-byte list type is skipped; the list's own length is not used further,
                // so its sub-chunks are bounded by the file end alone.
                if (length < 4 || size_ - pos_ < 4) return fail();
                pos_ += 4;
                continue;
            }
            // The length is checked against the bytes remaining rather than added to pos_, so a
            // huge length cannot wrap the sum.
            if (length > size_ - pos_) return fail();
            chunk = Chunk{id, data_ + pos_, length};
            // Payloads are padded to an even length: a 7-byte chunk advances 8 bytes. A pad byte
            // beyond the end leaves pos_ past size_, which ends the next call.
            pos_ += length + (length & 1);
            return true;
        }
    }
    [[nodiscard]] bool damaged() const { return damaged_; }

  private:
    bool fail() {
        damaged_ = true;
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = kFirstChunk;
    bool damaged_ = false;
};

// One image of an icon chunk, through its directory entry; the offset counts
// from the start of the chunk's data.
bool IconChunkImage(const Chunk& chunk, size_t entry, const uint8_t*& image, size_t& imageSize) {
    // The icon directory is a 6-byte header followed by 16-byte entries. Entry 2 starts at 6 + 32
    // = 38, with the image length at entry bytes 8..11 and its offset at bytes 12..15.
    const size_t at = 6 + 16 * entry;
    if (at + 16 > chunk.length) return false;
    const uint32_t length = LoadLE32(chunk.data + at + 8);
    const uint32_t offset = LoadLE32(chunk.data + at + 12);
    // Both tests stay within the chunk without adding offset and length.
    if (offset > chunk.length || length > chunk.length - offset) return false;
    image = chunk.data + offset;
    imageSize = length;
    return true;
}

// The first walk: the record's size and depth from the first icon's first image.
int ReadInfo(const uint8_t* data, size_t size, ImageRecord& image) {
    ChunkWalker walker(data, size);
    Chunk chunk{};
    bool header = false;
    bool icon = false;
    while (walker.next(chunk)) {
        // A RIFF chunk inside the walk is treated as damage in both walks.
        if (IdIs(chunk.id, "RIFF")) return kDamaged;
        if (IdIs(chunk.id, "anih")) {
            if (header) return kDamaged;
            header = true;
        } else if (IdIs(chunk.id, "icon") && !icon) {
            const uint8_t* first = nullptr;
            size_t firstSize = 0;
            if (!IconChunkImage(chunk, 0, first, firstSize)) return kDamaged;
            if (firstSize < kBitmapHeaderSize || LoadLE32(first) != kBitmapHeaderSize)
                return kDamaged;
            const int32_t width = int32_t(LoadLE32(first + 4));
            // Icon bitmap headers count the colour rows and the mask rows together, so the height
            // is halved: 64 becomes 32.
            const int32_t height = int32_t(LoadLE32(first + 8)) >> 1;
            const uint16_t depth = LoadLE16(first + 14);
            if (width <= 0 || height <= 0) return kDamaged;
            // A depth that SetMasksByDepth does not accept makes the file damaged.
            if (SetMasksByDepth(image, depth, false) != 0) return kDamaged;
            image.header.biWidth = image.sourceWidth = width;
            image.header.biHeight = image.sourceHeight = height;
            image.header.biBitCount = depth;
            image.bottomUp = 1;
            icon = true;
        }
    }
    if (walker.damaged() || !header || !icon) return kDamaged;
    image.kind = Animation;
    image.formatCode = kFormatAnimatedCursor;
    image.compression = kCompressionNone;
    image.state = InfoRead;
    return kOk;
}

class Reader {
  public:
    explicit Reader(ImageRecord& image) : image_(image) {}

    // The second walk: pictures, rates and the sequence.
    int readPictures(const uint8_t* data, size_t size) {
        ChunkWalker walker(data, size);
        Chunk chunk{};
        while (walker.next(chunk)) {
            int result = kOk;
            if (IdIs(chunk.id, "RIFF")) return kDamaged;
            if (IdIs(chunk.id, "anih")) {
                result = readHeader(chunk);
            } else if (IdIs(chunk.id, "rate")) {
                // A later rate chunk replaces an earlier one; trailing bytes short of a whole rate
                // are ignored.
                rates_.assign(chunk.length / 4, 0);
                for (size_t i = 0; i < rates_.size(); ++i)
                    rates_[i] = LoadLE32(chunk.data + 4 * i);
                hasRates_ = true;
            } else if (IdIs(chunk.id, "seq ")) {
                result = readSequence(chunk);
            } else if (IdIs(chunk.id, "icon")) {
                result = readIcon(chunk);
            }
            if (result != kOk) return result;
        }
        if (walker.damaged() || !header_ || !recordFilled_) return kDamaged;
        // The record itself counts as picture 0, so the count is the number of frames plus one.
        image_.imageCount = frames_ + 1;
        return setDelays();
    }

  private:
    int readHeader(const Chunk& chunk) {
        if (header_ || chunk.length < kHeaderChunkSize) return kDamaged;
        const uint32_t flags = LoadLE32(chunk.data + 32);
        if (!(flags & 1)) return kDamaged;  // the frames are not icons
        defaultRate_ = LoadLE32(chunk.data + 28);
        header_ = true;
        return kOk;
    }

    int readSequence(const Chunk& chunk) {
        // A later seq chunk replaces an earlier one, and an empty one leaves the record with no
        // sequence.
        std::free(image_.sequence);
        image_.sequence = nullptr;
        image_.sequenceLength = 0;
        const size_t steps = chunk.length / 4;
        if (steps == 0) return kOk;
        image_.sequence = static_cast<int32_t*>(std::malloc(steps * sizeof(int32_t)));
        if (image_.sequence == nullptr) return kNoMemory;
        for (size_t i = 0; i < steps; ++i)
            image_.sequence[i] = int32_t(LoadLE32(chunk.data + 4 * i));
        image_.sequenceLength = int32_t(steps);
        return kOk;
    }

    int readIcon(const Chunk& chunk) {
        // Unlike ReadInfo, this walk needs the anih chunk before any icon chunk.
        if (!header_ || chunk.length < 6) return kDamaged;
        const uint16_t count = LoadLE16(chunk.data + 4);
        const uint8_t* first = nullptr;
        size_t firstSize = 0;
        // The first entry is checked in every icon chunk, even though only the first chunk's first
        // image fills the record.
        if (count == 0 || !IconChunkImage(chunk, 0, first, firstSize)) return kDamaged;
        if (firstSize < kBitmapHeaderSize || LoadLE32(first) != kBitmapHeaderSize) return kDamaged;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* picture = nullptr;
            size_t pictureSize = 0;
            if (!IconChunkImage(chunk, i, picture, pictureSize)) return kDamaged;
            // The very first picture fills the record; every later picture, including further
            // images in the same chunk, becomes a frame numbered 1, 2, 3 in walk order. All calls
            // share pixelBytes_.
            if (!recordFilled_) {
                if (const int r =
                        DecodeIconImage(picture, pictureSize, TargetOf(image_), pixelBytes_))
                    return r;
                recordFilled_ = true;
                continue;
            }
            FrameRecord* frame = NewFrame();
            if (frame == nullptr) return kNoMemory;
            frame->index = ++frames_;
            frame->owner = &image_;
            frame->prev = last_;
            (last_ != nullptr ? last_->next : image_.firstFrame) = frame;
            last_ = frame;
            // The frame is linked before it is decoded, so after a decoding failure it can still
            // be reached from image_.firstFrame.
            if (const int r = DecodeIconImage(picture, pictureSize, TargetOf(*frame), pixelBytes_))
                return r;
        }
        return kOk;
    }

    // Picture n's delay is the delay of frame n; the record itself has none.
    int setDelays() {
        // Indexed by frame index; slot 0 stays null because the record is not a frame.
        std::vector<FrameRecord*> pictures(size_t(image_.imageCount), nullptr);
        for (FrameRecord* f = image_.firstFrame; f != nullptr; f = f->next) {
            pictures[size_t(f->index)] = f;
        }
        auto setRate = [&](uint32_t picture, uint32_t rate) {
            // Picture 0 has no frame to take a delay, so its rate is dropped.
            if (picture != 0 && pictures[picture] != nullptr) {
                pictures[picture]->delay = int32_t(rate * kMillisecondsPerJiffy);
            }
        };
        const uint32_t count = uint32_t(image_.imageCount);
        if (image_.sequence != nullptr) {
            for (int32_t i = 0; i < image_.sequenceLength; ++i) {
                // Every step must name an existing picture. A negative step turns into a large
                // unsigned value and fails too: with 3 pictures, both 3 and -1 are damage. This is
                // checked before any delay is set.
                if (uint32_t(image_.sequence[i]) >= count) return kDamaged;
            }
        }
        // With a sequence, rate i belongs to step i. A picture that appears in several steps keeps
        // the rate of its last step.
        if (hasRates_ && image_.sequence != nullptr) {
            // A step the rate chunk does not reach plays at the default rate.
            for (int32_t i = 0; i < image_.sequenceLength; ++i) {
                const uint32_t rate = size_t(i) < rates_.size() ? rates_[size_t(i)] : defaultRate_;
                setRate(uint32_t(image_.sequence[i]), rate);
            }
        } else if (hasRates_) {
            for (uint32_t i = 0; i < count; ++i) {
                setRate(i, i < rates_.size() ? rates_[i] : defaultRate_);
            }
        } else {
            for (uint32_t i = 0; i < count; ++i)
                setRate(i, defaultRate_);
        }
        return kOk;
    }

    ImageRecord& image_;
    bool header_ = false;
    bool recordFilled_ = false;
    bool hasRates_ = false;
    uint32_t defaultRate_ = 0;
    std::vector<uint32_t> rates_;
    // The number of frames so far, which is also the index given to the newest one.
    int32_t frames_ = 0;
    FrameRecord* last_ = nullptr;
    size_t pixelBytes_ = 0;
};

int Decode(const uint8_t* data, size_t size, ImageRecord& image) {
    if (size < kMinimumFileSize) return kWrongFormat;
    if (!IdIs(data, "RIFF") || !IdIs(data + 8, "ACON")) return kWrongFormat;
    if (const int r = ReadInfo(data, size, image)) return r;
    Reader reader(image);
    if (const int r = reader.readPictures(data, size)) return r;
    image.state = Complete;
    return kOk;
}

}  // namespace

int DecodeAnimatedCursor(const uint8_t* data, size_t size, ImageRecord& image) {
    return Decode(data, size, image);
}

// The option is ignored; the whole file is read, then decoded from memory.
int LoadAnimatedCursor(const char* path, ImageRecord& image, int /*option*/) {
    std::vector<uint8_t> bytes;
    const int read = ReadWholeFile(path, bytes);
    if (read != kOk) return read;
    return DecodeAnimatedCursor(bytes.data(), bytes.size(), image);
}

}  // namespace pelora
