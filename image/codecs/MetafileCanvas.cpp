/*
 * Paints metafile drawing calls onto a QImage through one QPainter that stays active from
 * construction to destruction, so the image must outlive the canvas. Device-context state (map
 * mode, window and viewport, world transform, pen, brush, font, background, text alignment,
 * current position, clip) lives in dc_, and save() and restore() copy it to and from a stack.
 * Shapes are built in logical units and turned into device pixels by toDevice(): world, then page,
 * then the outer transform. While inPath_ is set, shapes are collected in path_ instead of
 * painted, until strokePath, fillPath, strokeAndFillPath or selectClipPath ends the path. The clip
 * is kept as a device-space path in dc_ and handed to the painter again whenever it changes.
 */
#include "image/codecs/MetafileCanvas.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelora::metafile {
namespace {

// Pen style value, compared against the low four bits of the pen style.
constexpr uint32_t kPsNull = 5;
// Brush styles; a style of 0 is solid, as paintFill handles it.
constexpr uint32_t kBsNull = 1, kBsHatched = 2;
// Region combine modes, as combineClip reads them.
constexpr int32_t kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5;

// Length of the transformed x or y unit vector, so rotation does not change it: a scale of 2
// turned by 90 degrees still gives 2.
double ScaleOf(const QTransform& t, bool vertical) {
    return vertical ? std::hypot(t.m12(), t.m22()) : std::hypot(t.m11(), t.m21());
}

// Hatch indices 0 to 4 map to single patterns; any other value gives the diagonal cross.
Qt::BrushStyle HatchStyle(uint32_t hatch) {
    switch (hatch) {
        case 0:
            return Qt::HorPattern;
        case 1:
            return Qt::VerPattern;
        case 2:
            return Qt::FDiagPattern;
        case 3:
            return Qt::BDiagPattern;
        case 4:
            return Qt::CrossPattern;
        default:
            return Qt::DiagCrossPattern;
    }
}

// Angle of p around the box's centre, counter-clockwise on screen, in degrees.
double AngleAround(const QRectF& box, QPointF p) {
    // The y difference is negated because screen y runs down, and both differences are divided by
    // the radii so the angle is the ellipse's parameter angle that arcTo expects. In box
    // (0,0,100,50), point (100,25) gives 0 and (50,0) gives 90. The 1e-9 floor keeps a flat box
    // from dividing by zero.
    const QPointF c = box.center();
    const double rx = std::max(box.width() / 2, 1e-9), ry = std::max(box.height() / 2, 1e-9);
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / std::numbers::pi;
}

}  // namespace

