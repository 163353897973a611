// Pelora's desktop entry (pelora.desktop) and the image types it opens.
#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace mavrel {

struct ImageType {
    const char* mime;
    const char* name;
};

// The types Pelora reads that have a registered MIME type.
[[nodiscard]] std::span<const ImageType> ImageTypes();

// One argument of an Exec key: quoted, with the characters that need it
// escaped inside the quotes, then escaped again as a string value ('\\',
// newline, tab, carriage return) and with '%' doubled.
[[nodiscard]] QString QuoteExecArgument(const QString& argument);

// The text of pelora.desktop for the program `program`, opening `types`.
[[nodiscard]] QString DesktopEntryText(const QString& program, const QStringList& types);

}  // namespace mavrel
