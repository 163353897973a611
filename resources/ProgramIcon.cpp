/*
 * Draws the program icon as a square QImage of any size, on a transparent premultiplied ARGB
 * background so that the corners around the frame stay see-through.
 */
#include "resources/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace pelora {

QImage ProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 32 lets every coordinate below be written for 32 pixels: at size 16, the
    // frame at 2,5 sized 28 by 22 lands at 1,2.5 sized 14 by 11.
    painter.scale(size / 32.0, size / 32.0);  // drawn on a 32 x 32 grid
    painter.setPen(QPen(QColor(50, 50, 60), 2));
    painter.setBrush(QColor(120, 170, 220));
    painter.drawRoundedRect(QRectF(2, 5, 28, 22), 3, 3);
    QPainterPath hills;
    hills.moveTo(4, 25);
    hills.lineTo(13, 14);
    hills.lineTo(19, 20);
    hills.lineTo(23, 16);
    hills.lineTo(28, 25);
    hills.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 130, 60));
    painter.drawPath(hills);
    painter.setBrush(QColor(250, 220, 80));
    painter.drawEllipse(QRectF(20, 8, 5, 5));
    return image;
}

}  // namespace pelora
