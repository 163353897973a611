/*
 * Carries out the Print command: copies the shown record, lets the outside dialog library choose
 * printer, copies and layout, then builds a QPrinter for the chosen entry and hands the decoded
 * picture to PrintPages. PrinterList fixes the numbering that the dialog's printer index refers
 * to. StoredPageSize reads a page size from the settings, and MakePrinter lays it over its own
 * default. The settings are synced between the dialog and MakePrinter so that a size stored while
 * the dialog ran is seen.
 */
#include "viewer/PrintCommand.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstddef>
#include <cstring>

#include "image/ImageRecord.h"
#include "platform/OutsideLibrary.h"
#include "platform/Settings.h"
#include "viewer/DecodeJob.h"
#include "viewer/ImageDocument.h"
#include "viewer/PrintPages.h"

namespace pelora {

// The dialog library reads the record as a device-independent bitmap.
static_assert(sizeof(BITMAPINFOHEADER) == sizeof(pondel::DibHeader));
// CallPrintDialog passes the record through reinterpret_cast, so every field must sit at the same
// offset; a layout change then stops the build instead of letting the dialog read the wrong bytes.
static_assert(offsetof(ImageRecord, header) == offsetof(pondel::DibImage, header));
static_assert(offsetof(ImageRecord, palette) == offsetof(pondel::DibImage, palette));
static_assert(sizeof(ImageRecord::palette) == sizeof(pondel::DibImage::palette));
static_assert(offsetof(ImageRecord, bits) == offsetof(pondel::DibImage, bits));

// The dialog answers with an index into this list, so the order matters: the system printers in
// QPrinterInfo's order, then the PDF entry last.
QStringList PrinterList() {
    QStringList names;
    for (const QPrinterInfo& printer : QPrinterInfo::availablePrinters())
        names << printer.printerName();
    names << QString::fromUtf8(pondel::kPdfPrinterName);
    return names;
}

// Example: "2100x2970" gives 210 x 297 mm. Too many or too few parts ("210x297x1"), a part that is
// not an integer, zero, a negative value or more than 100000 tenths gives an invalid size, which
// MakePrinter ignores.
QPageSize StoredPageSize(Settings& settings, const QString& printer) {
    constexpr int kLargestTenths = 100000;  // ten metres
    const QStringList parts = settings.readString("PrinterDefaults", printer).split('x');
    if (parts.size() != 2) return {};
    bool widthRead = false, lengthRead = false;
    const int width = parts[0].trimmed().toInt(&widthRead);
    const int length = parts[1].trimmed().toInt(&lengthRead);
    if (!widthRead || !lengthRead || width <= 0 || length <= 0 || width > kLargestTenths ||
        length > kLargestTenths)
        return {};
    return QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter);
}

std::unique_ptr<QPrinter> MakePrinter(const QString& name, const QString& pdfPath,
                                      Settings& settings) {
    std::unique_ptr<QPrinter> printer;
    // The PDF printer gets a fixed resolution and A4 as its starting size.
    if (name == QString::fromUtf8(pondel::kPdfPrinterName)) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        printer->setResolution(pondel::kPdfPrinterDpi);
        printer->setPageSize(QPageSize(QPageSize::A4));
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // A name that no longer names a printer gives null, and PrintCommand then ends without a
        // message.
        if (info.isNull()) return nullptr;
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    // The stored size overrides the default for both kinds of printer.
    if (QPageSize stored = StoredPageSize(settings, name); stored.isValid())
        printer->setPageSize(stored);
    printer->setPageOrientation(QPageLayout::Portrait);
    // With a full page, coordinates count from the paper's corner, which is what the dialog's
    // millimetre layout assumes once PrintPages converts it.
    printer->setFullPage(true);
    return printer;
}

QString PdfFileSuggestion(const std::string& imagePath) {
    const QFileInfo image(QString::fromStdString(imagePath));
    // completeBaseName drops only the last suffix: "/pics/a.b.jpg" becomes "/pics/a.b.pdf".
    return image.dir().filePath(image.completeBaseName() + ".pdf");
}