// Low byte is red, the next green, the next blue; the top byte is ignored, so 0x0000FF is pure
// red.
QColor ColorRef(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

MetafileCanvas::MetafileCanvas(QImage& target, const QTransform& outer, QSizeF pixelsPerMm)
    : target_(target), painter_(&target), outer_(outer), pixelsPerMm_(pixelsPerMm) {
    // Shapes are drawn with hard pixel edges; only text is smoothed.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

MetafileCanvas::~MetafileCanvas() {
    painter_.end();
}

void MetafileCanvas::save() {
    // At most 4096 states are kept; any further save is dropped, so restore counts only stored
    // states.
    if (saved_.size() < 4096) saved_.push_back(dc_);
}

void MetafileCanvas::restore(int32_t relative) {
    // A negative value counts back from the top and a positive one is a 1-based slot. With three
    // saved states, -1 gives index 2 and leaves two states; 1 gives index 0 and empties the stack.
    // Out-of-range values change nothing.
    int64_t index = relative < 0 ? int64_t(saved_.size()) + relative : int64_t(relative) - 1;
    if (index < 0 || index >= int64_t(saved_.size())) return;
    dc_ = saved_[size_t(index)];
    saved_.resize(size_t(index));
    // The restored state may carry a different clip, so the painter is updated.
    applyClip();
}

QTransform MetafileCanvas::toDevice() const {
    double sx = 1, sy = 1;
    const double mm = 1.0;
    // Fixed modes give millimetres per logical unit; isotropic and anisotropic use the
    // viewport-to-window extent ratio; any other mode maps one unit to one pixel.
    switch (dc_.mapMode) {
        case kMmLoMetric:
            sx = 0.1 * mm;
            break;
        case kMmHiMetric:
            sx = 0.01 * mm;
            break;
        case kMmLoEnglish:
            sx = 0.254 * mm;
            break;
        case kMmHiEnglish:
            sx = 0.0254 * mm;
            break;
        case kMmTwips:
            sx = 25.4 / 1440 * mm;
            break;
        case kMmIsotropic:
        case kMmAnisotropic: {
            const QSizeF w = dc_.windowExt, v = dc_.viewportExt;
            // A zero window extent falls back to a scale of 1 instead of dividing by zero.
            sx = w.width() != 0 ? v.width() / w.width() : 1;
            sy = w.height() != 0 ? v.height() / w.height() : 1;
            if (dc_.mapMode == kMmIsotropic) {
                // Both axes take the smaller magnitude and keep their own signs: sx 2 and sy -3
                // become 2 and -2.
                const double s = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
            break;
        }
        default:
            break;
    }
    // Relies on the metric, English and twips modes lying between kMmLoMetric and kMmTwips.
    // Millimetres become pixels and y is flipped because these modes count y upward: LoMetric at
    // 3.78 pixels per mm gives sx 0.378 and sy -0.378.
    if (dc_.mapMode >= kMmLoMetric && dc_.mapMode <= kMmTwips) {
        sy = -sx * pixelsPerMm_.height();
        sx *= pixelsPerMm_.width();
    }
    // The page translation sends the window origin to the viewport origin.
    QTransform page(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                    dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
    // Qt applies the left factor first, so world space comes first and the outer transform last.
    return dc_.world * page * outer_;
}

void MetafileCanvas::applyClip() {
    if (dc_.clip) {
        painter_.setClipPath(*dc_.clip);
    } else {
        painter_.setClipping(false);
    }
}

// An unset clip counts as the whole target. Xor is built as union minus intersection. An unknown
// mode returns before applyClip, leaving both dc_ and the painter as they were.
void MetafileCanvas::combineClip(const QPainterPath& device, int32_t mode) {
    QPainterPath whole;
    whole.addRect(QRectF(target_.rect()));
    const QPainterPath current = dc_.clip.value_or(whole);
    switch (mode) {
        case kRgnAnd:
            dc_.clip = current.intersected(device);
            break;
        case kRgnOr:
            dc_.clip = current.united(device);
            break;
        case kRgnXor:
            dc_.clip = current.united(device).subtracted(current.intersected(device));
            break;
        case kRgnDiff:
            dc_.clip = current.subtracted(device);
            break;
        case kRgnCopy:
            dc_.clip = device;
            break;
        default:
            return;
    }
    applyClip();
}

void MetafileCanvas::intersectClip(const QRectF& logical) {
    QPainterPath p;
    p.addRect(logical.normalized());
    // Logical rectangles go through the full transform, so they follow the map mode and world
    // transform.
    combineClip(toDevice().map(p), kRgnAnd);
}

void MetafileCanvas::excludeClip(const QRectF& logical) {
    QPainterPath p;
    p.addRect(logical.normalized());
    combineClip(toDevice().map(p), kRgnDiff);
}

void MetafileCanvas::setClipToRegion(const std::vector<QRectF>& deviceRects, int32_t mode) {
    // An empty region with the copy mode removes clipping altogether instead of clipping
    // everything away.
    if (deviceRects.empty() && mode == kRgnCopy) {
        dc_.clip.reset();
        applyClip();
        return;
    }
    QPainterPath p;
    for (const QRectF& r : deviceRects)
        p.addRect(outer_.mapRect(r));
    combineClip(p, mode);
}

void MetafileCanvas::paintFill(const QPainterPath& device, const LogBrush& brush) {
    if (brush.style == kBsNull) return;
    if (brush.style == kBsHatched) {
        // Background mode 2 (opaque) paints the background colour under the hatch lines.
        if (dc_.backMode == 2) painter_.fillPath(device, dc_.backColor);
        painter_.fillPath(device, QBrush(brush.color, HatchStyle(brush.hatch)));
    } else if (!brush.pattern.isNull() && brush.style != 0) {
        painter_.fillPath(device, QBrush(brush.pattern));
    } else {
        painter_.fillPath(device, brush.color);
    }
}

void MetafileCanvas::paintStroke(const QPainterPath& device) {
    const LogPen& pen = dc_.pen;
    if ((pen.style & 0xF) == kPsNull) return;
    // Width scales with the horizontal scale and never drops below one pixel, so a width-0 pen
    // draws one pixel wide.
    const double width = std::max(1.0, pen.width * ScaleOf(toDevice(), false));
    QPen qpen(pen.color, width);
    switch (pen.style & 0xF) {
        case 1:
            qpen.setStyle(Qt::DashLine);
            break;
        case 2:
            qpen.setStyle(Qt::DotLine);
            break;
        case 3:
            qpen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            qpen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
    }
    // Cap bits 0x100 square, 0x200 flat, join bits 0x1000 bevel, 0x2000 miter; any other value
    // rounds.
    const uint32_t cap = pen.style & 0xF00, join = pen.style & 0xF000;
    qpen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    qpen.setJoinStyle(join == 0x1000   ? Qt::BevelJoin
                      : join == 0x2000 ? Qt::MiterJoin
                                       : Qt::RoundJoin);
    // Lines run through pixel centres, as the device draws them.
    painter_.strokePath(device.translated(0.5, 0.5), qpen);
}

void MetafileCanvas::draw(const QPainterPath& logical, bool fill, bool stroke) {
    // While a path is open, the shape is only collected in logical units; the fill and stroke
    // flags take effect when the path is ended.
    if (inPath_) {
        path_.addPath(logical);
        return;
    }
    QPainterPath device = toDevice().map(logical);
    // Fill mode 2 is winding; any other value uses odd-even.
    device.setFillRule(dc_.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill) paintFill(device, dc_.brush);
    if (stroke) paintStroke(device);
}

void MetafileCanvas::lineTo(QPointF p) {
    if (inPath_) {
        // The first segment of an empty path starts from the current position.
        if (path_.elementCount() == 0) path_.moveTo(dc_.position);
        path_.lineTo(p);
    } else {
        QPainterPath line(dc_.position);
        line.lineTo(p);
        draw(line, false, true);
    }
    dc_.position = p;
}

void MetafileCanvas::polyline(const std::vector<QPointF>& points) {
    // A single point draws nothing; the current position never moves here.
    if (points.size() < 2) return;
    QPainterPath line(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i]);
    draw(line, false, true);
}

void MetafileCanvas::polylineTo(const std::vector<QPointF>& points) {
    for (const QPointF& p : points)
        lineTo(p);
}

void MetafileCanvas::polyBezier(const std::vector<QPointF>& points, bool fromCurrent) {
    // From the current position, points come in threes from index 0; otherwise points[0] is the
    // start and the threes begin at 1. A remainder shorter than three is ignored: seven points not
    // from current give two curves, from points 1 to 3 and 4 to 6.
    size_t i = fromCurrent ? 0 : 1;
    if (!fromCurrent && points.empty()) return;
    QPainterPath curve(fromCurrent ? dc_.position : points[0]);
    for (; i + 2 < points.size(); i += 3) {
        curve.cubicTo(points[i], points[i + 1], points[i + 2]);
    }
    // The position moves only when at least one curve was added.
    if (fromCurrent && curve.elementCount() > 1) dc_.position = curve.currentPosition();
    if (inPath_) {
        if (fromCurrent && path_.elementCount() > 0) {
            // connectPath joins the curve to the open path with a line instead of starting a new
            // subpath.
            path_.connectPath(curve);
        } else {
            path_.addPath(curve);
        }
        return;
    }
    draw(curve, false, true);
}

void MetafileCanvas::polygons(const std::vector<std::vector<QPointF>>& polygons) {
    QPainterPath shape;
    // Every polygon becomes a closed subpath of one path, so the fill rule decides where they
    // overlap; empty polygons are skipped.
    for (const auto& polygon : polygons) {
        if (polygon.empty()) continue;
        shape.moveTo(polygon[0]);
        for (size_t i = 1; i < polygon.size(); ++i)
            shape.lineTo(polygon[i]);
        shape.closeSubpath();
    }
    draw(shape, true, true);
}

void MetafileCanvas::polyPolylines(const std::vector<std::vector<QPointF>>& lines) {
    for (const auto& line : lines)
        polyline(line);
}

void MetafileCanvas::rectangle(const QRectF& r) {
    QPainterPath shape;
    shape.addRect(r.normalized());
    draw(shape, true, true);
}

void MetafileCanvas::roundRect(const QRectF& r, QSizeF corner) {
    QPainterPath shape;
    // The corner size is the whole ellipse of the corner; Qt takes radii, hence the halves.
    shape.addRoundedRect(r.normalized(), std::fabs(corner.width()) / 2,
                         std::fabs(corner.height()) / 2);
    draw(shape, true, true);
}

void MetafileCanvas::ellipse(const QRectF& r) {
    QPainterPath shape;
    shape.addEllipse(r.normalized());
    draw(shape, true, true);
}

void MetafileCanvas::arc(ArcKind kind, const QRectF& boxIn, QPointF start, QPointF end) {
    const QRectF box = boxIn.normalized();
    const double a0 = AngleAround(box, start);
    double sweep = AngleAround(box, end) - a0;
    // Clockwise forces a strictly negative sweep and otherwise a strictly positive one, so equal
    // start and end angles give a full circle. Counter-clockwise from 90 to 0 gives -90, raised to
    // 270.
    if (dc_.clockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath shape;
    if (kind == ArcKind::kPie) {
        shape.moveTo(box.center());
        shape.arcTo(box, a0, sweep);
        shape.closeSubpath();
    } else {
        // Moves to the arc's start without drawing it.
        shape.arcMoveTo(box, a0);
        if (kind == ArcKind::kArcTo) {
            // ArcTo draws a line from the current position to the arc's start, and the position
            // then ends where the arc ends.
            QPainterPath withLine(dc_.position);
            withLine.lineTo(shape.currentPosition());
            withLine.arcTo(box, a0, sweep);
            shape = withLine;
        } else {
            shape.arcTo(box, a0, sweep);
        }
        if (kind == ArcKind::kChord) shape.closeSubpath();
    }
    if (kind == ArcKind::kArcTo) dc_.position = shape.currentPosition();
    // Chords and pies are filled and stroked; plain arcs and ArcTo are only stroked.
    const bool closed = kind == ArcKind::kChord || kind == ArcKind::kPie;
    draw(shape, closed, true);
}

void MetafileCanvas::setPixel(QPointF p, const QColor& color) {
    const QPointF d = toDevice().map(p);
    // The mapped point is floored to fill exactly one device pixel.
    painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), color);
}

QFont MetafileCanvas::makeFont(double& pixelHeight) const {
    const LogFont& lf = dc_.font;
    const QTransform t = toDevice();
    // Height is the absolute logical height times the vertical scale; a height of 0 falls back to
    // 16 pixels.
    double height = std::fabs(double(lf.height)) * ScaleOf(t, true);
    if (lf.height == 0) height = 16;
    // Symbol text arrives as Unicode Greek; a symbol-encoded font would not show it.
    const bool symbol = lf.charset == 2 || lf.face.compare(u"Symbol", Qt::CaseInsensitive) == 0;
    QFont font(lf.face.isEmpty() ? QStringLiteral("Sans Serif")
               : symbol          ? QStringLiteral("Serif")
                                 : lf.face);
    font.setPixelSize(std::clamp(int(std::lround(height)), 1, 4000));
    // With a positive height the size is scaled so that ascent plus descent match it: 20 pixels
    // asked, 24 measured, gives 20*20/24, about 17.
    if (lf.height > 0) {
        // A positive height is the cell height: ascent plus descent.
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(std::clamp(int(std::lround(height * height / cell)), 1, 4000));
    }
    // Weight 0 means normal (400); other values are clamped to Qt's range.
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    // A nonzero width sets the stretch as a percentage of the font's average character width.
    if (lf.width != 0) {
        const double wanted = std::fabs(double(lf.width)) * ScaleOf(t, false);
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0) font.setStretch(std::clamp(int(100 * wanted / average), 1, 4000));
    }
    // The height handed back is the one asked for, before the cell correction.
    pixelHeight = height;
    return font;
}

void MetafileCanvas::text(QPointF ref, const QString& text, const std::vector<double>& dx,
                          uint32_t options, const std::optional<QRectF>& rect) {
    const QTransform t = toDevice();
    // The opaque rectangle is painted even when the text is empty.
    if (rect && (options & kEtoOpaque)) {
        painter_.fillPath(t.map([&] {
            QPainterPath p;
            p.addRect(rect->normalized());
            return p;
        }()),
                          dc_.backColor);
    }
    if (text.isEmpty()) return;
    // With update-CP set, the text starts at the current position and moves it on afterwards.
    const bool updateCp = dc_.textAlign & kTaUpdateCp;
    if (updateCp) ref = dc_.position;
    double pixelHeight = 0;
    const QFont font = makeFont(pixelHeight);
    const QFontMetricsF metrics(font);
    const double xScale = ScaleOf(t, false);

    std::vector<double> advances(size_t(text.size()));
    double total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Given spacings are logical units scaled to device pixels; characters past their end use
        // the font's own advance.
        advances[size_t(i)] =
            size_t(i) < dx.size() ? dx[size_t(i)] * xScale : metrics.horizontalAdvance(text[i]);
        total += advances[size_t(i)];
    }
    double x = 0, y = 0;
    const uint32_t horizontal = dc_.textAlign & kTaCenter;
    // Bits equal to kTaCenter centre the run, kTaRight ends it at the reference point, any other
    // value starts it there.
    if (horizontal == kTaCenter)
        x = -total / 2;
    else if (horizontal == kTaRight)
        x = -total;
    const uint32_t vertical = dc_.textAlign & kTaBaseline;
    // Baseline sits on the reference point; bottom lifts it by the descent; top lowers it by the
    // ascent.
    if (vertical == kTaBaseline)
        y = 0;
    else if (vertical == kTaBottom)
        y = -metrics.descent();
    else
        y = metrics.ascent();

    painter_.save();
    // The rectangle clip sits inside the painter save, so restore undoes it.
    if (rect && (options & kEtoClipped)) {
        QPainterPath clip;
        clip.addRect(rect->normalized());
        painter_.setClipPath(t.map(clip), Qt::IntersectClip);
    }
    const QPointF origin = t.map(ref);
    painter_.translate(origin);
    // Escapement is in tenths of a degree counter-clockwise; Qt turns clockwise with y down, hence
    // the minus: 900 gives -90.
    if (dc_.font.escapement != 0) painter_.rotate(-dc_.font.escapement / 10.0);
    // A background box is painted only when no opaque rectangle has already covered the text.
    if (dc_.backMode == 2 && !(rect && (options & kEtoOpaque))) {
        painter_.fillRect(
            QRectF(x, y - metrics.ascent(), total, metrics.ascent() + metrics.descent()),
            dc_.backColor);
    }
    painter_.setFont(font);
    painter_.setPen(dc_.textColor);
    // With spacings, each character is drawn separately at its own advance.
    if (dx.empty()) {
        painter_.drawText(QPointF(x, y), text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            painter_.drawText(QPointF(x, y), QString(text[i]));
            x += advances[size_t(i)];
        }
    }
    painter_.restore();
    // The position moves by the run's width converted back to logical units.
    if (updateCp && xScale > 0) dc_.position.rx() += total / xScale;
}

