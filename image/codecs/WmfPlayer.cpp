// Windows metafile records, played in order onto the canvas.
#include <algorithm>
#include <vector>

#include "image/ByteReader.h"
#include "image/codecs/MetafileCanvas.h"
#include "image/codecs/MetafilePlayers.h"

namespace pelora::metafile {
namespace {

// The parameter words of one record, read safely: words past the record
// read as 0, and `has` tells whether they exist.
class Params {
  public:
    Params(const uint8_t* data, size_t words) : data_(data), words_(words) {}
    [[nodiscard]] bool has(size_t count) const { return count <= words_; }
    // Words are little-endian and read as signed here. Any index at or past words_ yields 0, so a
    // short record draws with zero coordinates instead of reading past its end.
    [[nodiscard]] int16_t s(size_t i) const {
        return i < words_ ? int16_t(LoadLE16(data_ + 2 * i)) : 0;
    }
    [[nodiscard]] uint16_t u(size_t i) const { return i < words_ ? LoadLE16(data_ + 2 * i) : 0; }
    // Low word first: u(i) = 0x5678 and u(i + 1) = 0x1234 give 0x12345678. A half past the end
    // reads as 0.
    [[nodiscard]] uint32_t u32(size_t i) const { return uint32_t(u(i)) | uint32_t(u(i + 1)) << 16; }
    [[nodiscard]] QPointF point(size_t i) const { return QPointF(s(i), s(i + 1)); }  // x, y
    // Record parameters mostly run last-to-first, so a point stored y then x is read with x from
    // word i + 1.
    [[nodiscard]] QPointF pointYx(size_t i) const { return QPointF(s(i + 1), s(i)); }
    // Rectangle stored bottom, right, top, left.
    [[nodiscard]] QRectF rectBrtl(size_t i) const {
        // With words b, r, t, l at i..i+3, the corners become (l, t) and (r, b). The QRectF is
        // built from the two points without normalising, so a rectangle stored upside down keeps
        // its sign.
        return QRectF(QPointF(s(i + 3), s(i + 2)), QPointF(s(i + 1), s(i)));
    }
    // No bounds check. The callers here first confirm the length with has or bytesFrom.
    [[nodiscard]] const uint8_t* bytes(size_t wordIndex) const { return data_ + 2 * wordIndex; }
    [[nodiscard]] size_t bytesFrom(size_t wordIndex) const {
        // Bytes left from a word to the record's end: 10 parameter words, counted from word 4,
        // give 12 bytes. The result is 0 once the word is past the end.
        return wordIndex < words_ ? 2 * (words_ - wordIndex) : 0;
    }
    [[nodiscard]] size_t words() const { return words_; }

  private:
    const uint8_t* data_;
    size_t words_;
};

// Turns each byte into one character. Normally the byte value becomes the code point (Latin-1).
// For charset 2, or a face named Symbol in any case, bytes 0x41 to 0x7A index the table below, so
// 'A' takes its first entry. `bytes` must hold at least `count` bytes.
QString AnsiText(const uint8_t* bytes, size_t count, const LogFont& font) {
    const bool symbol = font.charset == 2 || font.face.compare(u"Symbol", Qt::CaseInsensitive) == 0;
    QString text;
    text.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (symbol && c >= 0x41 && c <= 0x7A) {
            // Symbol font letters are Greek letters.
            static const char16_t kGreek[] =
                u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ[∴]⊥_‾αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
            text.append(QChar(kGreek[c - 0x41]));
        } else {
            text.append(QChar(char16_t(c)));
        }
    }
    return text;
}

// Holds the state for one pass over the records: the canvas with its device context, the object
// table that create, select and delete records share by index, and the remaining bitmap allowance.
class WmfPlayer {
  public:
    // The canvas starts with an identity transform and 96 / 25.4 (96 per inch taken per
    // millimetre, about 3.78) in both directions.
    WmfPlayer(QImage& target, uint64_t bitmapAllowance)
        : canvas_(target, QTransform(), QSizeF(96 / 25.4, 96 / 25.4)),
          width_(target.width()),
          height_(target.height()),
          bitmapAllowance_(bitmapAllowance) {
        // The player starts in anisotropic mode until a 0x0103 record replaces it.
        canvas_.dc().mapMode = kMmAnisotropic;
    }

    void play(const uint8_t* data, size_t size);

  private:
    void record(uint16_t function, const Params& p);
    void addObject(const GdiObject& object);
    void selectObject(uint16_t index);
    void fitViewport(const Params& p);
    [[nodiscard]] std::vector<QPointF> points(const Params& p, size_t first, size_t count) const;
    void bitmapRecord(uint16_t function, const Params& p);