QString PrintDocumentName(const std::string& imagePath) {
    return QFileInfo(QString::fromStdString(imagePath)).fileName().left(31);
}

namespace {

// The print dialog of the library in `folder`: 1 Print, 2 Cancel, 0 when
// the library or its entry is missing.
int CallPrintDialog(const QString& folder, QWidget* parent, pondel::PrintSettingsBlock& block,
                    const ImageRecord& image) {
    OutsideLibrary library("pondel", folder);
    auto print = library.entry<PondelPrint>("Print");
    if (print == nullptr) return 0;
    // The dialog fills `block` in place, and its end code is passed on unchanged.
    return print(parent, &block, reinterpret_cast<const pondel::DibImage*>(&image));
}

void PresetFont(pondel::LogicalFont& font) {
    // Both fonts start as Arial, height -20, before the dialog opens. Because the block was
    // zeroed, copying at most size-1 bytes leaves a terminating zero at the end.
    font.height = -20;
    std::strncpy(font.faceName, "Arial", sizeof font.faceName - 1);
}

}  // namespace

void PrintCommand(const PrintTarget& target, const QString& libraryFolder) {
    // With no record shown, nothing happens.
    if (target.document.record() == nullptr) return;
    // The dialogs run the event loop, and a slide show may move on meanwhile:
    // the command works on a copy of its own.
    const std::unique_ptr<RecordSnapshot, void (*)(RecordSnapshot*)> copy(
        SnapshotCopy(*target.document.record(), target.document.record()->header.biBitCount),
        FreeSnapshot);
    // If the copy cannot be made, the command ends quietly.
    if (copy == nullptr) return;
    const ImageRecord* image = &copy->image;
    const std::string path = target.document.path();
    if (PrinterList().isEmpty()) {
        QMessageBox::information(target.frame, "Pelora", "No find printer that have installed!");
        return;
    }
    pondel::PrintSettingsBlock block{};
    PresetFont(block.headerFont);
    PresetFont(block.footerFont);
    // Cancel, and 0 for a missing library, both end the command without a message.
    if (CallPrintDialog(libraryFolder, target.frame, block, *image) != pondel::kEndOk) return;

    const QStringList printers = PrinterList();
    // The chosen index is checked against the list as read now, so a value outside it ends the
    // command.
    if (block.printer < 0 || block.printer >= printers.size()) return;
    const QString name = printers[block.printer];
    QString pdfPath;
    if (name == QString::fromUtf8(pondel::kPdfPrinterName)) {
        pdfPath = QFileDialog::getSaveFileName(target.frame, "Print to File",
                                               PdfFileSuggestion(path), "PDF files (*.pdf)");
        // Cancelling the file dialog ends the command.
        if (pdfPath.isEmpty()) return;
    }
    target.settings.sync();  // the dialog's Properties may have stored a page size
    std::unique_ptr<QPrinter> printer = MakePrinter(name, pdfPath, target.settings);
    if (printer == nullptr) return;
    printer->setDocName(PrintDocumentName(path));

    // The picture is decoded from the copy, never from the live document.
    const QImage picture = DisplayBitmap(*image, image->header.biWidth, image->header.biHeight);
    if (picture.isNull()) return;
    const int resolution = UsableResolution(printer->resolution(), printer->logicalDpiY());
    switch (PrintPages(*printer, resolution, block, picture)) {
        case PrintOutcome::StartFailed:
            QMessageBox::warning(target.frame, "Pelora", "Could not start print job.");
            break;
        case PrintOutcome::PageFailed:
            // A start failure is told on the frame, while a failing page is told on the view.
            QMessageBox::warning(target.view, "Print Alarm", "Print Operat Error!");
            break;
        case PrintOutcome::Printed:
        // NoCopies prints nothing and shows no message.
        case PrintOutcome::NoCopies:
            break;
    }
}

}  // namespace pelora
