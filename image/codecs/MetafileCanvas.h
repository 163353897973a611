// The drawing side of the metafile players: the device-context state that
// records change (mapping, objects, colours, modes, saved states, paths,
// clipping) and the drawing calls, painted with QPainter on a QImage.
// Coordinates given to the drawing calls are logical units.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelora::metafile {

// Colour from a COLORREF (0x00BBGGRR).
[[nodiscard]] QColor ColorRef(uint32_t value);

struct LogPen {
    uint32_t style = 0;  // PS_* with end cap and join bits
    double width = 0;    // logical units; 0 is one pixel
    QColor color = Qt::black;
};

struct LogBrush {
    uint32_t style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, pattern otherwise
    QColor color = Qt::white;
    uint32_t hatch = 0;
    QImage pattern;
};

struct LogFont {
    int32_t height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charset = 0;
    QString face;
};

struct GdiObject {
    enum Kind { kFree, kPen, kBrush, kFont, kOther } kind = kFree;
    LogPen pen;
    LogBrush brush;
    LogFont font;
};

enum MapMode : int32_t {
    kMmText = 1,
    kMmLoMetric,
    kMmHiMetric,
    kMmLoEnglish,
    kMmHiEnglish,
    kMmTwips,
    kMmIsotropic,
    kMmAnisotropic
};

// Text alignment bits.
constexpr uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
// ExtTextOut options.
constexpr uint32_t kEtoOpaque = 2, kEtoClipped = 4;

struct DcState {
    int32_t mapMode = kMmText;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    uint32_t textAlign = 0;
    QColor textColor = Qt::black, backColor = Qt::white;
    int32_t backMode = 2;  // 1 transparent, 2 opaque
    int32_t fillMode = 1;  // 1 alternate, 2 winding
    int32_t rop2 = 13;     // R2_COPYPEN
    bool clockwise = false;
    QPointF position;
    std::optional<QPainterPath> clip;  // device coordinates; none: whole picture
};

enum class ArcKind { kArc, kChord, kPie, kArcTo };

class MetafileCanvas {
  public:
    // `target` is the white picture; `outer` maps the player's device space
    // onto it; pixelsPerMm is the device's resolution for the metric modes.
    MetafileCanvas(QImage& target, const QTransform& outer, QSizeF pixelsPerMm);
    ~MetafileCanvas();

    DcState& dc() { return dc_; }
    void save();
    // relative < 0: that many states back; > 0: that absolute state.
    void restore(int32_t relative);

    [[nodiscard]] QTransform toDevice() const;
    void applyClip();
    void intersectClip(const QRectF& logical);
    void excludeClip(const QRectF& logical);
    void setClipToRegion(const std::vector<QRectF>& deviceRects, int32_t mode);

    void moveTo(QPointF p) {
        dc_.position = p;
        if (inPath_) path_.moveTo(p);
    }
    void lineTo(QPointF p);
    void polyline(const std::vector<QPointF>& points);
    void polylineTo(const std::vector<QPointF>& points);
    void polyBezier(const std::vector<QPointF>& points, bool fromCurrent);
    void polygons(const std::vector<std::vector<QPointF>>& polygons);
    void polyPolylines(const std::vector<std::vector<QPointF>>& lines);
    void rectangle(const QRectF& r);
    void roundRect(const QRectF& r, QSizeF corner);
    void ellipse(const QRectF& r);
    void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
    void setPixel(QPointF p, const QColor& color);
    void text(QPointF ref, const QString& text, const std::vector<double>& dx, uint32_t options,
              const std::optional<QRectF>& rect);
    // Draws src (its sub-rectangle srcRect, pixel units, top-down) into dest
    // (logical units) with a raster operation; a null src is a pattern fill.
    void bitmap(const QRectF& dest, const QImage& src, const QRectF& srcRect, uint32_t rop);
    void fillRects(const std::vector<QRectF>& deviceRects, const LogBrush& brush);

    // Path brackets (EMF).
    void beginPath() {
        inPath_ = true;
        path_ = QPainterPath();
    }
    void endPath() { inPath_ = false; }
    void abortPath() {
        inPath_ = false;
        path_ = QPainterPath();
    }
    void closeFigure() {
        if (inPath_) path_.closeSubpath();
    }
    void strokePath();
    void fillPath();
    void strokeAndFillPath();
    void selectClipPath(int32_t mode);
    [[nodiscard]] bool inPath() const { return inPath_; }

  private:
    void draw(const QPainterPath& logical, bool fill, bool stroke);
    void paintFill(const QPainterPath& device, const LogBrush& brush);
    void paintStroke(const QPainterPath& device);
    [[nodiscard]] QFont makeFont(double& pixelHeight) const;
    void combineClip(const QPainterPath& device, int32_t mode);

    QImage& target_;
    QPainter painter_;
    QTransform outer_;
    QSizeF pixelsPerMm_;
    DcState dc_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    QPainterPath path_;  // logical coordinates
};

}  // namespace pelora::metafile
