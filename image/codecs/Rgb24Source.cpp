/*
 * Gives a saver a 24-bit picture: a Complete single picture of positive size at 24 bits is used as
 * it is, any other depth is snapshot and converted to 24 bits, and result() carries any refusal or
 * failure.
 */
#include "image/codecs/Rgb24Source.h"

#include "image/DisplayConversion.h"
#include "image/ResultCode.h"

namespace pelora {

Rgb24Source::Rgb24Source(const ImageRecord& image) : image_(&image) {
    if (image.imageCount != 1) {
        result_ = kRefused;
        return;
    }
    if (image.state != Complete || image.bits == nullptr || image.header.biWidth <= 0 ||
        image.header.biHeight <= 0) {
        result_ = kRefused;
        return;
    }
    if (image.header.biBitCount == 24) return;
    copy_ = SnapshotCopy(image, image.header.biBitCount);
    if (copy_ == nullptr) {
        result_ = kNoMemory;
        return;
    }
    if (!ConvertRecord(copy_->image, 24, image.header.biWidth, image.header.biHeight)) {
        result_ = kOtherFailure;
        return;
    }
    // Reached only after a conversion succeeds, so on every failing path image() still refers to
    // the caller's record.
    image_ = &copy_->image;
}

Rgb24Source::~Rgb24Source() {
    FreeSnapshot(copy_);
}

}  // namespace pelora
