// The dialog library's rules without windows: the print layout, the paper
// table, the spin rules, the slide-show texts and the block's conversions.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "dialogs/BlockEdge.h"
#include "dialogs/PrintRules.h"
#include "dialogs/SlideShowRules.h"
#include "dialogs/TextBuffer.h"

namespace pondel {
namespace {

// A4 with the default margins and a 300 x 200 pixel picture.
LayoutInput A4Defaults() {
    // The other LayoutInput fields keep their defaults: A4, 10 mm side margins, 15 mm top and
    // bottom.
    LayoutInput in;
    in.imageWidthPx = 300;
    in.imageHeightPx = 200;
    return in;
}

TEST(PrintLayout, A4DefaultsFitTheWidthAndCentre) {
    const LayoutResult out = ComputeLayout(A4Defaults());
    const float height = 200.0f / 300.0f * 190.0f;
    EXPECT_FLOAT_EQ(out.width, 190.0f);
    EXPECT_NEAR(out.height, height, 1e-3);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    // 267 = 297 - 15 - 15, the height between the margins.
    EXPECT_NEAR(out.y, 15.0f + (267.0f - height) * 0.5f, 1e-3);
    EXPECT_FALSE(out.hasHeader);
    EXPECT_FALSE(out.hasFooter);
}

TEST(PrintLayout, TwelvePointHeaderTakesTwelveMillimetres) {
    LayoutInput in = A4Defaults();
    in.hasHeader = true;
    in.headerFontHeight = -16;  // 12 points chosen at 96 dots per inch
    in.dialogDpiY = 96;
    const LayoutResult out = ComputeLayout(in);
    ASSERT_TRUE(out.hasHeader);
    EXPECT_EQ(out.headerRect.left, 10);
    EXPECT_EQ(out.headerRect.top, 15);
    EXPECT_EQ(out.headerRect.right, 200);
    EXPECT_EQ(out.headerRect.bottom, 27);
    const float height = 200.0f / 300.0f * 190.0f;
    // The 12 mm band takes 267 down to 255 and moves the top to 27.
    EXPECT_NEAR(out.y, 27.0f + (255.0f - height) * 0.5f, 1e-3);  // 12 mm further down
}

TEST(PrintLayout, FooterBandSitsAboveTheBottomMargin) {
    LayoutInput in = A4Defaults();
    in.hasFooter = true;
    in.footerFontHeight = -16;
    in.sizeMode = kFitToPage;
    const LayoutResult out = ComputeLayout(in);
    EXPECT_EQ(out.footerRect.left, 10);
    // The band ends at 297 - 15 = 282 and rises 12 mm from there.
    EXPECT_EQ(out.footerRect.top, 270);
    EXPECT_EQ(out.footerRect.right, 200);
    EXPECT_EQ(out.footerRect.bottom, 282);
    // Fit to Page fills the 267 mm less the footer band.
    EXPECT_FLOAT_EQ(out.height, 255.0f);
    EXPECT_FLOAT_EQ(out.y, 15.0f);
}

TEST(PrintLayout, SizeModesAndPositions) {
    struct Case {
        const char* shows;
        int sizeMode, position, imageW, imageH;
        float x, y, width, height;
    };
    const float fitHeight = 200.0f / 300.0f * 190.0f;
    // Positions run 0 to 8 across and then down: top centre x = 10 + (190 - 50) / 2 = 80, and
    // bottom y = 297 - 15 - 40 = 242.
    const std::vector<Case> cases = {
        {"given size at the top left", kSpecifySize, 0, 300, 200, 10, 15, 50, 40},
        {"given size top centre", kSpecifySize, 1, 300, 200, 80, 15, 50, 40},
        {"given size bottom centre", kSpecifySize, 7, 300, 200, 80, 242, 50, 40},
        {"given size at the bottom right", kSpecifySize, 8, 300, 200, 150, 242, 50, 40},
        {"whole page ignores the aspect", kFitToPage, 4, 300, 200, 10, 15, 190, 267},
        {"page width at the bottom left", kFitToPageWidth, 6, 300, 200, 10, 297 - 15 - fitHeight,
         190, fitHeight},
        {"page width middle right", kFitToPageWidth, 5, 300, 200, 10, 15 + (267 - fitHeight) * 0.5f,
         190, fitHeight},
        {"page height of a wide picture overhangs on the left", kFitToPageHeight, 2, 300, 200,
         210 - 10 - 400.5f, 15, 400.5f, 267},
        {"page height of a tall picture middle left", kFitToPageHeight, 3, 100, 200, 10, 15, 133.5f,
         267},
    };
    for (const Case& c : cases) {
        LayoutInput in = A4Defaults();
        in.sizeMode = c.sizeMode;
        in.position = c.position;
        in.imageWidthPx = c.imageW;
        in.imageHeightPx = c.imageH;
        // The entered sizes matter only in kSpecifySize; the other modes ignore them.
        in.enteredWidth = 50;
        in.enteredHeight = 40;
        const LayoutResult out = ComputeLayout(in);
        EXPECT_NEAR(out.x, c.x, 1e-3) << c.shows;
        EXPECT_NEAR(out.y, c.y, 1e-3) << c.shows;
        EXPECT_NEAR(out.width, c.width, 1e-3) << c.shows;
        EXPECT_NEAR(out.height, c.height, 1e-3) << c.shows;
    }
}

TEST(PrintPaper, TableLabelsAndDeclaredSizes) {
    EXPECT_EQ(PaperLabel(PaperForCode(9)), "A4 (210\u00d7297 mm)");
    EXPECT_EQ(PaperLabel(PaperForCode(1)), "Letter (203\u00d7279 mm)");
    EXPECT_EQ(PaperLabel(PaperForCode(70)), "user-defined (210\u00d7297 mm)");
    // A declared width wins over the table's even for a known code.
    const Paper declared = ResolvePaper({9, true, 2159, 2970});
    EXPECT_STREQ(declared.name, "A4");
    EXPECT_EQ(declared.widthTenths, 2159);
    EXPECT_EQ(ResolvePaper({9, false, 2159, 2970}).widthTenths, 2100);
    EXPECT_EQ(PaperCodeForSize(2100, 2970), 9);
    EXPECT_EQ(PaperCodeForSize(2794, 4318), 17);
    // 0 when no table paper has exactly these tenths of a millimetre.
    EXPECT_EQ(PaperCodeForSize(2000, 2970), 0);

    int width = 0, length = 0;
    EXPECT_TRUE(ParseStoredPaper("2159x2794", width, length));
    EXPECT_EQ(width, 2159);
    EXPECT_EQ(length, 2794);
    // Empty, missing parts, zero, negative, trailing units and text are all rejected.
    for (const char* bad : {"", "x", "2100", "0x2970", "-5x2970", "2100x2970mm", "abc"})
        EXPECT_FALSE(ParseStoredPaper(bad, width, length)) << bad;
}

TEST(PrintSpins, CopiesWrapAndMarginsStayOnThePaper) {
    // Copies wrap from 6499 up to 1, but stepping down from 1 stays at 1.
    EXPECT_EQ(CopiesAfterStep(6499, true), 1);
    EXPECT_EQ(CopiesAfterStep(6498, true), 6499);
    EXPECT_EQ(CopiesAfterStep(1, false), 1);
    EXPECT_EQ(CopiesAfterStep(3, false), 2);

    Margins m;
    m.left = 199.95f;  // left + right already fill the 210 mm width
    StepMargin(m, Margin::Left, true, 210, 297);
    EXPECT_FLOAT_EQ(m.left, 199.95f + 0.1f);
    StepMargin(m, Margin::Left, true, 210, 297);
    EXPECT_FLOAT_EQ(m.left, 199.95f + 0.1f);  // no longer below W - right
    m.top = 0.05f;
    StepMargin(m, Margin::Top, false, 210, 297);
    EXPECT_FLOAT_EQ(m.top, 0.05f);  // below 0.1: stays
    m.bottom = 0.1f;
    StepMargin(m, Margin::Bottom, false, 210, 297);
    // 0.1 steps down to 0 within float error.
    EXPECT_NEAR(m.bottom, 0.0f, 1e-6);
    // A size below 0.1 does not step down.
    EXPECT_FLOAT_EQ(SizeAfterStep(0.05f, false), 0.05f);
    EXPECT_NEAR(SizeAfterStep(10.0f, true), 10.1f, 1e-5);

    EXPECT_DOUBLE_EQ(ReadNumber("12.5mm"), 12.5);
    EXPECT_DOUBLE_EQ(ReadNumber("abc"), 0.0);
    // A value that overflows double reads as 0, not infinity.
    EXPECT_DOUBLE_EQ(ReadNumber("1e999"), 0.0);
    // Height -20 gives 12pt.
    EXPECT_EQ(FontLabel(LabelPointsOfHeight(-20), "Arial"), "12pt | Arial");
}

TEST(SlideRules, DurationTextsAndDelayClamp) {
    struct Case {
        int delay;
        const char* text;
    };
    // Below a minute: seconds and milliseconds; below an hour: minutes and seconds; otherwise
    // hours and minutes.
    for (const Case& c : std::vector<Case>{{3000, "3 second, 0 milli"},
                                           {59999, "59 second, 999 milli"},
                                           {60000, "1 minute,0 second"},
                                           {90000, "1 minute,30 second"},
                                           {3599999, "59 minute,59 second"},
                                           {3600000, "1 hour,0 minute"},
                                           {86400000, "24 hour,0 minute"}})
        EXPECT_EQ(DurationText(c.delay), c.text) << c.delay;

    // Values are held to 0 through 86400000, and only leading digits are read, so "2500ms" gives
    // 2500 and "fast" gives 0.
    EXPECT_EQ(DelayFromText("86400001"), 86400000);
    EXPECT_EQ(DelayFromText("99999999999999999999999"), 86400000);
    EXPECT_EQ(DelayFromText("-5"), 0);
    EXPECT_EQ(DelayFromText("2500ms"), 2500);
    EXPECT_EQ(DelayFromText("fast"), 0);

    // With nothing stored, the dialog's defaults fill every value.
    const SlideValues none = WithDialogDefaults({});
    EXPECT_EQ(none.delay, 3000);
    EXPECT_EQ(none.style, 1);
    EXPECT_EQ(none.sequence, 1);
    EXPECT_EQ(none.repeat, 0);
    // Stored values are kept as given.
    const SlideValues kept = WithDialogDefaults({500, 2, 3, 1, 1});
    EXPECT_EQ(kept.delay, 500);
    EXPECT_EQ(kept.style, 2);
    EXPECT_EQ(kept.sequence, 3);
}

TEST(TextBuffers, NeverMoreThanTheBufferAndNoHalfCharacter) {
    char buffer[8];
    std::memset(buffer, 'Z', sizeof buffer);
    // A capacity of 6 holds 5 characters and the terminator.
    CopyToBuffer(buffer, 6, "abcdefgh", 8);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(buffer[6], 'Z');                   // nothing past the capacity
    // "é" is two bytes and would end past byte 5, so it is dropped whole.
    CopyToBuffer(buffer, 6, "abcd\xc3\xa9", 6);  // "é" would not fit whole
    EXPECT_STREQ(buffer, "abcd");
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    // Reads at most the given 4 bytes, so no terminator is needed.
    EXPECT_EQ(TextOfBuffer(unterminated, 4), "abcd");
}

TEST(BlockEdge, FontsAndColoursCrossTheBlockEdge) {
    LogicalFont font{};
    font.height = -16;
    font.weight = 700;
    font.italic = 1;
    std::strcpy(font.faceName, "Arial");
    // 16 pixels at 96 dpi is 16 × 72 / 96 = 12 points.
    const QFont qt = FontFromLogical(font, 96);
    EXPECT_DOUBLE_EQ(qt.pointSizeF(), 12.0);
    EXPECT_TRUE(qt.bold());
    EXPECT_TRUE(qt.italic());
    const LogicalFont back = LogicalFromFont(qt, 96);
    EXPECT_EQ(back.height, -16);
    EXPECT_EQ(back.weight, 700);
    EXPECT_STREQ(back.faceName, "Arial");
    QFont longName(QString(40, QChar(0x00e9)));  // 80 bytes of UTF-8
    const LogicalFont cut = LogicalFromFont(longName, 96);
    EXPECT_EQ(std::strlen(cut.faceName), 30u);  // 15 whole characters and the zero

    // The reference keeps red in the low byte, then green, then blue.
    EXPECT_EQ(ColourFromReference(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(ReferenceFromColour(QColor(0x99, 0x66, 0x33)), 0x00336699u);
}

TEST(BlockEdge, PreviewReadsBottomUpRowsOfEveryDepth) {
    // 2 x 2 pictures: bottom row stored first; the top-left pixel must come out red.
    struct Case {
        int depth;
        std::vector<uint8_t> rows;  // bottom row, then top row, 4-byte aligned
    };
    const std::vector<Case> cases = {
        {1, {0x40, 0, 0, 0, 0x80, 0, 0, 0}},  // palette 1 is red
        {4, {0x01, 0, 0, 0, 0x10, 0, 0, 0}},
        {8, {0, 1, 0, 0, 1, 0, 0, 0}},
        {16, {0, 0, 0, 0, 0x00, 0x7C, 0, 0}},  // 5-5-5 red
        {24, {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}},
        {32, {0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        DibImage image{};
        image.header = {40, 2, 2, 1, uint16_t(c.depth), 0, 0, 0, 0, 0, 0};
        // Only palette entry 1 is red; entry 0 stays black.
        image.palette[1][2] = 255;  // blue, green, red, reserved
        image.bits = c.rows.data();
        const QImage out = PreviewFromDib(&image, 100);
        ASSERT_EQ(out.size(), QSize(2, 2)) << c.depth;
        EXPECT_EQ(out.pixel(0, 0), qRgb(255, 0, 0)) << c.depth;
        EXPECT_EQ(out.pixel(0, 1), qRgb(0, 0, 0)) << c.depth;
    }
    DibImage bad{};
    // A 12-bit depth gives a null image.
    bad.header = {40, 2, 2, 1, 12, 0, 0, 0, 0, 0, 0};
    const uint8_t rows[16] = {};
    bad.bits = rows;
    EXPECT_TRUE(PreviewFromDib(&bad, 100).isNull());
    bad.header.bitCount = 24;
    // A negative width gives a null image, as does a null pointer.
    bad.header.width = -3;
    EXPECT_TRUE(PreviewFromDib(&bad, 100).isNull());
    EXPECT_TRUE(PreviewFromDib(nullptr, 100).isNull());
}

}  // namespace
}  // namespace pondel