    MetafileCanvas canvas_;
    // The target size in pixels; fitViewport fits the window's aspect ratio inside this box.
    int width_, height_;
    uint64_t bitmapAllowance_;  // what pattern brushes have not kept
    // Indexed by object number. Slots emptied by 0x01F0 keep their position, so later indices do
    // not shift.
    std::vector<GdiObject> objects_;
    // Set once the file chooses its own viewport extent; a new player (one
    // per load) starts without it.
    bool ownViewportExt_ = false;
};

// Walks the records from the start of `data`. Each record begins with a 32-bit size in 16-bit
// words (header included) and a 16-bit function number, followed by size - 3 parameter words. E.g.
// size 5 means 2 parameter words, and the next record starts 10 bytes later. Playback stops at
// function 0, at a size below the 3-word header, or at a size that runs past the data. A trailing
// fragment under 6 bytes is ignored.
void WmfPlayer::play(const uint8_t* data, size_t size) {
    size_t offset = 0;
    while (offset + 6 <= size) {
        const uint32_t words = LoadLE32(data + offset);
        const uint16_t function = LoadLE16(data + offset + 4);
        // Comparing against (size - offset) / 2 checks the fit without computing words * 2 first.
        if (function == 0 || words < 3 || words > (size - offset) / 2) return;
        record(function, Params(data + offset + 6, words - 3));
        offset += size_t{words} * 2;
    }
}

// Takes the lowest kFree slot, so later select and delete records name the same object the file
// means. The table grows only when no slot is free, and it stops at 65535 entries so every index
// fits the 16-bit field records use; any further object is dropped.
void WmfPlayer::addObject(const GdiObject& object) {
    for (GdiObject& slot : objects_) {
        if (slot.kind == GdiObject::kFree) {
            slot = object;
            return;
        }
    }
    if (objects_.size() < 65535) objects_.push_back(object);
}

// Sets the DC's pen, brush or font from the object. An index out of range, or an object of any
// other kind, changes nothing.
void WmfPlayer::selectObject(uint16_t index) {
    if (index >= objects_.size()) return;
    const GdiObject& object = objects_[index];
    DcState& dc = canvas_.dc();
    if (object.kind == GdiObject::kPen) dc.pen = object.pen;
    if (object.kind == GdiObject::kBrush) dc.brush = object.brush;
    if (object.kind == GdiObject::kFont) dc.font = object.font;
}

// Called after each SetWindowExt. Unless the file set its own viewport extent, picks the largest
// viewport with the window's aspect ratio that fits the target. E.g. an 800x600 target with window
// extent x 1000, y 500 gives ratio 0.5 and a viewport of 800x400. With x 100, y 200 the ratio is
// 2; vy 1600 exceeds 600, so the viewport becomes 300x600. An x extent of 0 leaves the viewport
// unchanged.
void WmfPlayer::fitViewport(const Params& p) {
    const double y = p.s(0), x = p.s(1);
    if (ownViewportExt_ || x == 0) return;
    const double ratio = y / x;
    // The cast through int64_t drops the fraction toward zero; a negative ratio carries its sign
    // into vy.
    double vx = width_, vy = double(int64_t(width_ * ratio));
    if (vy > height_) {
        vy = height_;
        vx = ratio != 0 ? double(int64_t(height_ / ratio)) : width_;
    }
    canvas_.dc().viewportExt = QSizeF(vx, vy);
}

// Reads count x, y pairs starting at word `first`. If any of the 2 * count words is missing, the
// result is empty rather than partly filled.
std::vector<QPointF> WmfPlayer::points(const Params& p, size_t first, size_t count) const {
    std::vector<QPointF> result;
    if (!p.has(first + 2 * count)) return result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i)
        result.push_back(p.point(first + 2 * i));
    return result;
}

