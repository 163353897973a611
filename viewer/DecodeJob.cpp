/*
 * Turns a decode request into a displayable result. DecodeForDisplay loads the file with the
 * zoom's decode hint, lays the zoom out against the source size and renders the record with
 * DisplayBitmap at that display size. StampOf and DecodeKey give the identity that the cache and
 * the queue compare: file size and write time, and path plus zoom layout.
 */
#include "viewer/DecodeJob.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "image/DisplayConversion.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/PixelRows.h"

namespace pelora {

QImage DisplayBitmap(const ImageRecord& image, int width, int height) {
    if (image.state != Complete || image.bits == nullptr || width <= 0 || height <= 0) return {};
    const ImageRecord* shown = &image;
    OwnedRecord converted;
    // Only a size that differs from the record's is converted, into a temporary copy, so the
    // record passed in is never changed.
    if (width != image.header.biWidth || height != image.header.biHeight) {
        if (!ConvertedCopy(image, ConvertedBitCount(image.header.biBitCount), width, height,
                           *converted))
            return {};
        shown = &converted.get();
    }
    // A record with an alpha mask gets an ARGB32 bitmap and all others get RGB32; ToDisplayBuffer
    // writes the rows using Qt's bytes per line.
    QImage::Format format = shown->alphaMask != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage bitmap(width, height, format);
    if (bitmap.isNull() ||
        !ToDisplayBuffer(ViewOf(*shown), reinterpret_cast<uint32_t*>(bitmap.bits()),
                         size_t(bitmap.bytesPerLine())))
        return {};
    return bitmap;
}

DecodeResult DecodeForDisplay(const DecodeRequest& request) {
    DecodeResult out;
    out.request = request;
    out.zoom = request.zoom;
    // The stamp is read before loading, so a file rewritten during the load has a newer stamp than
    // the stored result, and the cache will not reuse that result.
    FileStamp stamp = StampOf(request.path);
    out.fileSize = stamp.size;
    out.fileModified = stamp.modified;

    auto start = std::chrono::steady_clock::now();
    CImgFile file;
    ZoomModel::DecodeHint hint = request.zoom.decodeHint();
    file.decodeWidth = hint.width;
    file.decodeHeight = hint.height;
    file.decodeOption = hint.option;
    // 0 means the path decides; it is passed to Load as -1.
    int code = request.formatCode != 0 ? request.formatCode : -1;
    out.result = file.Load(request.path.c_str(), code);
    out.loadSeconds =
        std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    const ImageRecord& image = file.image;
    if (out.result != 0 || image.state != Complete || image.bits == nullptr) return out;

    // A zero source size falls back to the header size.
    out.sourceWidth = image.sourceWidth > 0 ? image.sourceWidth : image.header.biWidth;
    out.sourceHeight = image.sourceHeight > 0 ? image.sourceHeight : image.header.biHeight;
    out.bitCount = file.sourceBitCount;
    out.zoom.setSource(out.sourceWidth, out.sourceHeight);
    out.zoom.layout();
    out.bitmap = DisplayBitmap(image, out.zoom.displayWidth(), out.zoom.displayHeight());
    if (out.bitmap.isNull()) {
        out.result = 4;  // no memory for the display bitmap
        return out;
    }
    auto picture = std::make_shared<LoadedPicture>();
    // The record is taken out of the file only after the bitmap has been built from it.
    picture->record = file.TakeRecord();
    picture->loadedBitCount = file.loadedBitCount;
    picture->sourceBitCount = file.sourceBitCount;
    out.picture = std::move(picture);
    out.complete = true;
    return out;
}

FileStamp StampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    // Seconds and nanoseconds are merged into one count, so 5 s and 250 ns give 5000000250.
    return {qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + qint64(status.st_mtim.tv_nsec)};
}

std::string DecodeKey(const DecodeRequest& request) {
    const ZoomModel& zoom = request.zoom;
    char layout[64];
    // Format code, serial and preload flag are left out of the key, so a preload and a show of the
    // same file and layout share a key, such as "/p/a.jpg|1|0|100|800x600".
    std::snprintf(layout, sizeof layout, "|%d|%d|%d|%dx%d", zoom.mode(),
                  zoom.explicitZoom() ? 1 : 0, zoom.percent(), zoom.clientWidth(),
                  zoom.clientHeight());
    return request.path + layout;
}

bool SameDecode(const DecodeRequest& a, const DecodeRequest& b) {
    return DecodeKey(a) == DecodeKey(b);
}

}  // namespace pelora
