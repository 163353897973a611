/*
 * Loads every directory of a TIFF file through libtiff and writes single pages back. Loading opens
 * the file with quiet handlers and a memory cap. ReadPages then describes and decodes the first
 * directory into the record, and ReadFrames steps through the rest into a linked chain of frames.
 * Both go through ReadPageHeader, which checks a directory's tags, and DecodePage, which has a
 * TiffRasterReader fill the pixels. Saving sets the tags and writes rows top first into an
 * in-memory stream served by the Stream callbacks; only then are the finished bytes copied to a
 * SafeOutputFile.
 */
#include "image/codecs/Tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "image/FileIO.h"
#include "image/FormatCode.h"
#include "image/ResultCode.h"
#include "image/codecs/TiffRaster.h"

namespace pelora {
namespace {

// libtiff reports problems through handlers; the codec reports them only as
// result codes, so every message is swallowed.
int SwallowMessage(TIFF*, void*, const char*, const char*, va_list) {
    // Returning 1 tells libtiff the message was handled, so its process-wide handlers are not
    // called for it either.
    return 1;
}

class OpenOptions {
  public:
    // If allocation fails, get() returns null and the open goes ahead with libtiff's default
    // options.
    OpenOptions() {
        // Messages from places that have no handle yet go to the process-wide handlers.
        static const bool silenced = [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
            return true;
        }();
        (void)silenced;
        options_ = TIFFOpenOptionsAlloc();
        if (options_ == nullptr) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options_, SwallowMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options_, SwallowMessage, nullptr);
        // No single buffer of the library may be larger than a picture we would hold.
        const size_t limit =
            std::min<size_t>(PixelMemoryLimit(), std::numeric_limits<tmsize_t>::max());
        TIFFOpenOptionsSetMaxSingleMemAlloc(options_, tmsize_t(limit));
    }
    ~OpenOptions() {
        if (options_ != nullptr) TIFFOpenOptionsFree(options_);
    }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    [[nodiscard]] TIFFOpenOptions* get() const { return options_; }