void MetafileCanvas::bitmap(const QRectF& dest, const QImage& src, const QRectF& srcRect,
                            uint32_t rop) {
    // The destination is mapped as a polygon, so a rotated world transform keeps its shape.
    const QPolygonF area = toDevice().map(QPolygonF(dest));
    QPainterPath device;
    device.addPolygon(area);
    device.closeSubpath();
    switch (rop) {
        case 0x00000042:
            painter_.fillPath(device, Qt::black);
            return;  // BLACKNESS
        case 0x00FF0062:
            painter_.fillPath(device, Qt::white);
            return;       // WHITENESS
        case 0x00550009:  // DSTINVERT
            painter_.save();
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillPath(device, Qt::white);
            painter_.restore();
            return;
        default:
            break;
    }
    if (src.isNull()) {
        // With no source image the current brush fills the area; PATINVERT XORs it onto the
        // target.
        if (rop == 0x005A0049) {  // PATINVERT
            painter_.save();
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            paintFill(device, dc_.brush);
            painter_.restore();
        } else {
            paintFill(device, dc_.brush);
        }
        return;
    }
    painter_.save();
    // Scaled bitmaps keep hard pixels instead of being smoothed.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Map the unit square's corners through the logical-to-device transform.
    const QRectF r = dest;
    // Scales the unit square onto dest and then into device space, so drawing into (0,0,1,1)
    // covers dest under any transform: dest at (10,20) sized 30 by 40 maps the unit square onto
    // that box.
    QTransform place = QTransform(r.width(), 0, 0, r.height(), r.left(), r.top()) * toDevice();
    painter_.setTransform(place, false);
    // SRCAND, SRCPAINT and SRCINVERT get matching raster modes; any other code copies the source.
    switch (rop) {
        case 0x008800C6:
            painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case 0x00EE0086:
            painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case 0x00660046:
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        default:
            break;
    }
    painter_.drawImage(QRectF(0, 0, 1, 1), src, srcRect);
    painter_.restore();
}

void MetafileCanvas::fillRects(const std::vector<QRectF>& deviceRects, const LogBrush& brush) {
    QPainterPath p;
    // Rectangles are device units and take only the outer transform.
    for (const QRectF& r : deviceRects)
        p.addRect(outer_.mapRect(r));
    paintFill(p, brush);
}

void MetafileCanvas::strokePath() {
    // Each of these ends path mode, paints or clips with the collected path, then empties it.
    inPath_ = false;
    draw(path_, false, true);
    path_ = QPainterPath();
}

void MetafileCanvas::fillPath() {
    inPath_ = false;
    draw(path_, true, false);
    path_ = QPainterPath();
}

void MetafileCanvas::strokeAndFillPath() {
    inPath_ = false;
    draw(path_, true, true);
    path_ = QPainterPath();
}

void MetafileCanvas::selectClipPath(int32_t mode) {
    inPath_ = false;
    // The path becomes a device-space clip under the current fill rule before being combined.
    QPainterPath device = toDevice().map(path_);
    device.setFillRule(dc_.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    combineClip(device, mode);
    path_ = QPainterPath();
}

}  // namespace pelora::metafile