// Handles the blit records. The high byte of the function number is compared with the parameter
// word count. More words than that means a DIB follows the fixed fields; otherwise it is the
// bitmap-less form, whose destination fields sit one word later. E.g. 0x0940 with more than 9
// parameter words has its DIB at word 8 and its destination at words 7 to 4.
void WmfPlayer::bitmapRecord(uint16_t function, const Params& p) {
    // The raster operation comes from words 0 and 1, low word first.
    const uint32_t rop = p.u32(0);
    const bool withBitmap = p.words() > size_t(function >> 8);
    QRectF dest, source;
    size_t dibWord = 0;
    switch (function) {
        case 0x0F43:  // StretchDIBits
            // QRectF takes x, y, width, height, so reversed words 6 to 3 give the source's x, y,
            // width and height.
            source = QRectF(p.s(6), p.s(5), p.s(4), p.s(3));
            dest = QRectF(p.s(10), p.s(9), p.s(8), p.s(7));
            dibWord = 11;
            break;
        case 0x0B41:  // DIBStretchBlt
            source = QRectF(p.s(5), p.s(4), p.s(3), p.s(2));
            if (withBitmap) {
                dest = QRectF(p.s(9), p.s(8), p.s(7), p.s(6));
                dibWord = 10;
            } else {
                dest = QRectF(p.s(10), p.s(9), p.s(8), p.s(7));
            }
            break;
        case 0x0940:  // DIBBitBlt
            if (withBitmap) {
                dest = QRectF(p.s(7), p.s(6), p.s(5), p.s(4));
                // This record has no source size of its own; the destination's width and height
                // (words 5 and 4) serve for it too.
                source = QRectF(p.s(3), p.s(2), p.s(5), p.s(4));
                dibWord = 8;
            } else {
                dest = QRectF(p.s(8), p.s(7), p.s(6), p.s(5));
            }
            break;
        // Also PatBlt (0x061D): it has only a destination, and the image stays null.
        default:  // PatBlt
            dest = QRectF(p.s(5), p.s(4), p.s(3), p.s(2));
            break;
    }
    QImage image;
    // A header size of 0 from PackedDibInfoSize, or an image that fails to decode, drops the
    // record. Afterwards the source top is flipped to count from the QImage's top: a 100-row
    // bitmap with source top 10 and height 20 moves to top 70.
    if (dibWord != 0 && withBitmap) {
        const uint8_t* dib = p.bytes(dibWord);
        const size_t dibSize = p.bytesFrom(dibWord);
        const size_t infoSize = PackedDibInfoSize(dib, dibSize);
        if (infoSize == 0) return;
        image = DibToImage(dib, infoSize, dib + infoSize, dibSize - infoSize, bitmapAllowance_);
        if (image.isNull()) return;
        // Source rows count from the bottom of the bitmap.
        source.moveTop(image.height() - source.top() - source.height());
    }
    canvas_.bitmap(dest, image, source, rop);
}