  private:
    TIFFOpenOptions* options_ = nullptr;
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Translates libtiff's compression tag into the record's own compression codes; anything not
// listed is reported as unknown.
int32_t CompressionCodeOf(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 15;
        case COMPRESSION_CCITTRLE:
            return 16;
        case COMPRESSION_CCITTFAX3:
            return 17;
        case COMPRESSION_CCITTFAX4:
            return 18;
        case COMPRESSION_LZW:
            return 19;
        case COMPRESSION_OJPEG:
            return 20;
        case COMPRESSION_JPEG:
            return 21;
        case COMPRESSION_NEXT:
            return 22;
        case COMPRESSION_CCITTRLEW:
            return 23;
        case COMPRESSION_PACKBITS:
            return 24;
        case COMPRESSION_THUNDERSCAN:
            return 25;
        case COMPRESSION_IT8CTPAD:
            return 26;
        case COMPRESSION_IT8LW:
            return 27;
        case COMPRESSION_IT8MP:
            return 28;
        case COMPRESSION_IT8BL:
            return 29;
        case COMPRESSION_PIXARFILM:
            return 30;
        case COMPRESSION_PIXARLOG:
            return 31;
        case COMPRESSION_DEFLATE:
            return 32;
        case COMPRESSION_ADOBE_DEFLATE:
            return 33;
        case COMPRESSION_DCS:
            return 34;
        case COMPRESSION_JBIG:
            return 35;
        case COMPRESSION_SGILOG:
            return 36;
        case COMPRESSION_SGILOG24:
            return 37;
        default:
            return kCompressionUnknown;
    }
}

// 1 when the rows must be turned end for end after decoding, 0 when not, -1
// for an orientation that does not exist. Mirroring and transposition are
// not applied.
int BottomUpOf(uint16_t orientation) {
    switch (orientation) {
        case 1:
        case 2:
        case 5:
        case 6:
            return 1;
        case 3:
        case 4:
        case 7:
        case 8:
            return 0;
        default:
            return -1;
    }
}

// What is left to turn once the rows stand as BottomUpOf put them: the
// flipped orientations lose their flip.
uint16_t TurnAfterRows(uint16_t orientation) {
    // Indexed by orientation: 4 (rows upside down) leaves 1, nothing more to do; 3 leaves 2, a
    // left-right mirror; 7 and 8 trade places. Index 0 and values above 8 give 0.
    static constexpr uint16_t kLeft[9] = {0, 1, 2, 2, 1, 5, 6, 8, 7};
    return orientation <= 8 ? kLeft[orientation] : 0;
}

int ResultOf(RasterCode code) {
    switch (code) {
        case kRasterOk:
            return kOk;
        case kRasterReadFailed:
        case kRasterException:
            return kFileError;
        case kRasterNoMemory:
            return kNoMemory;
        case kRasterBadDepth:
        case kRasterBadPhotometric:
        case kRasterBadLayout:
        case kRasterNoColorMap:
        case kRasterNoPutRoutine:
            return kDamaged;
    }
    return kOtherFailure;
}

// The picture a page is decoded into: the record or one of its frames.
struct PageTarget {
    // References, so what ReadPageHeader and DecodePage write, including the new pixel pointer,
    // lands in the record or frame itself.
    BITMAPINFOHEADER& header;
    RGBQUAD* palette;
    uint8_t*& bits;
    int32_t& bottomUp;
};

// Checks one directory's tags and fills the target's width, height and depth; no pixels are
// touched. A zero depth from PageDepth or an orientation that BottomUpOf rejects makes the page
// damaged.
int ReadPageHeader(TIFF* tif, TiffPageInfo& info, PageTarget target) {
    if (ReadPageInfo(tif, info) != kRasterOk) return kDamaged;
    const int32_t depth = PageDepth(info);
    const int bottomUp = BottomUpOf(info.orientation);
    if (depth == 0 || bottomUp < 0) return kDamaged;
    // The header fields are signed 32-bit, so larger sizes are refused rather than wrapped
    // negative.
    constexpr uint32_t kLargest = uint32_t(std::numeric_limits<int32_t>::max());
    if (info.width == 0 || info.height == 0 || info.width > kLargest || info.height > kLargest) {
        return kDamaged;
    }
    BITMAPINFOHEADER& header = target.header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = int32_t(info.width);
    header.biHeight = int32_t(info.height);
    header.biPlanes = 1;
    header.biBitCount = uint16_t(depth);
    target.bottomUp = bottomUp;
    return kOk;
}

// Needs ReadPageHeader first, because begin reads the bit count it set. begin fills the palette
// and picks a put routine, and only then are pixels allocated, so a page that cannot be decoded
// costs no pixel memory.
int DecodePage(TIFF* tif, const TiffPageInfo& info, PageTarget target) {
    BITMAPINFOHEADER& header = target.header;
    TiffRasterReader reader(tif, info);
    if (const RasterCode code = reader.begin(header, target.palette); code != kRasterOk) {
        return ResultOf(code);
    }
    target.bits = AllocatePixels(header.biWidth, header.biHeight, header.biBitCount);
    if (target.bits == nullptr) return kNoMemory;
    // Orientations that put the top row first in the file need their rows
    // turned end for end for the bottom-up buffer.
    if (const RasterCode code = reader.get(target.bits, target.bottomUp == 1); code != kRasterOk) {
        return ResultOf(code);
    }
    header.biSizeImage =
        uint32_t(RowStride(header.biWidth, header.biBitCount)) * uint32_t(header.biHeight);
    return kOk;
}

// Reads the pages after the first, in directory order, right after the first page was decoded.
// Each frame is linked into the chain before its directory is read, so after a failure the record
// already holds the frames made so far.
int ReadFrames(TIFF* tif, ImageRecord& image) {
    // Every page stays in memory, and small directories can all point at
    // the same data: the pages together get the limit of one picture.
    size_t total =
        PixelBufferSize(image.header.biWidth, image.header.biHeight, image.header.biBitCount);
    FrameRecord* previous = nullptr;
    // Index 0 is the record's own page, so frames count from 1 up to imageCount - 1.
    for (int32_t index = 1; index < image.imageCount; ++index) {
        FrameRecord* frame = NewFrame();
        if (frame == nullptr) return kNoMemory;
        frame->index = index;
        frame->owner = &image;
        frame->prev = previous;
        if (previous != nullptr) {
            previous->next = frame;
        } else {
            image.firstFrame = frame;
        }
        previous = frame;

        if (TIFFReadDirectory(tif) != 1) return kDamaged;
        TiffPageInfo info;
        const PageTarget target{frame->header, frame->palette, frame->bits, frame->bottomUp};
        if (const int result = ReadPageHeader(tif, info, target); result != kOk) return result;
        SetMasksByDepth(frame->header.biBitCount, info.alpha != kNoAlpha, &frame->redMask,
                        &frame->greenMask, &frame->blueMask, &frame->alphaMask);
        total += PixelBufferSize(frame->header.biWidth, frame->header.biHeight,
                                 frame->header.biBitCount);
        // The budget is checked before the frame's pixels are allocated: with three pages each
        // half the limit, the third one fails.
        if (total > PixelMemoryLimit()) return kNoMemory;
        if (const int result = DecodePage(tif, info, target); result != kOk) return result;
    }
    return kOk;
}

// Fills the record from the directory the open left current, decodes it, then reads the remaining
// pages as frames. state moves from InfoRead to Complete only when every page decoded.
int ReadPages(TIFF* tif, ImageRecord& image) {
    TiffPageInfo info;
    const PageTarget target{image.header, image.palette, image.bits, image.bottomUp};
    if (const int result = ReadPageHeader(tif, info, target); result != kOk) return result;
    image.kind = Raster;
    image.formatCode = kFormatTiff;
    image.sourceWidth = image.header.biWidth;
    image.sourceHeight = image.header.biHeight;
    image.compression = CompressionCodeOf(info.compression);
    image.orientation = info.orientation;
    image.pendingTurn = TurnAfterRows(info.orientation);
    SetMasksByDepth(image, image.header.biBitCount, info.alpha != kNoAlpha);
    image.state = InfoRead;
    const tdir_t directories = TIFFNumberOfDirectories(tif);
    // The page count is kept between 1 and 65535; directories beyond that are not read.
    image.imageCount = int32_t(std::clamp<tdir_t>(directories, 1, 0xFFFF));

    if (const int result = DecodePage(tif, info, target); result != kOk) return result;
    if (const int result = ReadFrames(tif, image); result != kOk) return result;
    image.state = Complete;
    return kOk;
}

// libtiff writes into memory; the bytes reach the disk through a safe output
// file only when the whole file was made.
struct MemoryStream {
    // position is where the next read or write starts and may lie past the end of bytes.
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
};

MemoryStream& StreamOf(thandle_t handle) {
    return *static_cast<MemoryStream*>(handle);
}

// Copies what lies between position and the end, up to size; at or past the end it returns 0
// bytes.
tmsize_t StreamRead(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryStream& stream = StreamOf(handle);
    if (size < 0) return -1;
    const uint64_t available =
        stream.position < stream.bytes.size() ? stream.bytes.size() - stream.position : 0;
    const auto count = size_t(std::min<uint64_t>(available, uint64_t(size)));
    if (count > 0) std::memcpy(buffer, stream.bytes.data() + stream.position, count);
    stream.position += count;
    return tmsize_t(count);
}

tmsize_t StreamWrite(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryStream& stream = StreamOf(handle);
    if (size < 0) return -1;
    // The file may grow to twice the picture limit plus 1 MiB before writes fail.
    const uint64_t end = stream.position + uint64_t(size);
    if (end > PixelMemoryLimit() * 2 + (uint64_t{1} << 20)) return -1;
    try {
        if (end > stream.bytes.size()) stream.bytes.resize(size_t(end));
    } catch (const std::bad_alloc&) {
        return -1;  // never unwind through the library
    }
    if (size > 0) std::memcpy(stream.bytes.data() + stream.position, buffer, size_t(size));
    stream.position = end;
    return size;
}

// No bounds check: position 100 with SEEK_CUR and offset -4 gives 100 + (2^64 - 4), which wraps to
// 96.
toff_t StreamSeek(thandle_t handle, toff_t offset, int whence) {
    MemoryStream& stream = StreamOf(handle);
    const uint64_t base = whence == SEEK_CUR   ? stream.position
                          : whence == SEEK_END ? stream.bytes.size()
                                               : 0;
    stream.position = base + offset;  // offsets before the base arrive wrapped
    return stream.position;
}

int StreamClose(thandle_t) {
    return 0;
}
toff_t StreamSize(thandle_t handle) {
    return StreamOf(handle).bytes.size();
}
// Returning 0 declines mapping, so libtiff reads through StreamRead.
int StreamMap(thandle_t, void**, toff_t*) {
    return 0;
}
void StreamUnmap(thandle_t, void*, toff_t) {}

// Sets every tag the file needs; the && chain stops at the first tag libtiff refuses and returns
// false.
bool WriteTags(TIFF* tif, const ImageRecord& image, uint16_t compression) {
    const BITMAPINFOHEADER& header = image.header;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(header.biHeight)) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(header.biWidth)) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    if (header.biBitCount == 24) {
        ok = ok && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
             TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
             TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1;
    } else {
        // Palette depths 1, 4 and 8 give 2, 16 and 256 entries, each with its own 16-bit red,
        // green and blue table.
        const size_t entries = size_t{1} << header.biBitCount;
        std::vector<uint16_t> red(entries), green(entries), blue(entries);
        // 257 spreads 0..255 over the whole 16-bit range: 255 becomes 65535.
        for (size_t i = 0; i < entries; ++i) {
            red[i] = uint16_t(image.palette[i].rgbRed * 257);
            green[i] = uint16_t(image.palette[i].rgbGreen * 257);
            blue[i] = uint16_t(image.palette[i].rgbBlue * 257);
        }
        ok = ok && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
             TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, header.biBitCount) == 1 &&
             TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) == 1 &&
             TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data()) == 1;
    }
    // Orientation 1 says the first row is the top; WriteRows sends the rows in that order.
    ok = ok && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
         TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) == 1;
    // JPEG pseudo-tags exist only once JPEG compression is set, so they follow it; quality is
    // fixed at 75.
    if (compression == COMPRESSION_JPEG) {
        ok = ok && TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 75) == 1 &&
             TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1;
    }
    // Rows per strip comes last, since libtiff's default strip size is worked out from the fields
    // set above.
    return ok &&
           TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, uint32_t(-1))) == 1;
}

