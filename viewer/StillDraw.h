// Drawing a still picture into a rectangle in one of the four drawing modes
// of the image file object: 0 and 1 stretch to a given size, 2 copies one to
// one, 3 fits the picture into the rectangle. Centred where it is smaller.
#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;

namespace pelora {

struct StillDrawing {
    QRect target;   // where it lands, in the painter's coordinates
    QRectF source;  // the part of the picture drawn there
};

// Empty target for modes outside 0..3 or an empty picture. width, height,
// sourceX and sourceY are unsigned 16-bit values, as the callers pass them.
[[nodiscard]] StillDrawing StillDrawGeometry(QSize picture, const QRect& rect, int mode,
                                             uint16_t width, uint16_t height, uint16_t sourceX,
                                             uint16_t sourceY);

void DrawStill(QPainter& painter, const QRect& rect, const QImage& picture, int mode,
               uint16_t width, uint16_t height, uint16_t sourceX, uint16_t sourceY);

}  // namespace pelora
