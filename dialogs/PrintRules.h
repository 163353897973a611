// The print dialog's arithmetic without a window: the paper table, the spin
// rules and the page layout that Print computes into the settings block.
// Lengths are millimetres unless a name says tenths.
#pragma once

#include <string>

#include "dialogs/PondelInterface.h"

namespace pondel {

// A paper code of the table and its size in tenths of a millimetre.
struct Paper {
    int code = 0;
    const char* name = "user-defined";
    int widthTenths = 2100;
    int lengthTenths = 2970;
};

// The table's row for `code`; any other code is "user-defined" A4.
[[nodiscard]] Paper PaperForCode(int code);
// The code whose table size is `widthTenths` x `lengthTenths` (within half a
// millimetre), else 0.
[[nodiscard]] int PaperCodeForSize(int widthTenths, int lengthTenths);

// The paper a printer prints on: its code, and the size it declares itself
// (a stored or custom size) or none (the table's size is used).
struct PaperChoice {
    int code = 0;
    bool declaresSize = false;
    int widthTenths = 0;
    int lengthTenths = 0;
};
// The name and size the dialog works with for `choice`.
[[nodiscard]] Paper ResolvePaper(const PaperChoice& choice);
// "A4 (210×297 mm)".
[[nodiscard]] std::string PaperLabel(const Paper& paper);
// "<width>x<length>" as "PrinterDefaults" stores it; false if `text` is not
// two positive numbers.
[[nodiscard]] bool ParseStoredPaper(const std::string& text, int& widthTenths, int& lengthTenths);

// Copies spin: up wraps above 6499 to 1; down stops at 1.
[[nodiscard]] int CopiesAfterStep(int copies, bool up);

enum class Margin { Top, Bottom, Left, Right };
struct Margins {
    float top = 15.0f, bottom = 15.0f, left = 10.0f, right = 10.0f;
};
// One 0.1 mm step of a margin spin on paper `widthMm` x `lengthMm`: up only
// while the margin leaves room on its axis, down only while it is at least 0.1.
void StepMargin(Margins& margins, Margin which, bool up, int widthMm, int lengthMm);

// One 0.1 mm step of the width or height spin; down only while at least 0.1.
[[nodiscard]] float SizeAfterStep(float value, bool up);

// The longest length a margin or the picture's size can be typed as (10 m).
inline constexpr int kMaxLengthMm = 10000;

// A number typed into an edit: the C library's reading of its leading
// number; text that is no number reads as 0.
[[nodiscard]] double ReadNumber(const std::string& text);

enum SizeMode { kSpecifySize = 0, kFitToPage = 1, kFitToPageWidth = 2, kFitToPageHeight = 3 };
inline constexpr int kPositionCenter = 4;

struct LayoutInput {
    int paperWidthMm = 210;   // W
    int paperLengthMm = 297;  // H
    Margins margins;
    int sizeMode = kFitToPageWidth;
    int position = kPositionCenter;  // 0..8, rows of three from the top left
    float enteredWidth = 0, enteredHeight = 0;
    int imageWidthPx = 1, imageHeightPx = 1;
    bool hasHeader = false, hasFooter = false;
    int headerFontHeight = -20, footerFontHeight = -20;  // logical-font heights
    double dialogDpiY = 96;  // the vertical resolution the fonts were chosen at
};

struct LayoutResult {
    float x = 0, y = 0, width = 0, height = 0;
    bool hasHeader = false, hasFooter = false;
    MillimetreRect headerRect{}, footerRect{};
};

// What Print writes into the block: header and footer bands inside the
// margins, then the image sized by the size mode and placed by the position
// in what remains.
[[nodiscard]] LayoutResult ComputeLayout(const LayoutInput& in);

// The font label "%dpt | %s".
[[nodiscard]] std::string FontLabel(int points, const std::string& face);
// The point size a logical-font height stands for in the label.
[[nodiscard]] int LabelPointsOfHeight(int height);

}  // namespace pondel
