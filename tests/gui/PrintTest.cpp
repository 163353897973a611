// Printing without the dialog: millimetres to printer dots, the fonts at the
// printer's resolution, the PDF printer, and whole jobs written to PDF files
// that poppler's pdfinfo and pdftoppm read back.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Settings.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/TestFiles.h"
#include "viewer/PrintCommand.h"
#include "viewer/PrintPages.h"

namespace pelora {
namespace {

TEST(PrintLayout, MillimetresBecomeDotsAsThePrinterResolutionSays) {
    // 600 / 25.4 = 23.622 and 300 / 25.4 = 11.811 dots per millimetre.
    EXPECT_NEAR(DotsPerMillimetre(600), 23.622, 0.0005);
    EXPECT_NEAR(DotsPerMillimetre(300), 11.811, 0.0005);

    pondel::PrintSettingsBlock block{};
    block.imageLeft = 10, block.imageTop = 15, block.imageWidth = 190, block.imageHeight = 100;
    // Each value is millimetres times 23.622, cut toward zero: 10 gives 236.2, 15 gives 354.3, 190
    // gives 4488.2 and 100 gives 2362.2.
    EXPECT_EQ(ImageRectInDots(block, DotsPerMillimetre(600)), QRect(236, 354, 4488, 2362));

    // The header keeps right and bottom edges, not width and height: 200 mm becomes 4724 and 27 mm
    // becomes 637.8, kept as 637.
    const pondel::MillimetreRect header =
        RectInDots(pondel::MillimetreRect{10, 15, 200, 27}, DotsPerMillimetre(600));
    EXPECT_EQ((std::vector<int>{header.left, header.top, header.right, header.bottom}),
              (std::vector<int>{236, 354, 4724, 637}));

    // Values no paper has, or no number at all, stay within bounds.
    struct DotsCase {
        float millimetres;
        int dots;
    };
    // Huge values clamp to plus or minus kMaxDots and NaN gives 0; small values are cut toward
    // zero, so -0.04 mm (-0.94 dots) gives 0 and -0.5 mm (-11.8 dots) gives -11.
    for (const DotsCase& c :
         {DotsCase{1e30f, kMaxDots}, DotsCase{-1e30f, -kMaxDots}, DotsCase{std::nanf(""), 0},
          DotsCase{-0.04f, 0}, DotsCase{-0.5f, -11}}) {
        EXPECT_EQ(MillimetresToDots(c.millimetres, DotsPerMillimetre(600)), c.dots)
            << c.millimetres;
    }

    // A printer that tells no resolution is scaled by the device's own.
    EXPECT_EQ(UsableResolution(600, 96), 600);
    // A resolution of 0 gives way to the device's 96; when neither value is usable, the expected
    // result is 600.
    EXPECT_EQ(UsableResolution(0, 96), 96);
    EXPECT_EQ(UsableResolution(-2, 0), 600);
}

TEST(PrintLayout, FontHeightIsAMultiplyDivideRoundedToTheNearest) {
    struct MulDivCase {
        int a, b, c, result;
    };
    // MulDiv is expected to round to the nearest with halves away from zero, to give 0 for a zero
    // divisor, and to hold results beyond int at INT_MAX, or at INT_MIN + 1 on the negative side.
    for (const MulDivCase& c : {
             MulDivCase{-20, 600, 72, -167},  // -166.67
             MulDivCase{20, 600, 72, 167},
             MulDivCase{5, 1, 2, 3},  // halves go away from zero
             MulDivCase{-5, 1, 2, -3},
             MulDivCase{5, 1, -2, -3},
             MulDivCase{7, 3, 0, 0},
             MulDivCase{INT_MAX, INT_MAX, 1, INT_MAX},
             MulDivCase{INT_MIN, INT_MAX, 1, INT_MIN + 1},
         }) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << " x " << c.b << " / " << c.c;
    }
    // The printer height is the size of the rounded result without its sign: -20 x 600 / 72 =
    // -166.67 gives 167, and -16 x 300 / 72 = -66.67 gives 67.
    EXPECT_EQ(PrinterFontHeight(-20, 600), 167);
    EXPECT_EQ(PrinterFontHeight(-16, 300), 67);

