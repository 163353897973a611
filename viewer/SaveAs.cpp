/*
 * Runs the viewer's Save As command. A static table maps each menu command to a format, and the
 * format's depth and mask settings may convert the document's shown picture in place before any
 * dialog opens. RunSaveAs then proposes a folder and name from the document's path, asks for a
 * path through the askPath hook, and passes the picture at the display size to SavePictureAs.
 * SavePictureAs either lends the shown record to a CImgFile or gives it a converted copy it owns.
 * Failures reach the user only through the notify hook, worded by SaveFailureText.
 */
#include "viewer/SaveAs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "image/DisplayConversion.h"
#include "image/ImgFile.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"
#include "platform/FilePath.h"
#include "viewer/ImageDocument.h"
#include "viewer/ViewerCommands.h"

namespace pelora {

const std::vector<SaveFormat>& SaveFormats() {
    // A function-local static is built once, on the first call. Its entries live for the whole
    // run, so SaveFormatOf can hand out pointers into it.
    static const std::vector<SaveFormat> formats = {
        {ID_SAVE_AS_JPG, "JPG FORMAT", "jpg", 3, 24, false, 75},
        {ID_SAVE_AS_PNG, "PNG FORMAT", "png", 4, 0, false, 0},
        {ID_SAVE_AS_RAS, "RAS FORMAT", "ras", 15, 0, false, 0},
        {ID_SAVE_AS_RLA, "RLA FORMAT", "rla", 20, 0, false, 0},
        {ID_SAVE_AS_RLE, "RLE FORMAT", "rle", 21, 0, false, 0},
        {ID_SAVE_AS_SGI, "SGI FORMAT", "sgi", 16, 24, true, 0},
        {ID_SAVE_AS_TGA, "TGA FORMAT", "tga", 7, 0, false, 0},
        {ID_SAVE_AS_TIFF, "TIFF FORMAT", "tiff", 6, 0, false, 1},
        {ID_SAVE_AS_XBM, "XBM FORMAT", "xbm", 24, 1, false, 0},
        {ID_SAVE_AS_PIX, "PIX FORMAT", "pix", 26, 24, false, 0},
        {ID_SAVE_AS_PCX, "PCX FORMAT", "pcx", 8, 0, false, 0},
        {ID_SAVE_AS_BMP, "BMP FORMAT", "bmp", 1, 0, false, 0},
    };
    return formats;
}

const SaveFormat* SaveFormatOf(int commandId) {
    for (const SaveFormat& format : SaveFormats()) {
        // This is a linear search in which the first match wins. Any id not in the table gives
        // null.
        if (format.commandId == commandId) return &format;
    }
    return nullptr;
}

std::string DefaultSaveName(const std::string& path, const char* extension) {
    // When there is no '/', npos + 1 wraps to 0 and the whole path is kept. For example,
    // "/pics/a.b.png" gives "a.b.png".
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The first dot is used, not the last. A leading-dot name such as ".x" is cut to "." and
    // becomes ".jpg".
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        name += '.';
    } else {
        name.resize(dot + 1);
    }
    return name + extension;
}

QString SaveFilter(const char* extension) {
    return QString("All Files (*.%1)|*.%1||").arg(QString::fromLatin1(extension));
}

bool NeedsConversion(const SaveFormat& format, int bitCount) {
    // A depth of 0 never converts. JPG (24) converts an 8-bit picture but leaves a 24-bit one
    // alone.
    return format.depth != 0 && bitCount != format.depth;
}

// The masks are set even when no conversion ran, as for SGI on a 24-bit picture. They are not
// touched when ConvertRecord fails.
bool ConvertForFormat(ImageRecord& image, const SaveFormat& format, int width, int height) {
    if (NeedsConversion(format, image.header.biBitCount) &&
        !ConvertRecord(image, format.depth, width, height))
        return false;
    if (format.standardMasks) {
        image.redMask = 0xFF0000;
        image.greenMask = 0x00FF00;
        image.blueMask = 0x0000FF;
    }
    return true;
}

// For example, a 4-bit picture is written to TGA at 8 bits, and a 32-bit picture to TIFF at 24. A
// 1-bit picture keeps 1 bit in every format.
int WritableDepth(uint16_t formatCode, int depth) {
    switch (formatCode) {
        case 7:  // TGA: 8, 16, 24 and 32 bits
            return depth < 8 ? 8 : depth;
        case 6:  // TIFF and PCX: 1, 4, 8 and 24 bits
        case 8:
            return depth > 8 ? 24 : depth;
        default:
            return depth;
    }
}

