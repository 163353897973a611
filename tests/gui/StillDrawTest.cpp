#include "viewer/StillDraw.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace pelora {
namespace {

TEST(StillDraw, GeometryOfTheFourModes) {
    const QSize picture(200, 100);
    const QRect box(10, 20, 400, 300);
    struct Case {
        int mode;
        uint16_t width, height, sourceX, sourceY;
        QRect target;
        QRectF source;
    };
    const Case cases[] = {
        // 1:1, centred with the odd pixel right and below
        {2, 0, 0, 0, 0, QRect(10 + 100, 20 + 100, 200, 100), QRectF(0, 0, 200, 100)},
        // stretched to 400 x 200: fills the width, centred vertically
        {0, 400, 200, 0, 0, QRect(10, 20 + 50, 400, 200), QRectF(0, 0, 200, 100)},
        // stretched beyond the box, shown from a scroll position
        {1, 800, 600, 100, 50, QRect(10, 20, 400, 300), QRectF(25, 50.0 / 6, 100, 50)},
        // fit: already fits, kept at its size
        {3, 0, 0, 0, 0, QRect(110, 120, 200, 100), QRectF(0, 0, 200, 100)},
        {4, 0, 0, 0, 0, QRect(), QRectF()},
    };
    for (const Case& c : cases) {
        StillDrawing d =
            StillDrawGeometry(picture, box, c.mode, c.width, c.height, c.sourceX, c.sourceY);
        EXPECT_EQ(d.target, c.target) << "mode " << c.mode;
        EXPECT_EQ(d.source, c.source) << "mode " << c.mode;
    }
    // Fit of a larger picture: one pixel smaller than the exact fit.
    StillDrawing fit = StillDrawGeometry(QSize(1000, 800), QRect(0, 0, 500, 500), 3, 0, 0, 0, 0);
    EXPECT_EQ(fit.target, QRect((500 - 499 + 1) / 2, (500 - 399 + 1) / 2, 499, 399));
}

TEST(StillDraw, DrawsThePicturePixels) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    DrawStill(painter, canvas.rect(), picture, 2, 0, 0, 0, 0);
    painter.end();
    EXPECT_EQ(canvas.pixel(3, 4), qRgb(10, 200, 30));  // left (10-4+1)/2 = 3, top 4
    EXPECT_EQ(canvas.pixel(2, 4), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.pixel(6, 5), qRgb(10, 200, 30));
    EXPECT_EQ(canvas.pixel(6, 6), qRgb(0, 0, 0));
}

}  // namespace
}  // namespace pelora