    pondel::LogicalFont record{};
    record.height = -20;
    record.weight = 700;
    record.italic = 1;
    std::strcpy(record.faceName, "Arial");
    // A negative height is read as the character height, so -20 becomes a 20-pixel font; weight
    // 700 maps to Bold.
    QFont font = FontOf(record);
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    // A positive height is the cell's: the characters come out smaller.
    record.height = 167;
    font = FontOf(record);
    // A cell height of 167 gives a pixel size under 160 and above 167 / 1.4 (about 119), while the
    // font's line height stays within 2 of 167.
    EXPECT_LT(font.pixelSize(), 160);
    EXPECT_GT(font.pixelSize(), 167 / 1.4);
    EXPECT_NEAR(QFontMetricsF(font).height(), 167, 2);
    // A face name without its terminating zero ends with the field.
    std::memset(record.faceName, 'A', sizeof record.faceName);
    record.height = INT_MIN;  // held at the largest size
    font = FontOf(record);
    // The face name is read to the end of its 32-byte field and no further.
    EXPECT_EQ(font.family(), QString(32, 'A'));
    EXPECT_EQ(font.pixelSize(), kMaxDots);
}

TEST(PrintLayout, PdfPrinterAndItsFile) {
    // The list is the system's printers followed by one PDF entry.
    const QStringList printers = PrinterList();
    ASSERT_FALSE(printers.isEmpty());
    EXPECT_EQ(printers.back(), "PDF file");
    EXPECT_EQ(printers.size(), QPrinterInfo::availablePrinters().size() + 1);

    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    // With no stored page size, the PDF printer is expected at 600 dots per inch, full page, on
    // A4.
    std::unique_ptr<QPrinter> printer = MakePrinter("PDF file", "/tmp/out.pdf", settings);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->outputFileName(), "/tmp/out.pdf");
    EXPECT_EQ(printer->resolution(), 600);
    EXPECT_TRUE(printer->fullPage());
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(MakePrinter("no such printer", {}, settings), nullptr);

    // The page size Properties stored, in tenths of millimetres.
    settings.writeString("PrinterDefaults", "PDF file", "1480x2100");
    // 1480 x 2100 tenths are 148 x 210 mm, which is recognised as A5.
    printer = MakePrinter("PDF file", "/tmp/out.pdf", settings);
    EXPECT_EQ(printer->pageLayout().pageSize().id(), QPageSize::A5);
    // 2032 x 2794 tenths give 203.2 x 279.4 mm, which is checked by its size in millimetres.
    settings.writeString("PrinterDefaults", "PDF file", "2032x2794");
    EXPECT_EQ(MakePrinter("PDF file", "/tmp/out.pdf", settings)
                  ->pageLayout()
                  .pageSize()
                  .size(QPageSize::Millimeter),
              QSizeF(203.2, 279.4));
    // The rejected values include an empty string, text with no number, a missing height, a zero
    // width, a negative width, a third part and a width too large to hold.
    for (const char* unreadable :
         {"", "abc", "2100", "0x2970", "-2100x2970", "2100x2970x1", "99999999x2970"}) {
        settings.writeString("PrinterDefaults", "PDF file", unreadable);
        EXPECT_FALSE(StoredPageSize(settings, "PDF file").isValid()) << unreadable;
    }

    // Only the last extension is replaced, so the dot inside holiday.2024 stays.
    EXPECT_EQ(PdfFileSuggestion("/pictures/holiday.2024.jpg"), "/pictures/holiday.2024.pdf");
    // The folder and the extension are dropped, and the first 31 characters of what is left are
    // kept.
    EXPECT_EQ(PrintDocumentName("/pictures/a-rather-long-name-of-a-holiday-photo.jpg"),
              "a-rather-long-name-of-a-holiday");
}

// A filled block with a header, printed to a PDF file.
struct PdfJob {
    // The header font and rectangles start in logical units and millimetres; the tests below check
    // that PrintPages converts them in place.
    PdfJob() {
        block.copies = 3;
        block.imageLeft = 10, block.imageTop = 15, block.imageWidth = 190, block.imageHeight = 100;
        std::strcpy(block.headerText, "Pelora header");
        block.headerFont.height = -20;
        std::strcpy(block.headerFont.faceName, "Arial");
        block.headerColour = 0x00FF0000;  // blue
        block.headerRect = {10, 3, 200, 12};
        block.headerAlignment = 0;
        picture.fill(QColor(220, 30, 40));
    }
    [[nodiscard]] PrintOutcome print(const std::string& pdf) {
        std::unique_ptr<QPrinter> printer =
            MakePrinter("PDF file", QString::fromStdString(pdf), settings);
        // The printer's own resolution is passed on as the dots per inch for the layout.
        return PrintPages(*printer, printer->resolution(), block, picture);
    }

    test::ScratchDir dir;
    Settings settings{QString::fromStdString(dir.file("profile.ini"))};
    pondel::PrintSettingsBlock block{};
    QImage picture{64, 32, QImage::Format_RGB32};
};

