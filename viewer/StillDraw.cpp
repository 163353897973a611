/*
 * Computes where a still picture lands and which part of it is taken, then draws it with QPainter.
 * Mode 3 fits the whole picture with FittedPlacement. Modes 0 and 1 use width x height as the
 * shown size, and mode 2 uses the picture's own size. Each axis is then centred when it fits, or
 * cropped from the source offset when it does not, and the crop is scaled back to picture pixels.
 * DrawStill smooths only when source and target sizes differ.
 */
#include "viewer/StillDraw.h"

#include <QPainter>
#include <algorithm>

#include "image/DisplayConversion.h"

namespace pelora {
namespace {

// One axis of a picture shown at `size` (display pixels) in a band of
// `band` pixels from `start`: centred when smaller, else from `offset`.
struct Span {
    int position = 0, length = 0, from = 0;
};

Span Place(int start, int band, int size, int offset) {
    // Any odd spare pixel goes before the picture: band 101 with size 50 places it at start + 26.
    if (size <= band) return {start + (band - size + 1) / 2, size, 0};
    // The offset is clamped so the crop stays inside the picture: size 800, band 600 and offset
    // 500 give from 200.
    int from = std::min(offset, size - band);
    return {start, band, from};
}

}  // namespace

StillDrawing StillDrawGeometry(QSize picture, const QRect& rect, int mode, uint16_t width,
                               uint16_t height, uint16_t sourceX, uint16_t sourceY) {
    if (picture.isEmpty() || rect.isEmpty()) return {};
    if (mode == 3) {
        Placement fit = FittedPlacement(picture.width(), picture.height(), rect.left(), rect.top(),
                                        rect.width(), rect.height());
        return {QRect(fit.x, fit.y, fit.width, fit.height), QRectF(QPointF(0, 0), picture)};
    }
    int shownWidth = width, shownHeight = height;
    if (mode == 2) {
        shownWidth = picture.width();
        shownHeight = picture.height();
    } else if (mode != 0 && mode != 1) {
        return {};
    }
    // A zero size in modes 0 and 1 gives an empty target before the scale's division.
    if (shownWidth == 0 || shownHeight == 0) return {};
    Span x = Place(rect.left(), rect.width(), shownWidth, sourceX);
    Span y = Place(rect.top(), rect.height(), shownHeight, sourceY);
    // For example, a picture 400 wide shown at 800 gives a scale of 0.5, so a crop starting at
    // display pixel 200 starts at picture pixel 100.
    double scaleX = double(picture.width()) / shownWidth;
    double scaleY = double(picture.height()) / shownHeight;
    return {QRect(x.position, y.position, x.length, y.length),
            QRectF(x.from * scaleX, y.from * scaleY, x.length * scaleX, y.length * scaleY)};
}

void DrawStill(QPainter& painter, const QRect& rect, const QImage& picture, int mode,
               uint16_t width, uint16_t height, uint16_t sourceX, uint16_t sourceY) {
    StillDrawing drawing =
        StillDrawGeometry(picture.size(), rect, mode, width, height, sourceX, sourceY);
    if (drawing.target.isEmpty()) return;
    // A one-to-one copy is drawn without smoothing; a stretched one is smoothed.
    bool stretched = drawing.source.size() != QSizeF(drawing.target.size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretched);
    painter.drawImage(drawing.target, picture, drawing.source);
}

}  // namespace pelora
