// Encoding, for the file saver and the thumbnail database's stream appender.
#include <bit>

#include <jerror.h>

#include "image/ByteReader.h"
#include "image/FileIO.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"
#include "image/codecs/JpegLibrary.h"

namespace pelora {
namespace {

// How the record's rows reach libjpeg.
enum class RowLayout {
    Grey,       // 8 bits with the grey palette: the index is the grey level
    Bgr,        // 24 bits, handed over as they stand
    Converted,  // 1, 4, 8 (coloured palette), 16 and 32 bits: made blue, green, red per row
    Unwritable,
};

// Checks the first biClrUsed entries, or all 256 when biClrUsed is 0 or above 256; entry i must
// have red, green and blue equal to i.
bool HasGreyPalette(const ImageRecord& image) {
    const uint32_t used = image.header.biClrUsed;
    const uint32_t entries = used >= 1 && used <= 256 ? used : 256;
    for (uint32_t i = 0; i < entries; ++i) {
        const RGBQUAD& q = image.palette[i];
        if (q.rgbRed != i || q.rgbGreen != i || q.rgbBlue != i) return false;
    }
    return true;
}

// 8-bit pictures go to libjpeg as one grey channel only with the grey palette; any other palette
// is expanded per row.
RowLayout LayoutOf(const ImageRecord& image) {
    switch (image.header.biBitCount) {
        case 8:
            return HasGreyPalette(image) ? RowLayout::Grey : RowLayout::Converted;
        case 24:
            return RowLayout::Bgr;
        case 1:
        case 4:
        case 16:
        case 32:
            return RowLayout::Converted;
        default:
            return RowLayout::Unwritable;
    }
}

// A mask's field widened to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    // A missing mask gives 0, so the shift and divide below never see a zero mask.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    // Scales the field to 0..255: a 5-bit mask 0x7C00 shifts by 10 with max 31, so a field of 31
    // gives 255 and 16 gives 131.
    return uint8_t(((pixel & mask) >> shift) * 255u / max);
}

void ConvertRow(const ImageRecord& image, const uint8_t* row, uint8_t* bgr) {
    const int32_t width = image.header.biWidth;
    const int depth = image.header.biBitCount;
    uint32_t red = image.redMask, green = image.greenMask, blue = image.blueMask, alpha = 0;
    // Masks that are all zero mean the depth's default masks.
    if (depth > 8 && red == 0 && green == 0 && blue == 0) {
        SetMasksByDepth(depth, false, &red, &green, &blue, &alpha);
    }
    for (int32_t x = 0; x < width; ++x, bgr += 3) {
        if (depth <= 8) {
            unsigned index = 0;
            // Packed pixels take the high bits first: at 1 bit, pixel 3 is bit 4 of byte 0; at 4
            // bits, even pixels are the high nibble.
            if (depth == 1)
                index = (row[x / 8] >> (7 - x % 8)) & 1;
            else if (depth == 4)
                index = (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
            else
                index = row[x];
            const RGBQUAD& q = image.palette[index];
            bgr[0] = q.rgbBlue;
            bgr[1] = q.rgbGreen;
            bgr[2] = q.rgbRed;
        } else {
            // Pixels are read little-endian, two or four bytes each.
            const uint32_t pixel =
                depth == 16 ? LoadLE16(row + 2 * size_t(x)) : LoadLE32(row + 4 * size_t(x));
            bgr[0] = Channel(pixel, blue);
            bgr[1] = Channel(pixel, green);
            bgr[2] = Channel(pixel, red);
        }
    }
}

// A libjpeg destination writing through SafeOutputFile.
struct SafeDestination {
    jpeg_destination_mgr base;  // first, so libjpeg's pointer is also ours
    SafeOutputFile* out;
    // The 64 KiB buffer sits inside the struct, which libjpeg's memory pool allocates.
    JOCTET buffer[64 * 1024];
};

// Runs as init_destination and again after every flush.
void StartBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SafeDestination*>(cinfo->dest);
    dest->base.next_output_byte = dest->buffer;
    dest->base.free_in_buffer = sizeof dest->buffer;
}

// libjpeg calls this only when the buffer is full, so all of it is written; a failed write
// longjmps back to EncodeRecord.
boolean WriteFullBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SafeDestination*>(cinfo->dest);
    if (!dest->out->write(dest->buffer, sizeof dest->buffer)) ERREXIT(cinfo, JERR_FILE_WRITE);
    StartBuffer(cinfo);
    return TRUE;
}

