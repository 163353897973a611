/*
 * A small busy indicator: play starts an 80 ms timer, each tick advances the frame modulo kFrames
 * and repaints, and stop freezes the current frame without hiding it. Before the first play
 * nothing is painted; afterwards each paint draws a lined sheet and a magnifying glass whose
 * centre circles the point (19, 17).
 */
#include "browser/SearchAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pelora {
namespace {

constexpr int kFrameMs = 80;

}  // namespace

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &SearchAnimation::advance);
}

void SearchAnimation::play() {
    opened_ = true;
    // Each play starts at angle 0, putting the glass centre at (26, 17).
    frame_ = 0;
    timer_.start();
    update();
}

void SearchAnimation::stop() {
    timer_.stop();
}

void SearchAnimation::advance() {
    frame_ = (frame_ + 1) % kFrames;
    update();
}

void SearchAnimation::paintEvent(QPaintEvent*) {
    if (!opened_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sheet, with lines of text.
    const QRectF sheet(6, 3, 22, 28);
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    painter.setPen(QPen(QColor(150, 150, 170), 1));
    for (int line = 0; line < 5; ++line) {
        const double y = sheet.top() + 5 + line * 5;
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
    // The glass goes round a circle once every 24 frames.
    const double angle = 2 * M_PI * frame_ / kFrames;
    const QPointF centre(19 + 7 * std::cos(angle), 17 + 7 * std::sin(angle));
    const double radius = 7;
    // 0.7 of the radius on both axes lands about on the rim at 45 degrees (0.7 × √2 ≈ 0.99); the
    // handle then runs 7 px further down and right.
    const QPointF handle = centre + QPointF(radius * 0.7, radius * 0.7);
    painter.setPen(QPen(QColor(120, 70, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(handle, handle + QPointF(7, 7));
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(180, 220, 255, 150));
    // Drawn after the handle so the translucent lens covers its inner end.
    painter.drawEllipse(centre, radius, radius);
}

}  // namespace pelora
