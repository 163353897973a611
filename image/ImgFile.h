// The image file object: the one way the program loads and saves a picture.
// It picks the codec by the file name's extension, normalises what the
// loader delivers, and owns the resulting record.
#pragma once

#include <cstdint>
#include <string>

#include "image/ImageRecord.h"
#include "image/OwnedRecord.h"

namespace pelora {

class CImgFile {
  public:
    CImgFile();
    CImgFile(const CImgFile&) = delete;
    CImgFile& operator=(const CImgFile&) = delete;
    virtual ~CImgFile();

    // Loads path with formatCode, or with the code of its extension when
    // formatCode is -1. An unknown extension returns 0 and leaves the record
    // Empty; otherwise the loader's result code is returned unchanged.
    [[nodiscard]] int Load(const char* path, int formatCode = -1);
    // Saves image with formatCode (-1: image.formatCode) and the saver's four
    // option words; the record is not changed.
    [[nodiscard]] int Save(const char* path, int formatCode = -1,
                           const int32_t options[4] = nullptr) const;
    // Releases the record.
    int Reset();
    // Moves the loaded record out, leaving this object's record Empty.
    // loadedBitCount and sourceBitCount keep the values of that load, so the
    // caller reads them after taking the record.
    [[nodiscard]] OwnedRecord TakeRecord();

    std::string path;
    int32_t decodeWidth = 0;  // box the caller will show the picture in; 0 = any
    int32_t decodeHeight = 0;
    int32_t decodeOption = 0;  // JPEG scale percentage; 0 = none
    // The picture is for a thumbnail: a JPEG's EXIF preview may stand in
    // for it, and a progressive JPEG decodes only the scans an eighth needs.
    bool forThumbnail = false;
    float loadSeconds = 0;
    ImageRecord image{};
    uint16_t loadedBitCount = 0;  // biBitCount before normalisation
    ImageRecord* record = &image;
    uint16_t sourceBitCount = 0;
};

// Fixes a loaded picture's header (size 40, one plane, no compression, image
// size from the stride) and widens depths 2 and 3 to 4 and 5 to 7 to 8.
// Returns 0, or 4 when the wider buffer cannot be allocated.
[[nodiscard]] int NormalisePicture(BITMAPINFOHEADER& header, uint8_t*& bits);

}  // namespace pelora