// Runs in jpeg_finish_compress and writes the partly filled remainder.
void WriteRest(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<SafeDestination*>(cinfo->dest);
    const size_t used = sizeof dest->buffer - dest->base.free_in_buffer;
    if (used > 0 && !dest->out->write(dest->buffer, used)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

// Writes image to out (a file being saved) or stream (an open file, at its
// position). quality < 0 keeps libjpeg's default. Every libjpeg error,
// including a failed write, gives 5.
int EncodeRecord(const ImageRecord& image, int quality, SafeOutputFile* out, std::FILE* stream) {
    jpeg_compress_struct cinfo{};
    jpeg::ErrorManager errors;
    SafeDestination* destination = nullptr;
    cinfo.err = jpeg::InstallErrorManager(errors);
    // Any libjpeg error jumps back here; destroying the object also frees the destination from its
    // pool.
    if (setjmp(errors.recovery) != 0) {
        jpeg_destroy_compress(&cinfo);
        return kFileError;
    }
    jpeg_create_compress(&cinfo);
    if (out != nullptr) {
        // The permanent pool keeps the destination until jpeg_destroy_compress frees it with the
        // rest.
        destination = static_cast<SafeDestination*>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(SafeDestination)));
        destination->base.init_destination = StartBuffer;
        destination->base.empty_output_buffer = WriteFullBuffer;
        destination->base.term_destination = WriteRest;
        destination->out = out;
        cinfo.dest = &destination->base;
    } else {
        // libjpeg's stdio destination writes from the stream's current position.
        jpeg_stdio_dest(&cinfo, stream);
    }

    const RowLayout layout = LayoutOf(image);
    cinfo.image_width = JDIMENSION(image.header.biWidth);
    cinfo.image_height = JDIMENSION(image.header.biHeight);
    if (layout == RowLayout::Grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else if (layout != RowLayout::Unwritable) {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;  // the record's byte order, read by libjpeg itself
    }
    // An unwritable depth leaves the input undescribed: libjpeg refuses it.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation tables to baseline values.
    if (quality >= 0) jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    const int32_t height = image.header.biHeight;
    const size_t stride = size_t(RowStride(image.header.biWidth, image.header.biBitCount));
    JSAMPARRAY converted = nullptr;
    if (layout == RowLayout::Converted) {
        // One row of width times 3 samples from the image pool, freed when compression finishes.
        converted = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.image_width * 3, 1);
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        // From the top of the picture down: the last row in memory first.
        const uint8_t* row =
            image.bits + size_t(height - 1 - int32_t(cinfo.next_scanline)) * stride;
        JSAMPROW line = const_cast<JSAMPROW>(row);  // libjpeg only reads its input rows
        if (converted != nullptr) {
            ConvertRow(image, row, converted[0]);
            line = converted[0];
        }
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return kOk;
}

bool Writable(const ImageRecord& image) {
    return image.bits != nullptr && image.state == Complete && image.header.biWidth > 0 &&
           image.header.biHeight > 0 &&
           RowStride(image.header.biWidth, image.header.biBitCount) > 0;
}

}  // namespace

int SaveJpeg(const char* path, const ImageRecord& image, const int32_t options[4]) {
    // Without options the quality is 0.
    const int quality = options != nullptr ? options[0] : 0;
    if (quality < 0) return kRefused;
    if (!Writable(image)) return kRefused;
    SafeOutputFile out;
    if (!out.open(path)) return kFileError;
    const int result = EncodeRecord(image, quality, &out, nullptr);
    if (result != kOk) return result;
    // The file is committed only after a complete encoding.
    return out.commit() ? kOk : kFileError;
}

int AppendJpegStream(const ImageRecord& image, std::FILE* file) {
    if (!Writable(image)) return kRefused;
    // Seeking to the end makes the encoder append after the existing data.
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return kFileError;
    return EncodeRecord(image, -1, nullptr, file);
}

}  // namespace pelora
