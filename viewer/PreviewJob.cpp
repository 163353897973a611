/*
 * Decodes one file for the preview pane and supplies the pane's helpers: which format codes it
 * draws, how a picture fits the box, and the key that tells requests apart. DecodePreview asks the
 * codec for a reduced decode aimed at the box, works out the picture's own size, converts to a
 * fitted bitmap and, for a multi-frame picture, hands over the whole record.
 */
#include "viewer/PreviewJob.h"

#include <algorithm>

#include "image/DisplayConversion.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"

namespace pelora {

// The listed codes are refused; any other code counts only from 1 to 31, so 5 gives true and 0 or
// 40 give false.
bool PreviewDraws(int formatCode) {
    switch (formatCode) {
        case 11:
        case 12:
        case kFormatJbig:
        case kFormatXpm:
        case kFormatPic:
            return false;
        default:
            return formatCode >= 1 && formatCode <= 31;
    }
}

QSize FittedPreviewSize(QSize source, QSize box) {
    // An empty source gives an empty size; the box is clamped to 1x1 so a zero-sized pane still
    // gets a fit.
    if (source.isEmpty()) return {};
    const Placement fit = FittedPlacement(source.width(), source.height(), 0, 0,
                                          std::max(box.width(), 1), std::max(box.height(), 1));
    return {fit.width, fit.height};
}

// E.g. "a.jpg" in a 300x200 box gives "a.jpg|300x200"; the format code is not part of the key.
std::string PreviewKey(const PreviewRequest& request) {
    return request.path + '|' + std::to_string(request.box.width()) + 'x' +
           std::to_string(request.box.height());
}

PreviewResult DecodePreview(const PreviewRequest& request) {
    PreviewResult out;
    CImgFile file;
    // The codec's reduced decode (JPEG's DCT scaling) aims at the box.
    file.decodeWidth = std::max(request.box.width(), 1);
    file.decodeHeight = std::max(request.box.height(), 1);
    out.result = file.Load(request.path.c_str(), request.formatCode);
    const ImageRecord& image = file.image;
    // The load's result code is kept, but complete stays false and the bitmap empty.
    if (out.result != 0 || image.state != Complete || image.bits == nullptr) return out;
    out.decoded = QSize(image.header.biWidth, image.header.biHeight);
    // A reduced decode shrinks biWidth and biHeight, so the record's source size is preferred when
    // positive.
    out.source = QSize(image.sourceWidth > 0 ? image.sourceWidth : image.header.biWidth,
                       image.sourceHeight > 0 ? image.sourceHeight : image.header.biHeight);
    const QSize fitted = FittedPreviewSize(out.source, request.box);
    out.bitmap = DisplayBitmap(image, fitted.width(), fitted.height());
    if (out.bitmap.isNull()) {
        out.result = 4;  // no memory for the bitmap
        return out;
    }
    const uint16_t code = request.formatCode;
    // Only GIF and animated cursors with more than one frame and a first frame are played.
    out.animated = (code == kFormatGif || code == kFormatAnimatedCursor) && image.imageCount > 1 &&
                   image.firstFrame != nullptr;
    if (out.animated) {
        auto picture = std::make_shared<LoadedPicture>();
        picture->loadedBitCount = file.loadedBitCount;
        picture->sourceBitCount = file.sourceBitCount;
        // The record is moved out of the file, so its frames outlive `file` when this returns.
        picture->record = file.TakeRecord();
        out.picture = std::move(picture);
    }
    out.complete = true;
    return out;
}

}  // namespace pelora
