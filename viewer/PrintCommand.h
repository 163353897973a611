// The viewer's Print command (Ctrl+P): the print dialog of libpondel.so
// chooses printer, copies and layout; the picture shown is then printed
// through QPrinter, to a printer of the system or to a PDF file.
#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

class QPrinter;
class QWidget;

namespace pelora {

class CImageDocument;
class Settings;

// The printers as the dialog library numbers them: the system's, then
// "PDF file", which always exists.
[[nodiscard]] QStringList PrinterList();

// The page size the dialog's Properties stored for `printer` (section
// "PrinterDefaults", "<width>x<length>" in tenths of millimetres); invalid
// when none or not readable.
[[nodiscard]] QPageSize StoredPageSize(Settings& settings, const QString& printer);

// A high-resolution printer for `name` of PrinterList(), on its stored page
// size, its coordinates counting from the paper's corner; the PDF printer
// writes `pdfPath` at 600 dots per inch. Null for a name not in the list.
[[nodiscard]] std::unique_ptr<QPrinter> MakePrinter(const QString& name, const QString& pdfPath,
                                                    Settings& settings);

// The output file offered for the PDF printer: the picture's folder and
// name with the extension ".pdf".
[[nodiscard]] QString PdfFileSuggestion(const std::string& imagePath);
// The print job's name: the picture's file name cut to 31 characters.
[[nodiscard]] QString PrintDocumentName(const std::string& imagePath);

struct PrintTarget {
    QWidget* frame;  // the dialog's parent
    QWidget* view;   // where a failing page is told
    const CImageDocument& document;
    Settings& settings;
};

// Runs the command on the picture the document shows, with the dialog
// library of `libraryFolder`.
void PrintCommand(const PrintTarget& target, const QString& libraryFolder);

}  // namespace pelora
