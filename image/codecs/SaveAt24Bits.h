// Savers that write only 24-bit pixels take records of any depth: a copy is
// converted first, so that the caller's record stays as it is.
#pragma once

#include "image/DisplayConversion.h"
#include "image/ImageRecord.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"

namespace pelora {

// Calls write(record) with a 24-bit Complete single picture: the record
// itself when it already is one, else a converted copy. 8 for a record with
// several pictures or without pixels.
template <typename Write>
[[nodiscard]] int SaveAt24Bits(const ImageRecord& image, Write write) {
    if (image.imageCount != 1) return kRefused;
    if (image.state != Complete || image.bits == nullptr || image.header.biWidth <= 0 ||
        image.header.biHeight <= 0) {
        return kRefused;
    }
    if (image.header.biBitCount == 24) return write(image);

    const OwnedSnapshot copy(SnapshotCopy(image, image.header.biBitCount));
    if (copy == nullptr) return kNoMemory;
    if (!ConvertRecord(copy->image, 24, image.header.biWidth, image.header.biHeight)) {
        return kOtherFailure;  // a size or depth the conversion cannot take
    }
    return write(copy->image);
}

}  // namespace pelora
