// The dialog library libpondel.so as its callers see it: three C entry points
// and the records they exchange. The library shares no code with the program;
// this header is the whole of what the two agree on, and both sides check
// the record layouts below against it.
#pragma once

#include <cstddef>
#include <cstdint>

class QWidget;

namespace pondel {

// End codes of every dialog.
inline constexpr int kEndOk = 1;  // OK, Print or Start
inline constexpr int kEndCancel = 2;

// Packed to the byte, as the block is laid out, yet aligned on 4 bytes
// (every field sits at a multiple of 4), so its ints can be read in place.
#pragma pack(push, 1)

// A font as the print settings block stores it (the layout of a Windows
// logical-font record, 60 bytes); `height` is negative for a character
// height in pixels of the device it was chosen on.
struct alignas(4) LogicalFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;  // 400 normal, 700 bold
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];  // zero-terminated
};
static_assert(sizeof(LogicalFont) == 60);

// A rectangle in whole millimetres.
struct alignas(4) MillimetreRect {
    int32_t left, top, right, bottom;
};

// What the print dialog fills in (704 bytes, little-endian). Colours are
// 0x00BBGGRR. The caller zeroes it and presets both fonts to height -20 and
// "Arial" before calling Print.
struct alignas(4) PrintSettingsBlock {
    int32_t printer;  // index into the printer list (see below)
    int32_t copies;
    float imageLeft, imageTop, imageWidth, imageHeight;  // millimetres on the paper
    int32_t headerAlignment;                             // 0 left, 1 centre, 2 right
    int32_t footerAlignment;
    char headerText[256];  // zero-terminated, UTF-8
    char footerText[256];
    LogicalFont headerFont;
    LogicalFont footerFont;
    uint32_t headerColour;
    uint32_t footerColour;
    MillimetreRect headerRect;
    MillimetreRect footerRect;
};

#pragma pack(pop)

static_assert(sizeof(PrintSettingsBlock) == 704);
static_assert(offsetof(PrintSettingsBlock, copies) == 4);
static_assert(offsetof(PrintSettingsBlock, imageLeft) == 8);
static_assert(offsetof(PrintSettingsBlock, imageTop) == 12);
static_assert(offsetof(PrintSettingsBlock, imageWidth) == 16);
static_assert(offsetof(PrintSettingsBlock, imageHeight) == 20);
static_assert(offsetof(PrintSettingsBlock, headerAlignment) == 24);
static_assert(offsetof(PrintSettingsBlock, footerAlignment) == 28);
static_assert(offsetof(PrintSettingsBlock, headerText) == 32);
static_assert(offsetof(PrintSettingsBlock, footerText) == 288);
static_assert(offsetof(PrintSettingsBlock, headerFont) == 544);
static_assert(offsetof(PrintSettingsBlock, footerFont) == 604);
static_assert(offsetof(PrintSettingsBlock, headerColour) == 664);
static_assert(offsetof(PrintSettingsBlock, footerColour) == 668);
static_assert(offsetof(PrintSettingsBlock, headerRect) == 672);
static_assert(offsetof(PrintSettingsBlock, footerRect) == 688);

// The picture handed to Print: the beginning of the program's image record,
// a device-independent bitmap (40-byte header, 256-entry palette of
// blue-green-red-reserved, then the pointer to bottom-up rows padded to 4
// bytes; depths 1, 4, 8, 16 (5-5-5), 24, 32).
struct DibHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};
static_assert(sizeof(DibHeader) == 40);

struct DibImage {
    DibHeader header;
    uint8_t palette[256][4];
    const uint8_t* bits;
};

// The printer list both sides number the same way: the printers Qt knows
// (QPrinterInfo::availablePrinters(), in that order), then one "PDF file"
// printer that always exists. The default printer is
// QPrinterInfo::defaultPrinter(), or the PDF printer when the system has
// none. A printer's print quality is its resolution in dots per inch; the
// PDF printer prints at 600 dots per inch.
// The page size a printer prints on is its default one (A4 for the PDF
// printer) unless the dialog's Properties stored another: section
// "PrinterDefaults" of the profile, a value named by the printer holding
// "<width>x<length>" in tenths of millimetres, portrait.
inline constexpr const char* kPdfPrinterName = "PDF file";
inline constexpr int kPdfPrinterDpi = 600;

// The name of the settings profile (QSettings("Pelora", profile)) that the
// program reads and SlideShow writes.
inline constexpr const char* kProfileName = "Pelora 2.0";

}  // namespace pondel

extern "C" {
// Ordinal 1: the print dialog. Fills in `block` on Print (1); leaves it as
// it was on Cancel (2).
using PondelPrint = int (*)(QWidget* parent, pondel::PrintSettingsBlock* block,
                            const pondel::DibImage* image);
// Ordinal 2: the Rename File dialog. `name` is a zero-terminated file name
// (bytes as the file system has them) in a buffer of at least 260 bytes,
// overwritten with the new name on OK.
using PondelRenameFile = int (*)(char* name, QWidget* parent);
// Ordinal 3: the Slide Show Setting dialog; reads and writes the slide-show
// values of section "ViewFr" of the profile `profileName`.
using PondelSlideShow = int (*)(const char* profileName, QWidget* parent);
}
