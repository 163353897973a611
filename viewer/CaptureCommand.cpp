/*
 * Grabs a picture through the capture library, turns it into an uncompressed bottom-up bitmap
 * record and saves it under the next counter number, in the folder and format read from the
 * "Capture" settings. RunCapture drives the whole path. CallCapture loads the library and calls
 * the entry chosen by mode. StoreCapture builds the record with RecordFromCapture, names the file
 * with CaptureFileName and writes it with SaveCapture. The format table is the one list behind
 * positions, codes and extensions, so the options dialog's list and the saved file agree; unless
 * the caller passes its own counter, captures share one counter for the run.
 */
#include "viewer/CaptureCommand.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "image/DisplayConversion.h"
#include "image/ResultCode.h"
#include "platform/FilePath.h"
#include "platform/OutsideLibrary.h"
#include "platform/Settings.h"
#include "viewer/PeloraApp.h"
#include "viewer/SaveAs.h"

namespace pelora {

namespace {

// Format codes that SaveCapture treats specially; each of them also appears in the CaptureFormats
// table.
constexpr uint16_t kJpeg = 3, kTiff = 6, kPcx = 8, kSgi = 16, kPix = 26;

// Lets SaveCapture replace a code not in the table with JPEG, which matches CaptureExtension's
// ".jpg" fallback, so the file name and its contents agree.
bool InTable(int formatCode) {
    for (const CaptureFormat& format : CaptureFormats()) {
        if (format.formatCode == formatCode) return true;
    }
    return false;
}

// The library's entries and its status word (0 taken, 1 cancelled, 2 the
// screen cannot be read).
using OneArgumentEntry = QImage* (*)(QWidget*);
using AreaEntry = QImage* (*)(QWidget*, int, int);
using StatusEntry = int (*)();

// Maps a mode to the library symbol looked up by name; the empty string after the switch only
// covers an out-of-range enum value.
const char* EntryName(CaptureMode mode) {
    switch (mode) {
        case CaptureMode::Screen:
            return "CapScreen";
        case CaptureMode::Select:
            return "CapSelect";
        case CaptureMode::Object:
            return "CapObject";
        case CaptureMode::DefiniteArea:
            return "CapDefiniteArea";
    }
    return "";
}

}  // namespace

// Built once on first call. The order is the list order of the options dialog, so position 0 is
// JPEG, which is also the fallback of the lookups below.
const std::vector<CaptureFormat>& CaptureFormats() {
    static const std::vector<CaptureFormat> formats = {
        {"jpg format", 3, ".jpg"},  {"bmp format", 1, ".bmp"},  {"pcx format", 8, ".pcx"},
        {"pix format", 26, ".pix"}, {"png format", 4, ".png"},  {"ras format", 15, ".ras"},
        {"rla format", 20, ".rla"}, {"rle format", 21, ".rle"}, {"sgi format", 16, ".sgi"},
        {"tga format", 7, ".tga"},  {"tiff format", 6, ".tif"},
    };
    return formats;
}

// Linear search. An unknown code gives 0, the JPEG entry, so the dialog then shows JPEG; for
// example, code 6 gives position 10.
int CaptureFormatPosition(int formatCode) {
    const auto& formats = CaptureFormats();
    for (size_t position = 0; position < formats.size(); ++position) {
        if (formats[position].formatCode == formatCode) return int(position);
    }
    return 0;
}

int CaptureFormatCode(int position) {
    const auto& formats = CaptureFormats();
    // Position 0 is the JPEG entry, so grouping it with the out-of-range positions changes
    // nothing; -1 from an empty combo box also gives JPEG.
    if (position <= 0 || position >= int(formats.size())) return kJpeg;
    return formats[size_t(position)].formatCode;
}

const char* CaptureExtension(int formatCode) {
    for (const CaptureFormat& format : CaptureFormats()) {
        if (format.formatCode == formatCode) return format.extension;
    }
    return ".jpg";
}

QString DefaultCaptureFolder() {
    return DisplayPath(CPeloraApp::DataFolder()) + "/Capture/";
}

CaptureCounter& ProcessCaptureCounter() {
    static CaptureCounter counter;
    return counter;
}

// No separator is added, so `location` must already end in one, as the options dialog ensures.
// Example: "/d/Capture/", 5 and code 6 give "/d/Capture/capture5.tif".
std::string CaptureFileName(const std::string& location, int number, int formatCode) {
    return location + "capture" + std::to_string(number) + CaptureExtension(formatCode);
}

bool RecordFromCapture(const QImage& picture, OwnedRecord& out) {
    out.reset();
    if (picture.isNull()) return false;
    QImage source;
    int depth = 32;
    // Picks the record depth from the QImage format. 1-bit pictures stay 1-bit in
    // most-significant-bit-first order, 8-bit indexed stays 8-bit, 24-bit RGB is put in
    // blue-green-red order, and every other format becomes 32-bit RGB32.
    switch (picture.format()) {
        case QImage::Format_Mono:
            source = picture;
            depth = 1;
            break;
        case QImage::Format_MonoLSB:
            source = picture.convertToFormat(QImage::Format_Mono);
            depth = 1;
            break;
        case QImage::Format_Indexed8:
            source = picture;
            depth = 8;
            break;
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
            // A DIB's 24-bit pixels are blue, green, red.
            source = picture.convertToFormat(QImage::Format_BGR888);
            depth = 24;
            break;
        default:
            source = picture.convertToFormat(QImage::Format_RGB32);
            break;
    }
    // A failed conversion yields a null image, which is reported the same way as a memory failure.
    if (source.isNull()) return false;
    const int width = source.width();
    const int height = source.height();
    ImageRecord& image = *out;
    image.bits = AllocatePixels(width, height, depth);
    if (image.bits == nullptr) return false;
    const int32_t stride = RowStride(width, depth);
    BITMAPINFOHEADER& header = image.header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = uint16_t(depth);
    header.biCompression = 0;
    header.biSizeImage = uint32_t(stride) * uint32_t(height);
    // Only indexed depths carry colours. The copy stops at 1 << depth entries, 2 for 1-bit and 256
    // for 8-bit, and each entry is stored as blue, green, red, 0.
    if (depth <= 8) {
        const QList<QRgb> colours = source.colorTable();
        const int count = std::min<int>(int(colours.size()), 1 << depth);
        for (int i = 0; i < count; ++i) {
            image.palette[i] = {uint8_t(qBlue(colours[i])), uint8_t(qGreen(colours[i])),
                                uint8_t(qRed(colours[i])), 0};
        }
        header.biClrUsed = uint32_t(count);
    }
    // Rows bottom-up, as in a device-independent bitmap.
    const size_t rowBytes = std::min<size_t>(size_t(stride), size_t(source.bytesPerLine()));
    for (int y = 0; y < height; ++y)
        std::memcpy(image.bits + size_t(height - 1 - y) * size_t(stride), source.constScanLine(y),
                    rowBytes);
    // The remaining fields describe an uncompressed single-image raster that the save path can
    // take as it is.
    SetMasksByDepth(image, depth, false);
    image.kind = Raster;
    image.formatCode = 1;
    image.compression = kCompressionNone;
    image.bottomUp = 1;
    image.imageCount = 1;
    image.sourceWidth = width;
    image.sourceHeight = height;
    image.state = Complete;
    return true;
}

int SaveCapture(ImageRecord& image, const std::string& path, int formatCode) {
    // Unknown codes are saved as JPEG.
    const uint16_t code = InTable(formatCode) ? uint16_t(formatCode) : kJpeg;
    // Width and height are read before any conversion and passed to ConvertRecord, so converting
    // changes only the depth.
    const int depth = image.header.biBitCount;
    const int width = image.header.biWidth;
    const int height = image.header.biHeight;
    bool to24 = false;
    // Example: a 32-bit capture saved as JPEG or TIFF becomes 24-bit. An 8-bit one stays 8-bit for
    // TIFF or PCX but becomes 24-bit for JPEG or PIX. SGI only gets fixed 8-bit-per-channel masks,
    // and all other formats are saved at their captured depth.
    if (code == kJpeg || code == kPix) {
        to24 = depth != 24;
    } else if (code == kTiff || code == kPcx) {
        to24 = depth != 1 && depth != 4 && depth != 8 && depth != 24;
    } else if (code == kSgi) {
        image.redMask = 0xFF0000;
        image.greenMask = 0x00FF00;
        image.blueMask = 0x0000FF;
    }
    // A failed conversion is reported as kNoMemory before anything is written.
    if (to24 && !ConvertRecord(image, 24, width, height)) return kNoMemory;
    const int32_t options[4] = {code == kJpeg ? 85 : code == kTiff ? 1 : 0, 0, 0, 0};
    // A capture folder that is not there yet is made.
    const QString folder = QFileInfo(DisplayPath(path)).absolutePath();
    // The result of mkpath is not checked; a folder that cannot be made shows up in the save's
    // result code.
    QDir().mkpath(folder);
    return SavePictureAs(image, path, code, options, width, height);
}

CaptureOutcome StoreCapture(const QImage& picture, const Settings& settings,
                            CaptureCounter& counter) {
    // The result stays -1 until a save is tried.
    CaptureOutcome outcome;
    OwnedRecord record;
    if (!RecordFromCapture(picture, record)) {
        outcome.result = kNoMemory;
        return outcome;
    }
    QString location = settings.readString("Capture", "location");
    if (location.isEmpty()) location = DefaultCaptureFolder();
    const int formatCode = settings.readInt("Capture", "imgFmt", kJpeg);
    // The counter advances only once a record exists, and before saving, so a failed save still
    // uses up its number; the first capture of a run is number 1.
    outcome.path = CaptureFileName(PathBytes(location), counter.next(), formatCode);
    outcome.result = SaveCapture(*record, outcome.path, formatCode);
    return outcome;
}

CaptureCall CallCapture(const QString& folder, CaptureMode mode, QWidget* window,
                        const std::function<bool(int& width, int& height)>& askSize) {
    // The status starts as Missing, so every early return for an absent library or entry reports
    // Missing.
    CaptureCall call;
    OutsideLibrary library("Capture", folder);
    QImage* picture = nullptr;
    if (mode == CaptureMode::DefiniteArea) {
        auto entry = library.entry<AreaEntry>(EntryName(mode));
        if (entry == nullptr) return call;
        // 32 by 32 is only the starting proposal, and askSize may overwrite both values. A refusal
        // ends with Cancelled without calling the library.
        int width = 32, height = 32;
        if (!askSize(width, height)) {
            call.status = CaptureStatus::Cancelled;
            return call;
        }
        picture = entry(window, width, height);
    } else {
        auto entry = library.entry<OneArgumentEntry>(EntryName(mode));
        if (entry == nullptr) return call;
        picture = entry(window);
    }
    // From here on the call owns the returned picture; a null or empty one is dropped before the
    // status word is read.
    call.picture.reset(picture);
    if (picture != nullptr && !picture->isNull()) {
        call.status = CaptureStatus::Taken;
        return call;
    }
    call.picture.reset();
    // The status word is asked for only after a failed capture. Without that entry, or for any
    // value other than 2, the failure counts as a cancel.
    auto status = library.entry<StatusEntry>("CapStatus");
    call.status =
        status != nullptr && status() == 2 ? CaptureStatus::Unavailable : CaptureStatus::Cancelled;
    return call;
}

CaptureOutcome RunCapture(const CaptureTarget& target, CaptureMode mode,
                          const QString& pluginFolder) {
    CaptureOutcome outcome;
    CaptureCall call = CallCapture(pluginFolder, mode, target.window, [&](int& width, int& height) {
        return target.askSize(target.window, width, height);
    });
    // Missing and Cancelled both end silently with result -1; only an unreadable screen is
    // reported to the user.
    if (call.status == CaptureStatus::Unavailable) {
        target.notify(target.window, kCaptureUnavailableText);
        return outcome;
    }
    if (call.status != CaptureStatus::Taken) return outcome;
    // A null counter falls back to the one counter of the run.
    outcome = StoreCapture(*call.picture, target.settings,
                           target.counter != nullptr ? *target.counter : ProcessCaptureCounter());
    // The captured QImage is released before the viewer opens the saved file.
    call.picture.reset();
    if (outcome.result != kOk) {
        // The message is built from the path and the save's result code.
        target.notify(target.window, SaveFailureText(outcome.path, outcome.result));
        return outcome;
    }
    target.show(outcome.path);
    return outcome;
}

}  // namespace pelora
