/*
 * Lists the system printers in Qt's order with the PDF printer appended last, and works out each
 * printer's paper and resolution. A printer's own default page size maps to a table code, or else
 * to its own portrait size. Any size stored in the profile's defaults section then replaces it.
 * editDefaults opens the page setup dialog on the current paper and, on OK, stores the chosen
 * size, which later settings calls return.
 */
#include "dialogs/PrinterList.h"

#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace pondel {

namespace {

constexpr const char* kDefaultsSection = "PrinterDefaults";

// The spelling under which `section` already exists in `store`, else `section`.
QString StoredSection(QSettings& store, const QString& section) {
    // Groups are matched ignoring case, so an existing section in another spelling is reused
    // rather than duplicated.
    for (const QString& existing : store.childGroups()) {
        if (existing.compare(section, Qt::CaseInsensitive) == 0) return existing;
    }
    return section;
}

// The table's code for a page size Qt names, or 0.
int CodeOfPageSize(QPageSize::PageSizeId id) {
    // Only sizes with a table row map to a code, and Tabloid maps to 17 (11X17). Any other size
    // returns 0 and is passed on as a declared size.
    switch (id) {
        case QPageSize::Letter:
            return 1;
        case QPageSize::Legal:
            return 5;
        case QPageSize::A3:
            return 8;
        case QPageSize::A4:
            return 9;
        case QPageSize::A5:
            return 11;
        case QPageSize::B4:
            return 12;
        case QPageSize::JisB5:
            return 13;
        case QPageSize::Tabloid:
            return 17;
        default:
            return 0;
    }
}

// A page size as tenths of millimetres, portrait.
void PortraitTenths(const QPageSize& size, int& widthTenths, int& lengthTenths) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Orientation is dropped: the shorter side becomes the width. Millimetres are rounded to
    // tenths, so 215.9 x 279.4 gives 2159 x 2794.
    const double shorter = std::min(mm.width(), mm.height());
    const double longer = std::max(mm.width(), mm.height());
    widthTenths = int(std::lround(shorter * 10));
    lengthTenths = int(std::lround(longer * 10));
}

QPrinterInfo SystemPrinter(const QString& name) {
    return QPrinterInfo::printerInfo(name);
}

}  // namespace

bool ReadStoredPaper(const QString& printer, int& widthTenths, int& lengthTenths) {
    // A missing entry reads as empty text, which ParseStoredPaper refuses.
    QSettings store("Pelora", kProfileName);
    store.beginGroup(StoredSection(store, kDefaultsSection));
    const QString text = store.value(printer).toString();
    return ParseStoredPaper(text.toStdString(), widthTenths, lengthTenths);
}

void WriteStoredPaper(const QString& printer, int widthTenths, int lengthTenths) {
    QSettings store("Pelora", kProfileName);
    store.beginGroup(StoredSection(store, kDefaultsSection));
    // The size is stored as "<width>x<length>" in tenths, the form ParseStoredPaper accepts. sync
    // writes it out at once.
    store.setValue(printer, QString("%1x%2").arg(widthTenths).arg(lengthTenths));
    store.endGroup();
    store.sync();
}

PrinterList::PrinterList() {
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        // defaultIndex_ records where the system default lands in Qt's order.
        if (info.printerName() == systemDefault) defaultIndex_ = int(names_.size());
        names_ << info.printerName();
    }
    names_ << QString::fromUtf8(kPdfPrinterName);
    // The PDF printer is last, which is what isPdf tests. With no system default, or one missing
    // from the list, the PDF printer becomes the default.
    if (systemDefault.isEmpty() || !names_.contains(systemDefault))
        defaultIndex_ = int(names_.size()) - 1;
}

PrinterSettings PrinterList::settings(int index) const {
    PrinterSettings result;
    // An out-of-range index yields code 0, no declared size and quality 0.
    if (index < 0 || index >= names_.size()) return result;
    const QString& name = names_[index];
    if (isPdf(index)) {
        // The PDF printer starts on A4 (code 9) at the fixed PDF resolution.
        result.paper.code = 9;
        result.quality = kPdfPrinterDpi;
    } else {
        const QPrinterInfo info = SystemPrinter(name);
        const QPageSize size = info.defaultPageSize();
        result.paper.code = CodeOfPageSize(size.id());
        // An invalid page size leaves code 0 with no declared size, so ResolvePaper falls back to
        // the user-defined A4 size.
        if (result.paper.code == 0 && size.isValid()) {
            // A size outside the table declares its own width and length.
            result.paper.declaresSize = true;
            PortraitTenths(size, result.paper.widthTenths, result.paper.lengthTenths);
        }
        QPrinter printer(info, QPrinter::HighResolution);
        result.quality = printer.resolution();
    }
    int width = 0, length = 0;
    // A stored size wins over the printer's own. Its code is re-derived from the size, giving 0
    // when no table row matches, and the size is always declared.
    if (ReadStoredPaper(name, width, length)) {
        result.paper.code = PaperCodeForSize(width, length);
        result.paper.declaresSize = true;
        result.paper.widthTenths = width;
        result.paper.lengthTenths = length;
    }
    return result;
}

bool PrinterList::editDefaults(int index, const PrinterSettings& current, QWidget* parent) {
    if (index < 0 || index >= names_.size()) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (isPdf(index)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QPrinterInfo info = SystemPrinter(names_[index]);
        if (info.isNull()) return false;  // the printer cannot be opened
        printer.setPrinterName(info.printerName());
    }
    const Paper paper = ResolvePaper(current.paper);
    // The dialog opens on the current paper. FuzzyMatch lets a size close to a named one open as
    // that named size.
    printer.setPageSize(QPageSize(QSizeF(paper.widthTenths / 10.0, paper.lengthTenths / 10.0),
                                  QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    int width = 0, length = 0;
    // The accepted size is read back portrait, in tenths, and a non-positive side is not stored.
    PortraitTenths(printer.pageLayout().pageSize(), width, length);
    if (width <= 0 || length <= 0) return false;
    WriteStoredPaper(names_[index], width, length);
    return true;
}

}  // namespace pondel
