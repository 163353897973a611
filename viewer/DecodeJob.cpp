#include "viewer/DecodeJob.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "image/DisplayConversion.h"
#include "image/FormatCode.h"
#include "image/ImgFile.h"
#include "image/PixelRows.h"

namespace pelora {

DecodeResult DecodeForDisplay(const DecodeRequest& request) {
    DecodeResult out;
    out.request = request;
    out.zoom = request.zoom;
    QFileInfo info(request.path);
    out.fileSize = info.exists() ? info.size() : -1;
    out.fileModified = info.lastModified().toMSecsSinceEpoch();

    auto start = std::chrono::steady_clock::now();
    CImgFile file;
    ZoomModel::DecodeHint hint = request.zoom.decodeHint();
    file.decodeWidth = hint.width;
    file.decodeHeight = hint.height;
    file.decodeOption = hint.option;
    QByteArray path = QFile::encodeName(request.path);
    int code = request.formatCode != 0 ? request.formatCode : -1;
    out.result = file.Load(path.constData(), code);
    out.loadSeconds =
        std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    ImageRecord& image = file.image;
    if (out.result == 0 && image.state == Complete && image.bits != nullptr) {
        out.sourceWidth = image.sourceWidth > 0 ? image.sourceWidth : image.header.biWidth;
        out.sourceHeight = image.sourceHeight > 0 ? image.sourceHeight : image.header.biHeight;
        out.bitCount = file.sourceBitCount;
        out.zoom.setSource(out.sourceWidth, out.sourceHeight);
        out.zoom.layout();
        int width = out.zoom.displayWidth(), height = out.zoom.displayHeight();
        bool sized = width == image.header.biWidth && height == image.header.biHeight;
        if (sized ||
            ConvertRecord(image, ConvertedBitCount(image.header.biBitCount), width, height)) {
            QImage::Format format =
                image.alphaMask != 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
            QImage bitmap(width, height, format);
            if (!bitmap.isNull() &&
                ToDisplayBuffer(ViewOf(image), reinterpret_cast<uint32_t*>(bitmap.bits()),
                                size_t(bitmap.bytesPerLine()))) {
                out.bitmap = std::move(bitmap);
                out.complete = true;
            }
        }
        if (!out.complete && out.result == 0) out.result = 4;  // no memory for the display bitmap
    }
    return out;
}

}  // namespace pelora
