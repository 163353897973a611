/*
 * Holds the paper table and the print dialog's window-free arithmetic. That covers paper lookup by
 * code or size, parsing stored sizes, spin steps for copies, margins and picture size, and the
 * page layout. ComputeLayout starts from the margins in millimetres and cuts the header and footer
 * bands off them. It then sizes the picture by the size mode, and ColumnX and RowY place it by the
 * nine-cell position.
 */
#include "dialogs/PrintRules.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pondel {

namespace {

// Each row is code, name, then width and length in tenths of a millimetre, portrait.
constexpr std::array<Paper, 9> kPapers{{
    {1, "Letter", 2032, 2794},
    {5, "Legal", 2032, 3556},
    {8, "A3", 2970, 4200},
    {9, "A4", 2100, 2970},
    {11, "A5", 1480, 2100},
    {12, "B4", 2500, 3540},
    {13, "B5", 1820, 2570},
    {16, "11X14", 2794, 3556},
    {17, "11X17", 2794, 4318},
}};

// position % 3 picks the column: at the left margin, centred between the margins, or against the
// right margin. A picture wider than the space, when centred, starts left of the margin.
float ColumnX(const LayoutInput& in, const Margins& m, float width) {
    switch (in.position % 3) {
        case 0:
            return m.left;
        case 1:
            return m.left + (float(in.paperWidthMm) - m.left - m.right - width) * 0.5f;
        default:
            return float(in.paperWidthMm) - m.right - width;
    }
}

// Works like ColumnX for rows, with position / 3 choosing top, middle or bottom.
float RowY(const LayoutInput& in, const Margins& m, float height) {
    switch (in.position / 3) {
        case 0:
            return m.top;
        case 1:
            return m.top + (float(in.paperLengthMm) - m.top - m.bottom - height) * 0.5f;
        default:
            return float(in.paperLengthMm) - m.bottom - height;
    }
}

}  // namespace

// Unknown codes, 0 included, get the default Paper: name "user-defined" and A4's size, while
// keeping the caller's code.
Paper PaperForCode(int code) {
    for (const Paper& paper : kPapers) {
        if (paper.code == code) return paper;
    }
    Paper other;
    other.code = code;
    return other;
}

// Each side may differ by up to 5 tenths, and the first row in table order wins. For example, 2103
// x 2968 gives 9 (A4), while 2159 x 2794 matches no row and gives 0.
int PaperCodeForSize(int widthTenths, int lengthTenths) {
    for (const Paper& paper : kPapers) {
        if (std::abs(paper.widthTenths - widthTenths) <= 5 &&
            std::abs(paper.lengthTenths - lengthTenths) <= 5)
            return paper.code;
    }
    return 0;
}

Paper ResolvePaper(const PaperChoice& choice) {
    Paper paper = PaperForCode(choice.code);
    // A declared size replaces the table's only when both sides are positive. The name stays the
    // table's, or "user-defined".
    if (choice.declaresSize && choice.widthTenths > 0 && choice.lengthTenths > 0) {
        paper.widthTenths = choice.widthTenths;
        paper.lengthTenths = choice.lengthTenths;
    }
    return paper;
}

std::string PaperLabel(const Paper& paper) {
    char text[96];
    // Sizes are truncated to whole millimetres, so 2032 tenths shows as 203.
    std::snprintf(text, sizeof text, "%s (%d\u00d7%d mm)", paper.name, paper.widthTenths / 10,
                  paper.lengthTenths / 10);
    return text;
}

bool ParseStoredPaper(const std::string& text, int& widthTenths, int& lengthTenths) {
    int width = 0, length = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 3 when anything follows the length, so "2100x2970mm" is
    // refused. Fewer than two numbers also fails.
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &length, &tail) != 2) return false;
    // Each side must lie in 1..100000 tenths. The outputs are left untouched on failure.
    if (width <= 0 || length <= 0 || width > 100000 || length > 100000) return false;
    widthTenths = width;
    lengthTenths = length;
    return true;
}

int CopiesAfterStep(int copies, bool up) {
    // Up from 6499 wraps to 1; down from 1 or lower stays at 1.
    if (up) return copies + 1 > 6499 ? 1 : copies + 1;
    return copies - 1 < 1 ? 1 : copies - 1;
}