[[nodiscard]] std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrintPdf, ThreeCopiesAreThreeIdenticalPagesWithThePictureInItsRect) {
    PdfJob job;
    const std::string pdf = job.dir.file("job.pdf");
    ASSERT_EQ(job.print(pdf), PrintOutcome::Printed);
    // Converted on the first page only: twice would give -(167 x 600 / 72).
    EXPECT_EQ(job.block.headerFont.height, 167);
    // Converted in place as well: 10 mm x 23.622 = 236.2 gives 236, and the bottom at 12 mm
    // (283.5) gives 283.
    EXPECT_EQ(job.block.headerRect.left, 236);
    EXPECT_EQ(job.block.headerRect.bottom, 283);

    const std::string info = job.dir.file("info.txt");
    ASSERT_EQ(test::RunCommand("pdfinfo " + test::Quoted(pdf) + " > " + test::Quoted(info)), 0)
        << "pdfinfo is missing or failed (scripts/setup.sh installs poppler-utils)";
    const std::string text = ReadText(info);
    const size_t pagesAt = text.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << text;
    // atoi skips the spaces after the six characters of "Pages:" and reads the page count.
    EXPECT_EQ(std::atoi(text.c_str() + pagesAt + 6), 3) << text;
    EXPECT_NE(text.find("pts (A4)"), std::string::npos) << text;

    // 60 dots per inch: one millimetre is 2.362 pixels.
    const std::string prefix = job.dir.file("page");
    ASSERT_EQ(test::RunCommand("pdftoppm -r 60 " + test::Quoted(pdf) + " " + test::Quoted(prefix)),
              0);
    std::vector<test::PnmImage> pages(3);
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(test::ReadPnm(prefix + "-" + std::to_string(n + 1) + ".ppm", pages[n])) << n;
    // All three copies render to the same samples.
    EXPECT_EQ(pages[1].samples, pages[0].samples);
    EXPECT_EQ(pages[2].samples, pages[0].samples);

    const test::PnmImage& page = pages[0];
    ASSERT_EQ(page.channels, 3);
    auto at = [&](double xMm, double yMm) {
        // Millimetres become pixels at 60 dpi, truncated: 105 mm is 248 pixels across.
        const int x = int(xMm * 60 / 25.4), y = int(yMm * 60 / 25.4);
        const uint8_t* p = &page.samples[size_t(y * page.width + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> red{220, 30, 40}, white{255, 255, 255};
    struct Spot {
        double x, y;
        const std::vector<int>& colour;
    };
    // Three spots lie inside the image rectangle (10 to 200 mm across, 15 to 115 mm down): its
    // centre and two points one millimetre in from opposite corners. Four spots lie two
    // millimetres outside each side.
    for (const Spot& spot :
         {Spot{105, 65, red}, Spot{11, 16, red}, Spot{199, 114, red}, Spot{8, 65, white},
          Spot{202, 65, white}, Spot{105, 13, white}, Spot{105, 117, white}}) {
        EXPECT_EQ(at(spot.x, spot.y), spot.colour) << spot.x << " mm, " << spot.y << " mm";
    }
    // The header's text in blue, left-aligned within its rectangle.
    int blue = 0, blueRightOfText = 0;
    // The header band runs from 3 mm (row 7) to 12 mm (row 28); a pixel counts as blue when its
    // blue sample is more than 80 above both of the others.
    for (int y = int(3 * 60 / 25.4); y < int(12 * 60 / 25.4); ++y) {
        for (int x = 0; x < page.width; ++x) {
            const uint8_t* p = &page.samples[size_t(y * page.width + x) * 3];
            if (p[2] > p[0] + 80 && p[2] > p[1] + 80) {
                ++blue;
                // Finding no blue beyond 150 mm (pixel 354) shows the left-aligned text keeps to
                // the left of the band.
                if (x > int(150 * 60 / 25.4)) ++blueRightOfText;
            }
        }
    }
    EXPECT_GT(blue, 20);
    EXPECT_EQ(blueRightOfText, 0);
}

// A paged device whose second page cannot be made.
class FailingPages : public QPdfWriter {
  public:
    using QPdfWriter::QPdfWriter;
    // Every new page is refused, so only a job that needs more than one page fails.
    bool newPage() override { return false; }
};

TEST(PrintPdf, OutcomesOfJobsThatPrintNothing) {
    PdfJob job;
    job.block.copies = 0;
    const std::string none = job.dir.file("none.pdf");
    // With no copies nothing is started: no file is written and the header is left unconverted.
    EXPECT_EQ(job.print(none), PrintOutcome::NoCopies);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(none)));
    EXPECT_EQ(job.block.headerFont.height, -20) << "nothing converted";

    job.block.copies = 1;
    // A PDF path in a folder that does not exist cannot be opened, and this is reported as a
    // failure to start.
    EXPECT_EQ(job.print(job.dir.file("no-such-folder/x.pdf")), PrintOutcome::StartFailed);

    FailingPages writer(QString::fromStdString(job.dir.file("failing.pdf")));
    writer.setResolution(600);
    EXPECT_EQ(PrintPages(writer, 600, job.block, job.picture), PrintOutcome::Printed)
        << "one copy needs no new page";
    job.block.copies = 2;
    // Two copies need a second page, which this writer refuses.
    EXPECT_EQ(PrintPages(writer, 600, job.block, job.picture), PrintOutcome::PageFailed);
}

}  // namespace
}  // namespace pelora