int SavePictureAs(const ImageRecord& image, const std::string& path, uint16_t formatCode,
                  const int32_t options[4], int width, int height) {
    // An incomplete picture, or one without pixels, is refused before any file object exists.
    if (image.state != Complete || image.bits == nullptr) return kRefused;
    CImgFile file;
    OwnedRecord converted;
    const int depth = image.header.biBitCount;
    const int writable = WritableDepth(formatCode, depth);
    const bool resized = width != image.header.biWidth || height != image.header.biHeight;
    // For example, a 640x480 32-bit picture saved as TIFF at 640x480 is not borrowed: its writable
    // depth is 24, not 32, so a converted copy is made.
    const bool borrowed = !resized && writable == depth;
    if (!borrowed) {
        // Any failure of the copy is reported as kNoMemory.
        if (!ConvertedCopy(image, ConvertedBitCount(writable), width, height, *converted))
            return kNoMemory;
        // A copy that is only resized keeps the source's masks, so masks that ConvertForFormat set
        // before the dialog reach the file.
        if (converted->header.biBitCount == depth) {  // masks set for the format stay
            converted->redMask = image.redMask;
            converted->greenMask = image.greenMask;
            converted->blueMask = image.blueMask;
        }
        // After release, the file object holds the copy and `converted` no longer frees it.
        file.image = converted.release();
    } else {
        // Borrowed: the main picture only (an animation saves its first
        // picture); handed back before the file object could free it.
        file.image = image;
        file.image.firstFrame = nullptr;
        file.image.sequence = nullptr;
        file.image.sequenceLength = 0;
        file.image.imageCount = 1;
    }
    const int result = file.Save(path.c_str(), formatCode, options);
    if (borrowed) file.image = ImageRecord{};
    return result;
}

QString SaveFailureText(const std::string& path, int result) {
    const QString shown = DisplayPath(path);
    // The folder is checked before the result code. A missing or unwritable folder is named in
    // plain words, e.g. "/nope/a.jpg" gives "The folder /nope does not exist."
    const QFileInfo folder(QFileInfo(shown).absolutePath());
    QString reason;
    if (!folder.exists()) {
        reason = QString("The folder %1 does not exist.").arg(folder.filePath());
    } else if (!folder.isDir() || !folder.isWritable()) {
        reason = QString("The folder %1 cannot be written to.").arg(folder.filePath());
    } else {
        reason = QString::fromLatin1(ResultText(result));
        // The result's text is capitalised and given a closing full stop so it reads as a
        // sentence.
        reason[0] = reason[0].toUpper();
        reason += '.';
    }
    return QString("%1 could not be saved.\n%2").arg(shown, reason);
}

SaveAsHooks StandardSaveAsHooks() {
    SaveAsHooks hooks;
    hooks.askPath = [](QWidget* parent, const QString& folder, const QString& name,
                       const QString& filter) {
        QFileDialog dialog(parent, "Save As");
        // Qt's own dialog: the same on every desktop, and it takes typed keys
        // from the tests under Xvfb.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Only the text before the first '|' is used as the Qt filter. The rest of the
        // resource-style form is ignored.
        dialog.setNameFilter(filter.section('|', 0, 0));  // "All Files (*.jpg)"
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        // A typed name without an extension gets the format's extension from the proposed name.
        dialog.setDefaultSuffix(QFileInfo(name).suffix());
        dialog.selectFile(name);
        // An empty string means cancelled, as the hook's contract requires.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    hooks.notify = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, "Pelora", text);
    };
    return hooks;
}

SaveAsOutcome RunSaveAs(CImageDocument& document, int displayWidth, int displayHeight,
                        const SaveFormat& format, const SaveAsHooks& hooks, QWidget* parent) {
    SaveAsOutcome outcome;
    const ImageRecord* shown = document.record();
    // With nothing shown, or with a zero display size, the default outcome is returned: result -1,
    // no dialog and no notice.
    if (shown == nullptr || displayWidth <= 0 || displayHeight <= 0) return outcome;
    // The view's picture is converted before the dialog and stays converted
    // when the dialog is cancelled.
    if (NeedsConversion(format, shown->header.biBitCount)) {
        // The document's own record is converted in place. The earlier pointer is not used again;
        // it is read afresh after the edit.
        outcome.converted = document.edit([&](ImageRecord& image) {
            return ConvertForFormat(image, format, displayWidth, displayHeight);
        });
        shown = document.record();
        if (!outcome.converted || shown == nullptr) {
            outcome.result = kNoMemory;
            hooks.notify(parent, QString("The picture could not be converted for %1.")
                                     .arg(QString::fromLatin1(format.menuText)));
            return outcome;
        }
    }
    const std::string& current = document.path();
    const QString folder = QFileInfo(DisplayPath(current)).absolutePath();
    const QString name = DisplayPath(DefaultSaveName(current, format.extension));
    outcome.asked = true;
    const QString chosen = hooks.askPath(parent, folder, name, SaveFilter(format.extension));
    // On cancel, `asked` is true, `path` is empty and `result` stays -1. A conversion already made
    // stays in the document.
    if (chosen.isEmpty()) return outcome;
    outcome.path = PathBytes(chosen);

    // Only the saver's first option word comes from the format; the other three are zero.
    const int32_t options[4] = {format.option, 0, 0, 0};
    outcome.result = SavePictureAs(*shown, outcome.path, format.formatCode, options, displayWidth,
                                   displayHeight);
    // A successful save gives no notice.
    if (outcome.result != kOk) hooks.notify(parent, SaveFailureText(outcome.path, outcome.result));
    return outcome;
}

}  // namespace pelora