// Dispatches one record by function number. Parameter words run in reverse order of the GDI call's
// arguments, hence pointYx and sizes built from word 1 and then word 0. Records that change state
// write to dc directly; drawing records pass coordinates to the canvas as stored.
void WmfPlayer::record(uint16_t function, const Params& p) {
    DcState& dc = canvas_.dc();
    switch (function) {
        case 0x001E:
            canvas_.save();
            break;
        case 0x0127:
            // The signed level is passed on unchanged, so negative (relative) levels reach the
            // canvas as they are.
            canvas_.restore(p.s(0));
            break;
        case 0x0102:
            dc.backMode = p.s(0);
            break;
        case 0x0103:
            dc.mapMode = p.s(0);
            break;
        case 0x0104:
            dc.rop2 = p.s(0);
            break;
        case 0x0106:
            dc.fillMode = p.s(0);
            break;
        case 0x012E:
            // Read unsigned because text alignment is a set of bit flags.
            dc.textAlign = p.u(0);
            break;
        case 0x0201:
            dc.backColor = ColorRef(p.u32(0));
            break;
        case 0x0209:
            dc.textColor = ColorRef(p.u32(0));
            break;
        case 0x020B:
            dc.windowOrg = p.pointYx(0);
            break;
        case 0x020C:
            dc.windowExt = QSizeF(p.s(1), p.s(0));
            // Runs after the extent is stored; fitViewport reads the same two words from p again.
            fitViewport(p);
            break;
        case 0x020D:
            dc.viewportOrg = p.pointYx(0);
            break;
        case 0x020E:
            dc.viewportExt = QSizeF(p.s(1), p.s(0));
            // From here on, fitViewport leaves the viewport extent alone for the rest of the file.
            ownViewportExt_ = true;
            break;
        case 0x020F:
            // The offset records add to the origin instead of replacing it.
            dc.windowOrg += p.pointYx(0);
            break;
        case 0x0211:
            dc.viewportOrg += p.pointYx(0);
            break;
        case 0x0410:
        case 0x0412: {  // ScaleWindowExt, ScaleViewportExt: yDenom, yNum, xDenom, xNum
            QSizeF& ext = function == 0x0410 ? dc.windowExt : dc.viewportExt;
            // E.g. extent 1000x500 with words 2, 1, 4, 3 becomes 1000*3/4 by 500*1/2, i.e.
            // 750x250. A zero denominator skips the record.
            if (p.s(0) != 0 && p.s(2) != 0) {
                ext = QSizeF(ext.width() * p.s(3) / p.s(2), ext.height() * p.s(1) / p.s(0));
            }
            break;
        }
        case 0x0213:
            canvas_.lineTo(p.pointYx(0));
            break;
        case 0x0214:
            canvas_.moveTo(p.pointYx(0));
            break;
        case 0x0324:
        case 0x0325: {
            // Polygon (0x0324) and polyline (0x0325): the point count is in word 0, a negative
            // count clamps to 0, and points start at word 1. A count the record cannot hold yields
            // an empty list.
            const auto pts = points(p, 1, size_t(std::max<int16_t>(p.s(0), 0)));
            if (function == 0x0324)
                canvas_.polygons({pts});
            else
                canvas_.polyline(pts);
            break;
        }
        case 0x0538: {  // PolyPolygon
            // Word 0 is the polygon count, then one unsigned point count per polygon, then all the
            // points in order. E.g. counts 3 and 4 put the first polygon's points at word 3 and
            // the second's at word 9. A polygon whose points run past the record comes out empty,
            // as does each one that starts beyond it.
            const size_t count = size_t(std::max<int16_t>(p.s(0), 0));
            if (!p.has(1 + count)) break;
            std::vector<std::vector<QPointF>> polys;
            size_t next = 1 + count;
            for (size_t i = 0; i < count; ++i) {
                const size_t n = p.u(1 + i);
                polys.push_back(points(p, next, n));
                next += 2 * n;
            }
            canvas_.polygons(polys);
            break;
        }
        case 0x041B:
            canvas_.rectangle(p.rectBrtl(0));
            break;
        case 0x061C:
            // RoundRect: corner height in word 0, corner width in word 1, rectangle from word 2.
            canvas_.roundRect(p.rectBrtl(2), QSizeF(p.s(1), p.s(0)));
            break;
        case 0x0418:
            canvas_.ellipse(p.rectBrtl(0));
            break;
        case 0x0817:
        case 0x0830:
        case 0x081A: {
            const ArcKind kind = function == 0x0817   ? ArcKind::kArc
                                 : function == 0x0830 ? ArcKind::kChord
                                                      : ArcKind::kPie;
            // Arc, chord and pie share one layout: the bounding rectangle is in words 4 to 7, then
            // the point from words 2 and 3, then the point from words 0 and 1 are passed, each
            // pair stored y first.
            canvas_.arc(kind, p.rectBrtl(4), p.pointYx(2), p.pointYx(0));
            break;
        }
        case 0x041F:
            // SetPixel: colour in words 0 and 1, with the point after it in words 2 and 3.
            canvas_.setPixel(p.pointYx(2), ColorRef(p.u32(0)));
            break;
        case 0x0521: {  // TextOut: count, string, y, x
            // The string fills (count + 1) / 2 words, padded to a whole word, and is followed by y
            // and x. E.g. count 5 takes 3 words, so y is word 4 and x is word 5; the record needs
            // 6 words or is skipped.
            const size_t count = size_t(std::max<int16_t>(p.s(0), 0));
            const size_t words = (count + 1) / 2;
            if (!p.has(1 + words + 2)) break;
            canvas_.text(p.pointYx(1 + words), AnsiText(p.bytes(1), count, dc.font), {}, 0,
                         std::nullopt);
            break;
        }
        case 0x0A32: {  // ExtTextOut: y, x, count, options, [rect], string, [dx]
            const size_t count = size_t(std::max<int16_t>(p.s(2), 0));
            const uint16_t options = p.u(3);
            // Without a rectangle, the string starts right after the options, at word 4.
            size_t next = 4;
            std::optional<QRectF> rect;
            if (options & (kEtoOpaque | kEtoClipped)) {
                // Unlike the other rectangles, this one is stored left, top, right, bottom.
                rect = QRectF(QPointF(p.s(4), p.s(5)), QPointF(p.s(6), p.s(7)));
                next = 8;
            }
            if (!p.has(next + (count + 1) / 2)) break;
            const QString text = AnsiText(p.bytes(next), count, dc.font);
            std::vector<double> dx;
            // E.g. count 3 without a rectangle puts the text at words 4 and 5 and the spacing at
            // words 6 to 8. Spacing is used only when every character has its value; otherwise dx
            // stays empty.
            const size_t dxWord = next + (count + 1) / 2;
            if (p.has(dxWord + count)) {
                for (size_t i = 0; i < count; ++i)
                    dx.push_back(p.s(dxWord + i));
            }
            canvas_.text(p.pointYx(0), text, dx, options, rect);
            break;
        }
        case 0x02FA: {  // CreatePenIndirect: style, width x, width y, colour
            GdiObject object{GdiObject::kPen};
            // Word 2, the pen's y width, is not read; the colour occupies words 3 and 4.
            object.pen = LogPen{p.u(0), double(p.s(1)), ColorRef(p.u32(3))};
            addObject(object);
            break;
        }
        case 0x02FC: {  // CreateBrushIndirect: style, colour, hatch
            GdiObject object{GdiObject::kBrush};
            object.brush.style = p.u(0);
            object.brush.color = ColorRef(p.u32(1));
            object.brush.hatch = p.u(3);
            addObject(object);
            break;
        }
        case 0x0142: {  // DIBCreatePatternBrush: style, usage, DIB
            GdiObject object{GdiObject::kBrush};
            // Style 3 is kept only when a pattern is decoded; otherwise the brush falls back to
            // style 0.
            object.brush.style = 3;
            const size_t infoSize = PackedDibInfoSize(p.bytes(2), p.bytesFrom(2));
            if (infoSize != 0) {
                object.brush.pattern = DibToImage(p.bytes(2), infoSize, p.bytes(2) + infoSize,
                                                  p.bytesFrom(2) - infoSize, bitmapAllowance_);
            }
            if (object.brush.pattern.isNull()) object.brush.style = 0;
            // Decoded patterns stay in the object table, so their size comes off the allowance
            // that later bitmaps are decoded against. Images decoded for blits are not subtracted.
            bitmapAllowance_ -= KeptBytes(object.brush.pattern);
            object.brush.color = Qt::black;
            addObject(object);
            break;
        }
        case 0x02FB: {  // CreateFontIndirect
            GdiObject object{GdiObject::kFont};
            LogFont& font = object.font;
            font.height = p.s(0);
            font.width = p.s(1);
            font.escapement = p.s(2);
            // Word 3 is not read. After word 4 come bytes: italic, underline, strike-out and
            // charset, then four bytes that are not read, then the face name from byte 8.
            font.weight = p.s(4);
            const uint8_t* bytes = p.bytes(5);
            const size_t available = p.bytesFrom(5);
            if (available >= 8) {
                font.italic = bytes[0] != 0;
                font.underline = bytes[1] != 0;
                font.strikeOut = bytes[2] != 0;
                font.charset = bytes[3];
                size_t length = 0;
                // The face name is up to 32 bytes, ending at a NUL or at the record's end, and is
                // taken as Latin-1.
                while (8 + length < available && length < 32 && bytes[8 + length] != 0)
                    ++length;
                font.face = QString::fromLatin1(reinterpret_cast<const char*>(bytes + 8),
                                                qsizetype(length));
            }
            addObject(object);
            break;
        }
        case 0x00F7:  // CreatePalette
        case 0x01F9:  // CreatePatternBrush
        case 0x06FF:  // CreateRegion
            // Objects this player does not use still take a slot, so later objects get the indices
            // the file expects.
            addObject(GdiObject{GdiObject::kOther});
            break;
        case 0x012D:
            selectObject(p.u(0));
            break;
        case 0x01F0:
            // Emptying the slot instead of erasing it keeps every other index in place; an
            // out-of-range index is ignored.
            if (p.u(0) < objects_.size()) objects_[p.u(0)] = GdiObject{};
            break;
        case 0x0416:
            // The clip records use the same reversed rectangle layout as the shapes.
            canvas_.intersectClip(p.rectBrtl(0));
            break;
        case 0x0415:
            canvas_.excludeClip(p.rectBrtl(0));
            break;
        case 0x0F43:
        case 0x0B41:
        case 0x0940:
        case 0x061D:
            // 0x061D is PatBlt, handled by bitmapRecord's default branch.
            bitmapRecord(function, p);
            break;
        default:
            break;  // records without a drawing effect here are skipped
    }
}

}  // namespace

// A fresh player for each call, so the object table, DC state and ownViewportExt_ never carry over
// from one file to the next.
void PlayWmf(const uint8_t* data, size_t size, QImage& target, uint64_t bitmapAllowance) {
    WmfPlayer player(target, bitmapAllowance);
    player.play(data, size);
}

}  // namespace pelora::metafile
