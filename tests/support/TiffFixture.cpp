/*
 * Writes TIFF files through libtiff and then edits their first directory byte by byte.
 * WriteTiffPages opens a little-endian file and writes each TiffPage as its own directory with one
 * strip per page. When the first page asks for no photometric tag, a placeholder is written and
 * renamed afterwards. PatchTiffEntry and that renaming both go through EditEntry, which reads the
 * whole file, finds entries of one tag in the first directory, edits them in memory and writes the
 * file back.
 */
#include "tests/support/TiffFixture.h"

#include <tiffio.h>

#include <fstream>
#include <iterator>

namespace pelora::test {
namespace {

// Calls edit(bytes, entryOffset) for the entry of tag in the first directory.
template <typename Edit>
bool EditEntry(const std::string& path, uint16_t tag, Edit edit) {
    // The whole file is held in memory so entries can be changed and the file rewritten in one
    // pass.
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Reads a 16-bit little-endian value, so it assumes a little-endian file like the ones opened
    // with "wl" below.
    auto at16 = [&](size_t i) {
        return uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8;
    };
    if (bytes.size() < 8) return false;
    // Bytes 4 to 7 of the header give the offset of the first directory.
    const size_t ifd = at16(4) | size_t(at16(6)) << 16;
    if (ifd + 2 > bytes.size()) return false;
    bool changed = false;
    // Each entry is 12 bytes: tag, type, count and value. The loop stops at the directory's entry
    // count or at the end of the file, whichever comes first.
    for (size_t entry = ifd + 2, n = 0; n < at16(ifd) && entry + 12 <= bytes.size();
         ++n, entry += 12) {
        if (at16(entry) == tag) {
            edit(bytes, entry);
            changed = true;
        }
    }
    // The file is written back even when no entry matched.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // False when the tag was absent or the write failed.
    return changed && bool(out);
}

// Photometric 262 becomes Threshholding 263: the entry order stays sorted and
// the file no longer names its colour model.
bool DropPhotometricTag(const std::string& path) {
    return EditEntry(path, TIFFTAG_PHOTOMETRIC, [](std::vector<char>& bytes, size_t entry) {
        // Only the low byte changes, because 262 is 0x0106 and 263 is 0x0107 and the high byte
        // 0x01 stays the same.
        bytes[entry] = char(TIFFTAG_THRESHHOLDING & 0xFF);
    });
}

bool WritePage(TIFF* tif, const TiffPage& page) {
    // A photometric of -1 is written as 1 here, and WriteTiffPages renames that entry after the
    // file is closed.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width) == 1 &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height) == 1 &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bitsPerSample) == 1 &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, page.samplesPerPixel) == 1 &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                           uint16_t(page.photometric < 0 ? 1 : page.photometric)) == 1 &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, page.compression) == 1 &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, page.orientation) == 1 &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, page.planar) == 1 &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height) == 1;
    if (!page.extraSamples.empty()) {
        ok = ok && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(page.extraSamples.size()),
                                page.extraSamples.data()) == 1;
    }
    if (!page.colorMap.empty()) {
        const size_t n = page.colorMap.size() / 3;
        // The colour map is split into three equal runs. A 768-entry map gives n = 256, with red
        // at 0, green at 256 and blue at 512.
        std::vector<uint16_t> map = page.colorMap;
        ok = ok && TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n,
                                map.data() + 2 * n) == 1;
    }
    if (page.inkSet != 0) ok = ok && TIFFSetField(tif, TIFFTAG_INKSET, page.inkSet) == 1;
    for (uint32_t row = 0; ok && row < page.rows.size(); ++row) {
        std::vector<uint8_t> copy = page.rows[row];
        // The copy is grown to the scanline size plus 8 bytes, so a short row is zero-filled and
        // libtiff always has a full scanline to read from.
        copy.resize(size_t(TIFFScanlineSize(tif)) + 8);
        ok = TIFFWriteScanline(tif, copy.data(), row, 0) == 1;
    }
    // Writing the directory ends this page, so the next WritePage call starts a new one.
    return ok && TIFFWriteDirectory(tif) == 1;
}

}  // namespace

bool PatchTiffEntry(const std::string& path, uint16_t tag, uint32_t value) {
    // The value field sits 8 bytes into the entry and is written little-endian in 4 bytes; a
    // one-value SHORT entry uses its first two.
    return EditEntry(path, tag, [value](std::vector<char>& bytes, size_t entry) {
        for (int i = 0; i < 4; ++i)
            bytes[entry + 8 + i] = char((value >> (8 * i)) & 0xFF);
    });
}

bool WriteTiffPages(const std::string& path, const std::vector<TiffPage>& pages) {
    // Null handlers keep libtiff from printing while tests run.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // "wl" forces little-endian output, which EditEntry's byte reading depends on.
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    if (tif == nullptr) return false;
    bool ok = true;
    for (const TiffPage& page : pages)
        ok = ok && WritePage(tif, page);
    TIFFClose(tif);
    // Only the first page's photometric setting decides whether the tag is renamed, and renaming
    // happens after TIFFClose so that the file is complete on disk.
    const bool dropPhotometric = !pages.empty() && pages[0].photometric < 0;
    return ok && (!dropPhotometric || DropPhotometricTag(path));
}

}  // namespace pelora::test
