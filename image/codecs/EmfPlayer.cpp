// Enhanced metafile records, played in order onto the canvas.
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "image/ByteReader.h"
#include "image/codecs/MetafileCanvas.h"
#include "image/codecs/MetafilePlayers.h"

namespace pelora::metafile {
namespace {

// One record's bytes; fields past its end read as 0.
class Record {
  public:
    // Holds only a pointer and a length into the metafile buffer, so the bytes must stay valid for
    // as long as the Record is used.
    Record(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Written as two comparisons rather than offset + length <= size_ so the sum cannot wrap; for
    // example offset 8 with length SIZE_MAX gives false instead of passing.
    [[nodiscard]] bool has(size_t offset, size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    // Out-of-range fields read as 0 rather than failing, so a truncated record still plays, with
    // zeros for its missing fields.
    [[nodiscard]] uint32_t u(size_t at) const { return has(at, 4) ? LoadLE32(data_ + at) : 0; }
    [[nodiscard]] int32_t s(size_t at) const { return int32_t(u(at)); }
    [[nodiscard]] uint16_t u16(size_t at) const { return has(at, 2) ? LoadLE16(data_ + at) : 0; }
    // Reinterprets the four little-endian bytes as an IEEE float; for example 0x3F800000 reads as
    // 1.0.
    [[nodiscard]] float f(size_t at) const { return std::bit_cast<float>(u(at)); }
    [[nodiscard]] QPointF point(size_t at) const { return QPointF(s(at), s(at + 4)); }
    // Two corner points, left-top at `at` and right-bottom at `at + 8`, so the rectangle's width
    // is right minus left.
    [[nodiscard]] QRectF rect(size_t at) const { return QRectF(point(at), point(at + 8)); }
    // Unchecked; callers test has() on the range before dereferencing.
    [[nodiscard]] const uint8_t* at(size_t offset) const { return data_ + offset; }
    [[nodiscard]] size_t size() const { return size_; }

    // Points stored from `at`, 32-bit or 16-bit pairs; empty when they do not fit.
    [[nodiscard]] std::vector<QPointF> points(size_t at, size_t count, bool small) const {
        std::vector<QPointF> result;
        const size_t each = small ? 4 : 8;
        // The division test comes first so that count * each cannot overflow; for example 3 points
        // of 32-bit pairs need 24 bytes from `at`.
        if (count > size_ / each || !has(at, count * each)) return result;
        result.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const size_t o = at + i * each;
            // 16-bit coordinates are signed, so 0xFFFF becomes -1.
            result.push_back(small ? QPointF(int16_t(u16(o)), int16_t(u16(o + 2))) : point(o));
        }
        return result;
    }

    // The bitmap that fields at infoField (offset, size) and bitsField describe.
    [[nodiscard]] QImage dib(size_t infoField, size_t bitsField, uint64_t allowance) const {
        const uint32_t infoOffset = u(infoField), infoSize = u(infoField + 4);
        const uint32_t bitsOffset = u(bitsField), bitsSize = u(bitsField + 4);
        // Offsets are relative to the record start; an empty info block or either block outside
        // the record gives a null image.
        if (infoSize == 0 || !has(infoOffset, infoSize) || !has(bitsOffset, bitsSize)) return {};
        return DibToImage(at(infoOffset), infoSize, at(bitsOffset), bitsSize, allowance);
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// Object indices with the top bit set name stock objects instead of handles in objects_.
constexpr uint32_t kStockBit = 0x80000000u;

// Whether the transform at `at` holds only finite, sane numbers; a record
// with any other is ignored.
bool UsableXform(const Record& r, size_t at) {
    for (size_t i = 0; i < 6; ++i) {
        // The negated comparison also rejects NaN, because every comparison with NaN is false.
        if (!(std::fabs(r.f(at + 4 * i)) < 1e9f)) return false;
    }
    return true;
}

QTransform ReadXform(const Record& r, size_t at) {
    // The six stored floats go to QTransform's (m11, m12, m21, m22, dx, dy) constructor in stored
    // order.
    return QTransform(r.f(at), r.f(at + 4), r.f(at + 8), r.f(at + 12), r.f(at + 16), r.f(at + 20));
}

// Records change the device context held by the canvas or the object table keyed by handle index,
// and drawing records then use whatever pen, brush and font are selected at that point.
class EmfPlayer {
  public:
    EmfPlayer(QImage& target, const QTransform& outer, QSizeF pixelsPerMm, uint64_t bitmapAllowance)
        : canvas_(target, outer, pixelsPerMm), bitmapAllowance_(bitmapAllowance) {}

    void play(const uint8_t* data, size_t size);

  private:
    void record(uint32_t type, const Record& r);
    void selectObject(uint32_t index);
    void polyRecord(uint32_t type, const Record& r, bool small);
    void polyPolyRecord(uint32_t type, const Record& r, bool small);
    void text(const Record& r, bool wide);
    [[nodiscard]] std::vector<QRectF> regionRects(const Record& r, size_t at, size_t size) const;

    MetafileCanvas canvas_;
    std::unordered_map<uint32_t, GdiObject> objects_;
    uint64_t bitmapAllowance_;  // what pattern brushes have not kept
};

void EmfPlayer::play(const uint8_t* data, size_t size) {
    size_t offset = 0;
    // Every record starts with its 32-bit type and its total length in bytes, header included.
    while (offset + 8 <= size) {
        const uint32_t type = LoadLE32(data + offset);
        const uint32_t length = LoadLE32(data + offset + 4);
        // A length below 8 would not move past its own header, and one past the buffer would read
        // outside it; either ends playback. The loop condition keeps size - offset from
        // underflowing.
        if (length < 8 || length > size - offset) return;
        if (type == 14) return;  // EMR_EOF
        record(type, Record(data + offset, length));
        offset += length;
    }
}

void EmfPlayer::selectObject(uint32_t index) {
    DcState& dc = canvas_.dc();
    // Stock indices 0 to 4 give solid brushes from white to black and 5 a style-1 brush; 6 to 8
    // give pens, and the listed font indices reset to a default LogFont. Any other stock index
    // changes nothing.
    if (index & kStockBit) {
        switch (index & ~kStockBit) {
            case 0:
                dc.brush = LogBrush{0, Qt::white};
                break;
            case 1:
                dc.brush = LogBrush{0, QColor(192, 192, 192)};
                break;
            case 2:
                dc.brush = LogBrush{0, QColor(128, 128, 128)};
                break;
            case 3:
                dc.brush = LogBrush{0, QColor(64, 64, 64)};
                break;
            case 4:
                dc.brush = LogBrush{0, Qt::black};
                break;
            case 5:
                dc.brush = LogBrush{1, Qt::black};
                break;
            case 6:
                dc.pen = LogPen{0, 0, Qt::white};
                break;
            case 7:
                dc.pen = LogPen{0, 0, Qt::black};
                break;
            case 8:
                dc.pen = LogPen{5, 0, Qt::black};
                break;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 16:
            case 17:
                dc.font = LogFont{};
                break;
            default:
                break;
        }
        return;
    }
    const auto found = objects_.find(index);
    // An unknown handle leaves the current selection as it was.
    if (found == objects_.end()) return;
    const GdiObject& object = found->second;
    // Objects of kind kOther, as made for palettes, select nothing.
    if (object.kind == GdiObject::kPen) dc.pen = object.pen;
    if (object.kind == GdiObject::kBrush) dc.brush = object.brush;
    if (object.kind == GdiObject::kFont) dc.font = object.font;
}

void EmfPlayer::polyRecord(uint32_t type, const Record& r, bool small) {
    // The point count is at 24 and the points start at 28. Types 85 to 89 hold 16-bit points and
    // map onto 2 to 6 by subtracting 83, so 86 becomes 3 and draws a polygon.
    const auto pts = r.points(28, r.u(24), small);
    // A count that does not fit the record gives no points, and the record draws nothing.
    if (pts.empty()) return;
    switch (small ? type - 83 : type) {
        case 2:
            canvas_.polyBezier(pts, false);
            break;
        case 3:
            canvas_.polygons({pts});
            break;
        case 4:
            canvas_.polyline(pts);
            break;
        case 5:
            canvas_.polyBezier(pts, true);
            break;
        case 6:
            canvas_.polylineTo(pts);
            break;
        default:
            break;
    }
}

void EmfPlayer::polyPolyRecord(uint32_t type, const Record& r, bool small) {
    const uint32_t count = r.u(24), total = r.u(28);
    // Polygon count at 24, total point count at 28, then one 32-bit vertex count per polygon from
    // 32; the first test keeps count * 4 from overflowing.
    if (count > r.size() / 4 || !r.has(32, size_t{count} * 4)) return;
    // Points follow the count list; for example 2 polygons put them at 32 + 8 = 40.
    const auto pts = r.points(32 + size_t{count} * 4, total, small);
    std::vector<std::vector<QPointF>> polys;
    size_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t n = r.u(32 + size_t{i} * 4);
        // The vertex counts must fit inside the points read. If points() gave none because the
        // total did not fit, any nonzero count ends the record here without drawing.
        if (n > pts.size() - next) return;
        polys.emplace_back(pts.begin() + ptrdiff_t(next), pts.begin() + ptrdiff_t(next + n));
        next += n;
    }
    // Type 8 and its 16-bit form 91 fill polygons; 7 and 90 draw open polylines.
    if ((small ? type - 83 : type) == 8)
        canvas_.polygons(polys);
    else
        canvas_.polyPolylines(polys);
}

void EmfPlayer::text(const Record& r, bool wide) {
    const QPointF ref = r.point(36);
    // Reference point at 36, character count at 44, string offset at 48, options at 52, rectangle
    // at 56 and advance-width offset at 72.
    const uint32_t count = r.u(44), stringOffset = r.u(48), options = r.u(52), dxOffset = r.u(72);
    const size_t bytes = size_t{count} * (wide ? 2 : 1);
    // Bounding count by the record size first keeps count * 2 far from overflow before has()
    // checks the string's range.
    if (count > r.size() || !r.has(stringOffset, bytes)) return;
    QString text;
    if (wide) {
        for (uint32_t i = 0; i < count; ++i)
            text.append(QChar(r.u16(stringOffset + 2 * size_t{i})));
    } else {
        for (uint32_t i = 0; i < count; ++i)
            text.append(QChar(char16_t(*r.at(stringOffset + i))));
    }
    std::vector<double> dx;
    // Advance widths are used only when all of them lie inside the record; otherwise dx stays
    // empty.
    if (dxOffset != 0 && r.has(dxOffset, size_t{count} * 4)) {
        for (uint32_t i = 0; i < count; ++i)
            dx.push_back(r.s(dxOffset + 4 * size_t{i}));
    }
    std::optional<QRectF> rect;
    // The rectangle at 56 is passed only when the options ask for opaque or clipped output.
    if (options & (kEtoOpaque | kEtoClipped)) rect = r.rect(56);
    canvas_.text(ref, text, dx, options, rect);
}

std::vector<QRectF> EmfPlayer::regionRects(const Record& r, size_t at, size_t size) const {
    std::vector<QRectF> rects;
    // Region data is a 32-byte header, with the rectangle count as its third field, and 16-byte
    // rectangles after it. For example size 64 allows at most (64 - 32) / 16 = 2 rectangles, and a
    // larger count yields none.
    if (size < 32 || !r.has(at, size)) return rects;
    const uint32_t count = r.u(at + 8);
    if (count > (size - 32) / 16) return rects;
    for (uint32_t i = 0; i < count; ++i) {
        const QRectF rect = r.rect(at + 32 + 16 * size_t{i});
        rects.push_back(rect);
    }
    return rects;
}

void EmfPlayer::record(uint32_t type, const Record& r) {
    DcState& dc = canvas_.dc();
    switch (type) {
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
            polyRecord(type, r, false);
            break;
        case 85:
        case 86:
        case 87:
        case 88:
        case 89:
            polyRecord(type, r, true);
            break;
        case 7:
        case 8:
            polyPolyRecord(type, r, false);
            break;
        case 90:
        case 91:
            polyPolyRecord(type, r, true);
            break;
        case 9:
            // Extents, origins and modes are only stored here; later drawing records see them
            // through the same DcState.
            dc.windowExt = QSizeF(r.s(8), r.s(12));
            break;
        case 10:
            dc.windowOrg = r.point(8);
            break;
        case 11:
            dc.viewportExt = QSizeF(r.s(8), r.s(12));
            break;
        case 12:
            dc.viewportOrg = r.point(8);
            break;
        case 15:
            canvas_.setPixel(r.point(8), ColorRef(r.u(16)));
            break;
        case 17:
            dc.mapMode = r.s(8);
            break;
        case 18:
            dc.backMode = r.s(8);
            break;
        case 19:
            dc.fillMode = r.s(8);
            break;
        case 20:
            dc.rop2 = r.s(8);
            break;
        case 22:
            dc.textAlign = r.u(8);
            break;
        case 24:
            dc.textColor = ColorRef(r.u(8));
            break;
        case 25:
            dc.backColor = ColorRef(r.u(8));
            break;
        case 27:
            canvas_.moveTo(r.point(8));
            break;
        case 29:
            canvas_.excludeClip(r.rect(8));
            break;
        case 30:
            canvas_.intersectClip(r.rect(8));
            break;
        case 31:
        case 32: {  // ScaleViewportExtEx, ScaleWindowExtEx: xNum, xDenom, yNum, yDenom
            QSizeF& ext = type == 31 ? dc.viewportExt : dc.windowExt;
            // Both denominators must be nonzero; for example a width of 1000 scaled by 1 over 2
            // becomes 500.
            if (r.s(12) != 0 && r.s(20) != 0) {
                ext = QSizeF(ext.width() * r.s(8) / r.s(12), ext.height() * r.s(16) / r.s(20));
            }
            break;
        }
        case 33:
            canvas_.save();
            break;
        case 34:
            // The signed saved-state argument is passed through as read.
            canvas_.restore(r.s(8));
            break;
        case 35:
            // A transform with a NaN, infinite or huge entry leaves the world transform unchanged.
            if (UsableXform(r, 8)) dc.world = ReadXform(r, 8);
            break;
        case 36: {
            if (!UsableXform(r, 8)) break;
            const QTransform x = ReadXform(r, 8);
            // The mode at 32 works as follows: 1 resets to identity, and 2 applies x before the
            // current transform (Qt's x * world maps by x first). 3 applies x after the current
            // transform, 4 replaces it, and other modes change nothing.
            switch (r.u(32)) {
                case 1:
                    dc.world = QTransform();
                    break;
                case 2:
                    dc.world = x * dc.world;
                    break;
                case 3:
                    dc.world = dc.world * x;
                    break;
                case 4:
                    dc.world = x;
                    break;
                default:
                    break;
            }
            break;
        }
        case 37:
            selectObject(r.u(8));
            break;
        case 38: {
            GdiObject object{GdiObject::kPen};
            // Style at 12, width at 16 and colour at 24; creating under a handle already in use
            // replaces the old object.
            object.pen = LogPen{r.u(12), double(r.s(16)), ColorRef(r.u(24))};
            objects_[r.u(8)] = object;
            break;
        }
        case 95: {  // ExtCreatePen
            GdiObject object{GdiObject::kPen};
            const uint32_t style = r.u(28);
            // Cosmetic pens (type bits 0) are one pixel wide.
            const double width = (style & 0xF0000) == 0 ? 0 : double(r.u(32));
            object.pen = LogPen{style, width, ColorRef(r.u(40))};
            if (r.u(36) == 1) object.pen.style = (style & ~0xFu) | 5;  // null brush: no line
            objects_[r.u(8)] = object;
            break;
        }
        case 39: {
            GdiObject object{GdiObject::kBrush};
            // Style at 12, colour at 16 and hatch at 20; no pattern image.
            object.brush = LogBrush{r.u(12), ColorRef(r.u(16)), r.u(20), {}};
            objects_[r.u(8)] = object;
            break;
        }
        case 93:
        case 94: {  // CreateMonoBrush, CreateDIBPatternBrushPt
            GdiObject object{GdiObject::kBrush};
            object.brush = LogBrush{3, Qt::black, 0, r.dib(16, 24, bitmapAllowance_)};
            // A pattern that cannot be decoded falls back to style 0 with black, the style the
            // stock solid brushes use.
            if (object.brush.pattern.isNull()) object.brush.style = 0;
            // Bytes the pattern keeps come off the allowance, so later bitmaps are decoded against
            // a smaller budget.
            bitmapAllowance_ -= KeptBytes(object.brush.pattern);
            objects_[r.u(8)] = object;
            break;
        }
        case 82: {  // ExtCreateFontIndirectW
            GdiObject object{GdiObject::kFont};
            LogFont& font = object.font;
            font.height = r.s(12);
            font.width = r.s(16);
            font.escapement = r.s(20);
            font.weight = r.s(28);
            // Italic, underline, strike-out and charset are single bytes at 32 to 35, read only
            // when all four are present.
            if (r.has(32, 4)) {
                font.italic = *r.at(32) != 0;
                font.underline = *r.at(33) != 0;
                font.strikeOut = *r.at(34) != 0;
                font.charset = *r.at(35);
            }
            // The face name is at most 32 UTF-16 units from offset 40, ending at the first zero
            // unit or at the record's end.
            for (size_t i = 0; i < 32 && r.has(40 + 2 * i, 2) && r.u16(40 + 2 * i) != 0; ++i) {
                font.face.append(QChar(r.u16(40 + 2 * i)));
            }
            objects_[r.u(8)] = object;
            break;
        }
        case 49:
            // The palette takes the handle so that a later select or delete finds it, but
            // selecting it changes nothing.
            objects_[r.u(8)] = GdiObject{GdiObject::kOther};
            break;  // CreatePalette
        case 40:
            // Deleting frees the index; a later select of it then does nothing.
            objects_.erase(r.u(8));
            break;
        case 41: {  // AngleArc: centre, radius, start angle, sweep (degrees)
            const QPointF c = r.point(8);
            const double radius = r.u(16), first = r.f(20), sweep = r.f(24);
            // These limits keep the arc points finite; the negated comparisons also reject NaN
            // angles. The radius is unsigned, so it is never negative.
            if (!(std::fabs(sweep) <= 3600) || !(std::fabs(first) <= 1e6) || radius > 1e8) break;
            std::vector<QPointF> arc;
            // 65 points split the sweep into 64 equal steps. y is subtracted, so with start 0 and
            // sweep 90 the last point is (c.x, c.y - radius).
            for (int i = 0; i <= 64; ++i) {
                const double a = (first + sweep * i / 64) * std::numbers::pi / 180;
                arc.emplace_back(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
            }
            canvas_.polylineTo(arc);
            break;
        }
        case 42:
            canvas_.ellipse(r.rect(8));
            break;
        case 43:
            canvas_.rectangle(r.rect(8));
            break;
        case 44:
            canvas_.roundRect(r.rect(8), QSizeF(r.s(24), r.s(28)));
            break;
        case 45:
            canvas_.arc(ArcKind::kArc, r.rect(8), r.point(24), r.point(32));
            break;
        case 46:
            canvas_.arc(ArcKind::kChord, r.rect(8), r.point(24), r.point(32));
            break;
        case 47:
            canvas_.arc(ArcKind::kPie, r.rect(8), r.point(24), r.point(32));
            break;
        case 55:
            canvas_.arc(ArcKind::kArcTo, r.rect(8), r.point(24), r.point(32));
            break;
        case 54:
            canvas_.lineTo(r.point(8));
            break;
        case 57:
            // Only value 2 selects clockwise; every other value selects counter-clockwise.
            dc.clockwise = r.u(8) == 2;
            break;
        case 59:
            canvas_.beginPath();
            break;
        case 60:
            canvas_.endPath();
            break;
        case 61:
            canvas_.closeFigure();
            break;
        case 62:
            canvas_.fillPath();
            break;
        case 63:
            canvas_.strokeAndFillPath();
            break;
        case 64:
            canvas_.strokePath();
            break;
        case 67:
            canvas_.selectClipPath(r.s(8));
            break;
        case 68:
            canvas_.abortPath();
            break;
        case 71: {  // FillRgn: bounds, size, brush, region
            // Region size at 24, brush handle at 28 and region data from 32. A handle that is
            // unknown or not a brush fills with the selected brush instead.
            const auto rects = regionRects(r, 32, r.u(24));
            const uint32_t brush = r.u(28);
            LogBrush fill = dc.brush;
            if (const auto found = objects_.find(brush);
                found != objects_.end() && found->second.kind == GdiObject::kBrush) {
                fill = found->second.brush;
            }
            canvas_.fillRects(rects, fill);
            break;
        }
        case 74:
            // Region size at 24 and data from 28, filled with the selected brush.
            canvas_.fillRects(regionRects(r, 28, r.u(24)), dc.brush);
            break;  // PaintRgn
        case 75:
            // Region size at 8, mode at 12 and rectangles from 16.
            canvas_.setClipToRegion(regionRects(r, 16, r.u(8)), r.s(12));
            break;
        case 76:
        case 77:
        case 114: {  // BitBlt, StretchBlt, AlphaBlend
            // Destination given as x, y, width, height. Type 76 copies a source of the same size;
            // the stretched forms read their own source size at 100 and 104.
            const QRectF dest(r.s(24), r.s(28), r.s(32), r.s(36));
            QImage image = r.dib(84, 92, bitmapAllowance_);
            QRectF source(r.s(44), r.s(48), dest.width(), dest.height());
            if (type != 76) source.setSize(QSizeF(r.s(100), r.s(104)));
            if (!image.isNull()) {
                // Bitmap rows are stored bottom-up, so the source top is flipped; for example
                // height 100, top 10 and source height 20 give 100 - 10 - 20 = 70.
                source.moveTop(image.height() - source.top() - source.height());
                if (type == 114) {
                    // Source alpha is premultiplied in the bitmap's fourth byte.
                    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
                }
            } else if (r.u(88) != 0) {
                break;  // a damaged bitmap draws nothing
            }
            // AlphaBlend uses a fixed operation code; the blits read theirs at 40.
            canvas_.bitmap(dest, image, source, type == 114 ? 0x00CC0020 : r.u(40));
            break;
        }
        case 80:
        case 81: {  // SetDIBitsToDevice, StretchDIBits
            const QImage image = r.dib(48, 56, bitmapAllowance_);
            if (image.isNull()) break;
            QRectF source(r.s(32), r.s(36), r.s(40), r.s(44));
            source.moveTop(image.height() - source.top() - source.height());
            // SetDIBitsToDevice draws at the source size; StretchDIBits reads its destination size
            // at 72 and 76 and its operation code at 68.
            const QRectF dest(r.s(24), r.s(28), type == 81 ? r.s(72) : r.s(40),
                              type == 81 ? r.s(76) : r.s(44));
            canvas_.bitmap(dest, image, source, type == 81 ? r.u(68) : 0x00CC0020);
            break;
        }
        case 83:
            text(r, false);
            break;
        case 84:
            text(r, true);
            break;
        default:
            break;  // records without a drawing effect here are skipped
    }
}

}  // namespace

void PlayEmf(const uint8_t* data, size_t size, QImage& target, uint64_t bitmapAllowance) {
    // The header fields read below reach byte 88, so a shorter buffer plays nothing.
    if (size < 88) return;
    const Record header(data, size);
    // The frame (0.01 mm) on the reference device fills the picture.
    const double deviceX = header.s(72), deviceY = header.s(76);
    const double mmX = header.s(80), mmY = header.s(84);
    if (deviceX <= 0 || deviceY <= 0 || mmX <= 0 || mmY <= 0) return;
    const QSizeF pixelsPerMm(deviceX / mmX, deviceY / mmY);
    // The frame at 24 is in hundredths of a millimetre; for example a frame from 0 to 10000 at 4
    // pixels per mm is 400 pixels wide.
    const QRectF frame = header.rect(24);
    const double left = frame.left() / 100 * pixelsPerMm.width();
    const double top = frame.top() / 100 * pixelsPerMm.height();
    const double width = frame.width() / 100 * pixelsPerMm.width();
    const double height = frame.height() / 100 * pixelsPerMm.height();
    if (width <= 0 || height <= 0) return;
    // The frame's corner is moved to the origin first, then its size is scaled onto the target; a
    // 400-pixel frame drawn into an 800-pixel target scales by 2.
    const QTransform outer =
        QTransform::fromTranslate(-left, -top) *
        QTransform::fromScale(target.width() / width, target.height() / height);
    EmfPlayer player(target, outer, pixelsPerMm, bitmapAllowance);
    player.play(data, size);
}

}  // namespace pelora::metafile
