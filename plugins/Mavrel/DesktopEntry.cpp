/*
 * Holds the fixed table of image types with their MIME types, and builds the text of a desktop
 * entry. Its Exec line runs the given program on one file, and its MimeType line lists the chosen
 * types.
 */
#include "DesktopEntry.h"

#include <array>

namespace mavrel {
namespace {

// Each entry is {mime, name}, in the order ImageType declares its fields; the array size must
// equal the number of entries, or the spare slots hold null pointers.
constexpr std::array<ImageType, 21> kImageTypes{{
    {"image/jpeg", "JPEG image"},
    {"image/png", "PNG image"},
    {"image/gif", "GIF image"},
    {"image/bmp", "Windows bitmap"},
    {"image/tiff", "TIFF image"},
    {"image/x-tga", "TGA image"},
    {"image/vnd.zbrush.pcx", "PCX image"},
    {"image/vnd.microsoft.icon", "Windows icon"},
    {"image/x-win-bitmap", "Windows cursor"},
    {"application/x-navi-animation", "Windows animated cursor"},
    {"image/vnd.adobe.photoshop", "Photoshop image"},
    {"image/x-sun-raster", "Sun raster image"},
    {"image/x-sgi", "SGI image"},
    {"image/x-photo-cd", "Kodak Photo CD image"},
    {"image/x-xbitmap", "X bitmap"},
    {"image/x-portable-anymap", "PNM image"},
    {"image/x-portable-bitmap", "PBM image"},
    {"image/x-portable-graymap", "PGM image"},
    {"image/x-portable-pixmap", "PPM image"},
    {"image/wmf", "Windows metafile"},
    {"image/emf", "Enhanced metafile"},
}};

}  // namespace

std::span<const ImageType> ImageTypes() {
    return kImageTypes;
}

QString QuoteExecArgument(const QString& argument) {
    QString quoted = "\"";
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The second pass also doubles the backslashes the first pass added: the argument a$b becomes
    // "a\$b" after quoting and "a\\$b" in the returned text, and a % becomes %%.
    QString value;
    for (const QChar c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\n') {
            value += "\\n";
        } else if (c == '\t') {
            value += "\\t";
        } else if (c == '\r') {
            value += "\\r";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value;
}

QString DesktopEntryText(const QString& program, const QStringList& types) {
    QString text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Pelora\n"
        "GenericName=Image Viewer\n"
        "Comment=Browse and view images\n"
        "Icon=pelora\n"
        "Terminal=false\n"
        "Categories=Graphics;Viewer;\n";
    text += "Exec=" + QuoteExecArgument(program) + " %f\n";
    // An empty list leaves out the MimeType key; otherwise every type ends with ';', giving
    // image/png;image/gif; for two types.
    if (!types.isEmpty()) text += "MimeType=" + types.join(';') + ";\n";
    return text;
}

}  // namespace mavrel
