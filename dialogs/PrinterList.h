// The printers the print dialog offers, numbered as the program numbers
// them: the system's printers in Qt's order, then the "PDF file" printer.
// A printer's settings are what it prints with: its paper (its own default,
// unless Properties stored another under "PrinterDefaults") and quality.
#pragma once

#include <QString>
#include <QStringList>

#include "dialogs/PrintRules.h"

class QPrinter;

namespace pondel {

struct PrinterSettings {
    PaperChoice paper;
    int quality = 0;  // dots per inch
};

class PrinterList {
  public:
    PrinterList();

    [[nodiscard]] const QStringList& names() const { return names_; }
    [[nodiscard]] int defaultIndex() const { return defaultIndex_; }
    [[nodiscard]] bool isPdf(int index) const { return index == names_.size() - 1; }

    // The settings printer `index` prints with now.
    [[nodiscard]] PrinterSettings settings(int index) const;
    // Lets the user choose the paper of printer `index` in the page setup
    // dialog; on OK stores it as the printer's default. True if stored.
    bool editDefaults(int index, const PrinterSettings& current, QWidget* parent);

  private:
    QStringList names_;
    int defaultIndex_ = 0;
};

// The profile's stored paper of `printer` ("<width>x<length>" in tenths).
[[nodiscard]] bool ReadStoredPaper(const QString& printer, int& widthTenths, int& lengthTenths);
void WriteStoredPaper(const QString& printer, int widthTenths, int lengthTenths);

}  // namespace pondel