// Rows go out top row first, 24-bit pixels as red, green, blue.
int WriteRows(TIFF* tif, const ImageRecord& image) {
    const BITMAPINFOHEADER& header = image.header;
    const int32_t stride = RowStride(header.biWidth, header.biBitCount);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (stride <= 0 || scanline <= 0) return kOtherFailure;
    // The buffer covers both the record row and the scanline libtiff reads from it, plus 4 spare
    // bytes. Copying into it lets the swap work without touching the caller's const record.
    std::vector<uint8_t> row(std::max<size_t>(size_t(stride), size_t(scanline)) + 4);
    for (int32_t i = 0; i < header.biHeight; ++i) {
        // File row i is record row height - 1 - i: with height 3, file row 0 comes from record row
        // 2.
        const uint8_t* source = image.bits + size_t(header.biHeight - 1 - i) * size_t(stride);
        std::memcpy(row.data(), source, size_t(stride));
        if (header.biBitCount == 24) {
            for (size_t x = 0; x < size_t(header.biWidth); ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        }
        if (TIFFWriteScanline(tif, row.data(), uint32_t(i), 0) < 0) return kFileError;
    }
    return kOk;
}

}  // namespace

// The options object is declared before the handle, so it outlives it; the handle closes the file
// on return.
int LoadTiff(const char* path, ImageRecord& image, int /*option*/) {
    const OpenOptions options;
    // The 'm' flag keeps libtiff from memory-mapping the file.
    TiffHandle tif(TIFFOpenExt(path, "rm", options.get()));
    if (!tif) return kFileError;
    return ReadPages(tif.get(), image);
}

