/*
 * Paints the print dialog's preview with the whole paper stretched over the frame's contents
 * rectangle. Each millimetre is scaled by frame width over paper width across, and by frame height
 * over paper length down. paintEvent pulls a fresh PreviewState from the state callback on each
 * paint. It lays the header and footer bands inside the margins, sizes and places the picture in
 * the space left, then outlines the margins.
 */
#include "dialogs/PrintPreview.h"

#include <QPainter>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace pondel {

namespace {

// Alignment codes: 0 is left, 2 is right, and anything else is centred. Text always hangs from the
// band's top.
Qt::Alignment TextAlignment(int alignment) {
    const Qt::Alignment horizontal =
        alignment == 0 ? Qt::AlignLeft : (alignment == 2 ? Qt::AlignRight : Qt::AlignHCenter);
    return horizontal | Qt::AlignTop;
}

// Draws `text` in a font whose height is `pixels` inside `band`.
void DrawBand(QPainter& painter, const QRect& band, const QString& text, QFont font,
              const QColor& colour, int alignment, int pixels) {
    // A band under one pixel tall is skipped rather than drawn with a pixel size below 1.
    if (pixels < 1) return;
    font.setPixelSize(pixels);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(band, int(TextAlignment(alignment)) | Qt::TextSingleLine, text);
}

}  // namespace

PrintPreview::PrintPreview(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setMinimumSize(160, 220);
}

void PrintPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Without a state callback only the frame is painted.
    if (!state) return;
    const PreviewState s = state();
    const QRect client = contentsRect();
    // These are 64-bit so the products below, pixels times millimetres times ten, have room.
    const int64_t w = client.width(), h = client.height();
    // Paper sizes are clamped to at least 1 tenth so the divisions below stay defined.
    const int64_t wt = std::max(1, s.paper.widthTenths), ht = std::max(1, s.paper.lengthTenths);
    QPainter painter(this);
    painter.translate(client.topLeft());
    painter.fillRect(QRect(0, 0, int(w), int(h)), palette().color(QPalette::Light));

    const Margins& m = s.layout.margins;
    // Millimetre margins become pixels as pixels*mm*10/tenths. For example, a 10 mm left margin on
    // 2100-tenth paper in a 210-pixel frame gives 210*100/2100 = 10. The far corner subtracts one
    // because QRect's right and bottom are inclusive.
    const QRect margins(
        QPoint(int(w * m.left * 10 / wt), int(h * m.top * 10 / ht)),
        QPoint(int(w - w * m.right * 10 / wt) - 1, int(h - h * m.bottom * 10 / ht) - 1));
    // bottom is the exclusive lower edge, so the footer band ends exactly at the bottom margin.
    int top = margins.top(), bottom = margins.bottom() + 1;
    const auto bandPixels = [&](const QFont& font) {
        // A font's point size is read as millimetres and scaled like the paper length: 5 pt on
        // 2970-tenth paper in a 297-pixel frame gives 5 pixels.
        return int(font.pointSizeF() * 10 / double(ht) * double(h));
    };
    if (!s.headerText.isEmpty()) {
        const int pixels = bandPixels(s.headerFont);
        DrawBand(painter, QRect(margins.left(), top, margins.width(), pixels), s.headerText,
                 s.headerFont, s.headerColour, s.headerAlignment, pixels);
        // Each band shrinks the area left for the picture.
        top += pixels;
    }
    if (!s.footerText.isEmpty()) {
        const int pixels = bandPixels(s.footerFont);
        DrawBand(painter, QRect(margins.left(), bottom - pixels, margins.width(), pixels),
                 s.footerText, s.footerFont, s.footerColour, s.footerAlignment, pixels);
        bottom -= pixels;
    }

    const double areaW = margins.width(), areaH = std::max(0, bottom - top);
    const double imageW = std::max(1, s.layout.imageWidthPx);
    const double imageH = std::max(1, s.layout.imageHeightPx);
    double width = areaW, height = areaH;
    switch (s.layout.sizeMode) {
        case kSpecifySize:
            // An entered size in millimetres scales with the same factors as the margins.
            width = s.layout.enteredWidth * 10 / double(wt) * double(w);
            height = s.layout.enteredHeight * 10 / double(ht) * double(h);
            break;
        case kFitToPage:
            break;
        case kFitToPageHeight:
            width = imageW / imageH * height;
            break;
        default:
            // Fit to page width, and any other mode, keeps the image's aspect ratio from the full
            // area width.
            height = imageH / imageW * width;
            break;
    }
    const int position = s.layout.position;
    double x = margins.left(), y = top;
    // The column is position % 3 and the row is position / 3. Centring applies only when the
    // picture is smaller than the area. Right and bottom placement always line up the far edge,
    // even if the picture then starts outside the margins.
    if (position % 3 == 1 && width < areaW) x += (areaW - width) * 0.5;
    if (position % 3 == 2) x = margins.left() + areaW - width;
    if (position / 3 == 1 && height < areaH) y += (areaH - height) * 0.5;
    if (position / 3 == 2) y = bottom - height;
    // Nothing is drawn for a missing image or a size under one pixel.
    if (!picture_.isNull() && width >= 1 && height >= 1)
        painter.drawImage(QRectF(x, y, width, height), picture_);

    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = margins;
    // The margins are shown both as the style's focus frame and as a dotted line in the palette's
    // dark colour.
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DotLine));
    painter.drawRect(margins);
}

}  // namespace pondel
