/*
 * Builds the viewer's user-visible texts from plain inputs: the window title, the six status
 * panes, the open dialog's filter and its conversion to QFileDialog name filters, and the path
 * given on the command line. Only StatusPaneTexts asks anything beyond its arguments, taking the
 * shown file's size from StampOf.
 */
#include "viewer/StatusText.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "browser/FolderImageList.h"
#include "viewer/ImageView.h"

namespace pelora {

// The filter holds text and pattern pairs separated by '|' and ends with "||". QtNameFilters turns
// it into Qt's form.
const char kOpenFilter[] =
    "All Support Files (*.*)|*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.cur;*.emf;*.gif;"
    "*.ico;*.mng;*.pcd;*.pcx;*.pix;*.png;*.pnm;*.pbm;*.pgm;*.ppm;*.psd;*.ras;*.sgi;*.tga;*.tga;"
    "*.tiff;*.tif;*.wmf;*.xbm;*.ani;*.rla;*.pct|BMP(*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|PEG(*."
    "jpg;*.jpeg;*.jpe;*.jif;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jif;*.jfif|Windows cursor (*.cur)|*."
    "cur|Enhancend MetaFile (*.emf)|*.emf|Compuserve GIF (*.gif)|*.gif|Windows icon (*.ico)|*."
    "ico|Multiple Network Graphic (*.mng)|*.mng|Kodak Photo CD (*.pcd)|*.pcd|ZSoft Paintbrush "
    "(*.pcx)|*.pcx|Alias Wavefront (*.pix)|*.pix|Portable Network Graphic (*.png)|*.png|Portable "
    "aNyMap (*.pnm;*.pbm;*.pgm;*.ppm)|*.pnm;*.pbm;*.pgm;*.ppm|Adobe Phoroshop (*.psd)|*.psd|Sun "
    "raster (*.ras)|*.ras|iris rgb (*.sgi)|*.sgi|Targa (*.tga)|*.tga|Tagged Image File Format "
    "(*.tiff;*.tif)|*.tiff;*.tif|Windows MetaFile (*.wmf)|*.wmf|Windows bitmap (*.xbm)|*.xbm|Ani "
    "(*.ani)|*.ani|Rla (*.rla)|*.rla|PCT (*.pct)|*.pct||";

QString FileSizeText(qint64 bytes) {
    QString digits = QString::number(bytes);
    int length = int(digits.size());
    // The comma for the last three digits is inserted first, so the second index still counts from
    // the unchanged front. For 1234567, inserting at 4 gives "1234,567", then inserting at 1 gives
    // "1,234,567".
    if (length > 3) digits.insert(length - 3, ',');
    if (length > 6) digits.insert(length - 6, ',');
    return digits + " Bytes";
}

QString ViewerTitle(const QString& path) {
    // An empty path gives the bare title with no " - ".
    return path.isEmpty() ? QString("Pelora Viewer 2.0") : "Pelora Viewer 2.0 - " + path;
}

std::array<QString, 6> StatusPaneTexts(const FolderImageList& list, const ShownPicture& shown,
                                       int percent) {
    std::array<QString, 6> panes;
    panes[0] = QString::asprintf("%d/%d image files", list.position(), list.count());
    panes[1] = shown.path;
    FileStamp stamp = StampOf(shown.file);
    // The size pane stays empty without a file or when the stamp's size is negative.
    if (!shown.file.empty() && stamp.size >= 0) panes[2] = FileSizeText(stamp.size);
    // Size, zoom and decode time belong to a picture on screen only.
    if (shown.loaded) {
        panes[3] = QString::asprintf("%dx%dx%d bits", shown.sourceWidth, shown.sourceHeight,
                                     shown.bitCount);
        // The '%' is passed through %c; the result reads like "150%".
        panes[4] = QString::asprintf("%d%c", percent, '%');
        // For example, 0.25 seconds gives "loaded:0.250s".
        panes[5] = QString::asprintf("loaded:%2.3fs", double(shown.loadSeconds));
    }
    return panes;
}

QStringList QtNameFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList filters;
    // Each text is followed by its patterns, and the empty text of the closing "||" ends the loop.
    // For example, "BMP(*.bmp;*.dib)|*.bmp;*.dib|" gives "BMP(*.bmp;*.dib) (*.bmp *.dib)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        filters << parts[i] + " (" + patterns + ")";
    }
    return filters;
}

std::string CommandLinePath(const std::vector<std::string>& arguments) {
    std::string text;
    // The program's name is skipped. An unquoted path that the shell split at spaces is joined
    // back with single spaces.
    for (size_t i = 1; i < arguments.size(); ++i)
        text += (i > 1 ? " " : "") + arguments[i];
    const size_t first = text.find_first_not_of(" \t");
    // Arguments that are all blanks give an empty path.
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Exactly one surrounding pair of quotes is removed. A bare `""` becomes empty and is caught
    // by the next check.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    if (text.empty()) return {};
    std::error_code error;
    // The error_code overload reports failure instead of throwing.
    std::filesystem::path path = std::filesystem::absolute(text, error).lexically_normal();
    std::string normal = path.string();
    // "dir/" stays a folder, without its trailing separator.
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

}  // namespace pelora