// The up limit is the paper side minus the opposite margin. On a 210 mm width with a 10 mm right
// margin, the left margin grows while below 200. The step is taken whenever the margin is below
// the limit, so it can end up to 0.1 over.
void StepMargin(Margins& margins, Margin which, bool up, int widthMm, int lengthMm) {
    float* value = nullptr;
    float limit = 0;
    switch (which) {
        case Margin::Top:
            value = &margins.top;
            limit = float(lengthMm) - margins.bottom;
            break;
        case Margin::Bottom:
            value = &margins.bottom;
            limit = float(lengthMm) - margins.top;
            break;
        case Margin::Left:
            value = &margins.left;
            limit = float(widthMm) - margins.right;
            break;
        case Margin::Right:
            value = &margins.right;
            limit = float(widthMm) - margins.left;
            break;
    }
    // Down is refused below 0.1, so one step never takes a margin negative.
    if (up) {
        if (*value < limit) *value += 0.1f;
    } else if (*value >= 0.1f) {
        *value -= 0.1f;
    }
}

float SizeAfterStep(float value, bool up) {
    if (up) return value + 0.1f;
    return value >= 0.1f ? value - 0.1f : value;
}

double ReadNumber(const std::string& text) {
    // Reads the leading number and ignores the rest: "12.5mm" gives 12.5 and "abc" gives 0.
    // Infinity and NaN also become 0.
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

LayoutResult ComputeLayout(const LayoutInput& in) {
    LayoutResult out;
    Margins m = in.margins;
    const float paperW = float(in.paperWidthMm);
    const float paperH = float(in.paperLengthMm);
    // A missing or zero resolution falls back to 96.
    const double dpi = in.dialogDpiY > 0 ? in.dialogDpiY : 96.0;
    if (in.hasHeader) {
        // The logical height's magnitude becomes points (px / dpi * 72), which are used as
        // millimetres: -20 at 96 dpi gives a 15 mm band.
        const float f = float(std::abs(double(in.headerFontHeight)) / dpi * 72.0);
        out.hasHeader = true;
        // The header band spans the margins across and starts at the top margin. The top margin
        // then moves down by the band.
        out.headerRect = {int(m.left), int(m.top), int(paperW - m.right), int(m.top + f)};
        m.top += f;
    }
    if (in.hasFooter) {
        const float f = float(std::abs(double(in.footerFontHeight)) / dpi * 72.0);
        out.hasFooter = true;
        // The footer band sits just above the bottom margin. The bottom margin then moves up by
        // the band.
        out.footerRect = {int(m.left), int(paperH - m.bottom - f), int(paperW - m.right),
                          int(paperH - m.bottom)};
        m.bottom += f;
    }
    // Image sizes below 1 count as 1, so the aspect ratios below never divide by zero.
    const float imageW = float(in.imageWidthPx > 0 ? in.imageWidthPx : 1);
    const float imageH = float(in.imageHeightPx > 0 ? in.imageHeightPx : 1);
    switch (in.sizeMode) {
        case kSpecifySize:
            out.width = in.enteredWidth;
            out.height = in.enteredHeight;
            break;
        case kFitToPage:
            out.width = paperW - m.left - m.right;
            out.height = paperH - m.top - m.bottom;
            break;
        case kFitToPageHeight:
            out.height = paperH - m.top - m.bottom;
            out.width = imageW / imageH * out.height;
            break;
        // For example, A4 with 10 mm side margins gives width 190, and a 400x300 image then gets
        // height 142.5.
        default:  // fit to page width
            out.width = paperW - m.left - m.right;
            out.height = imageH / imageW * out.width;
            break;
    }
    // Positions outside 0..8 fall back to the centre. A copy of the input carries the clamped
    // value into ColumnX and RowY.
    const int position = in.position >= 0 && in.position <= 8 ? in.position : kPositionCenter;
    LayoutInput placed = in;
    placed.position = position;
    out.x = ColumnX(placed, m, out.width);
    out.y = RowY(placed, m, out.height);
    return out;
}

std::string FontLabel(int points, const std::string& face) {
    char text[80];
    std::snprintf(text, sizeof text, "%dpt | %s", points, face.c_str());
    return text;
}

int LabelPointsOfHeight(int height) {
    // Integer division truncates toward zero: -20 gives 12 and -25 gives 15.
    return -height * 6 / 10;
}

}  // namespace pondel