namespace {

// Builds the whole file in memory, then writes it out in one go; a failure before that point opens
// no output file.
int SavePicture(const char* path, const ImageRecord& image, uint16_t compression) {
    MemoryStream stream;
    const OpenOptions openOptions;
    // The 'l' flag asks for little-endian byte order. The stream and options are declared before
    // the handle, so they outlive it.
    TiffHandle tif(TIFFClientOpenExt(path, "wl", &stream, StreamRead, StreamWrite, StreamSeek,
                                     StreamClose, StreamSize, StreamMap, StreamUnmap,
                                     openOptions.get()));
    if (!tif) return kFileError;
    if (!WriteTags(tif.get(), image, compression)) return kOtherFailure;
    if (const int result = WriteRows(tif.get(), image); result != kOk) return result;
    if (TIFFFlush(tif.get()) != 1) return kFileError;
    // Closing the handle ends libtiff's use of the stream before its bytes are written out.
    tif.reset();

    SafeOutputFile out;
    if (!out.open(path) || !out.write(stream.bytes.data(), stream.bytes.size()) || !out.commit()) {
        return kFileError;
    }
    return kOk;
}

}  // namespace

// Writes one page of 1, 4, 8 or 24 bits; a null options array means no compression.
int SaveTiff(const char* path, const ImageRecord& image, const int32_t options[4]) {
    if (image.imageCount != 1) return kRefused;
    const BITMAPINFOHEADER& header = image.header;
    if (image.bits == nullptr || header.biWidth <= 0 || header.biHeight <= 0) return kOtherFailure;
    const int32_t option = options != nullptr ? options[0] : 0;
    if (option != 0 && option != 1) return kOtherFailure;
    const uint16_t depth = header.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return kOtherFailure;
    // Palette pictures are always written uncompressed.
    const uint16_t compression = option == 1 && depth == 24 ? COMPRESSION_JPEG : COMPRESSION_NONE;
    // Allocation failures in the tag and row buffers arrive as exceptions and are turned into
    // result codes here.
    try {
        return SavePicture(path, image, compression);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (...) {
        return kOtherFailure;
    }
}

}  // namespace pelora
