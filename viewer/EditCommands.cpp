/*
 * Carries out the viewer's Rotate/Flip and Resize commands. Each command builds a full-size
 * picture in a CImgFile, lets the Revolo plug-in or the Resize dialog choose the change, makes a
 * new record and hands it to SaveAndShow. SaveAndShow writes over the path in the path's own
 * format, or beside it as path + ".jpg" when asked to or when that format has no saver.
 * ShowWritten then brings the folder list up to date, and a failed save puts the changed picture
 * into the document instead. Rotate/Flip first tries a lossless JPEG rewrite, and any error
 * reaches the user through TellFailure's message box.
 */
#include "viewer/EditCommands.h"

#include <QFileInfo>
#include <QMessageBox>
#include <optional>

#include "browser/FolderImageList.h"
#include "image/DisplayConversion.h"
#include "image/FormatCode.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"
#include "image/Transform.h"
#include "image/codecs/JpegTransform.h"
#include "platform/FileOperation.h"
#include "platform/FilePath.h"
#include "viewer/ImageDocument.h"
#include "viewer/ResizeDialog.h"

namespace pelora {
namespace {

// Passed as the first of the four save options on every save made here; the other three stay zero.
constexpr int kSaveQuality = 85;

// Replaces what `work` holds with the picture of `block`, whose size becomes
// the source size.
void TakeBlock(CImgFile& work, OwnedSnapshot block) {
    // The old pixels are released before the record is overwritten. The snapshot's record is then
    // cleared, so only `work` refers to the new pixels.
    ReleaseRecord(work.image);
    work.image = block->image;
    block->image = ImageRecord{};
    // The source size follows the new header rather than the file's, so a rotated picture reports
    // its turned dimensions.
    work.image.sourceWidth = work.image.header.biWidth;
    work.image.sourceHeight = work.image.header.biHeight;
}

// The document shows `image` (a copy) in place of the file's picture.
void ShowInDocument(CImageDocument& document, const ImageRecord& image) {
    (void)document.edit([&](ImageRecord& shown) {
        // The edit works on a deep copy at the record's own depth, so `image` stays the caller's.
        // If the copy fails, edit gets false and the document keeps what it showed.
        OwnedSnapshot copy(SnapshotCopy(image, image.header.biBitCount));
        if (!copy) return false;
        ReleaseRecord(shown);
        shown = copy->image;
        copy->image = ImageRecord{};
        return true;
    });
}

// The list shows the file that was written.
void ShowWritten(const EditTarget& target, const std::string& original, const std::string& saved,
                 bool overFile) {
    FolderImageList& list = target.list;
    // Written over the original: the same list position gets a fresh thumbnail and is selected
    // again.
    if (saved == original) {
        const int position = list.position();
        list.remakeThumbnail(position);
        list.select(position);
        return;
    }
    // A format without a saver was replaced by a JPEG beside it: the
    // original goes to the Trash only now that its replacement is complete.
    if (overFile) (void)DeleteToTrash(original);
    // A new file: the list is rebuilt around it, and its position is selected only when the list
    // found it (positions start at 1).
    list.buildFromFile(saved);
    if (list.position() >= 1) list.select(list.position());
}

// Saves `work` over `path` in the format of its name (or, without a saver
// for it, as `path` + ".jpg"), or as `path` + ".jpg"; then shows the result.
// A failed save leaves the file as it was and shows the picture from memory.
EditOutcome SaveAndShow(const EditTarget& target, const std::string& path, const CImgFile& work,
                        bool overFile) {
    const int32_t options[4] = {kSaveQuality, 0, 0, 0};
    EditOutcome out;
    out.savedPath = path;
    // The saver is picked from the name. kNoCodec means that format has none, so the code falls
    // through to a JPEG beside it.
    if (overFile) out.result = work.Save(path.c_str(), FormatFromPath(path), options);
    // When not writing over the file, the result is still -1 here and only the JPEG save runs.
    if (!overFile || out.result == kNoCodec) {
        out.savedPath = path + ".jpg";
        out.result = work.Save(out.savedPath.c_str(), kFormatJpeg, options);
    }
    // The picture is shown from memory so the change is not lost. savedPath names the file that
    // failed, and TellFailure reports it.
    if (out.result != kOk) {
        ShowInDocument(target.document, work.image);
        return out;
    }
    // overFile is passed on so that ShowWritten sends the original to the Trash only when a JPEG
    // beside it replaced it.
    ShowWritten(target, path, out.savedPath, overFile);
    return out;
}

// Maps Revolo's choice to a lossless JPEG operation, with the same priority as ApplyRotateFlip:
// rotation, then mirror, then flip. The angle is brought into 0..359, so -90 gives ((-90 % 360) +
// 360) % 360 = 270. An angle that is not a quarter turn, such as 45 or 360, gives no operation,
// and the picture is then turned from its decoded pixels.
std::optional<JpegTransformOp> LosslessOp(int flags, int angle) {
    if ((flags & kRevoloRotate) != 0 && angle != 0) {
        switch (((angle % 360) + 360) % 360) {
            case 90:
                return JpegTransformOp::Rotate90;
            case 180:
                return JpegTransformOp::Rotate180;
            case 270:
                return JpegTransformOp::Rotate270;
            default:
                return std::nullopt;
        }
    }
    if ((flags & kRevoloMirror) != 0) return JpegTransformOp::Mirror;
    if ((flags & kRevoloFlip) != 0) return JpegTransformOp::Flip;
    return std::nullopt;
}

void TellFailure(QWidget* window, const QString& title, const EditOutcome& out) {
    // Results of zero or below raise no message; -1 is what a command that did nothing returns.
    if (out.result <= 0) return;
    QMessageBox::warning(window, title,
                         QString("Cannot save %1: %2. The file was not changed.")
                             .arg(DisplayPath(out.savedPath), ResultText(out.result)));
}

}  // namespace

EditOutcome ApplyRotateFlip(const EditTarget& target, const std::string& path, CImgFile& work,
                            const RevoloAnswer& answer) {
    const int flags = answer.flags;
    const bool replace = (flags & kRevoloReplace) != 0;
    // The lossless path is tried only when replacing a JPEG. If LosslessOp gives nothing or the
    // transform fails, the code goes on to change the decoded picture.
    if (replace && FormatFromPath(path) == kFormatJpeg) {
        if (std::optional<JpegTransformOp> op = LosslessOp(flags, answer.angle);
            op && TransformJpegFile(path.c_str(), *op) == kOk) {
            // The file was rewritten in place and `work` is not used, so the outcome is marked
            // lossless.
            ShowWritten(target, path, path, true);
            return {kOk, path, true};
        }
    }
    const ImageRecord& image = work.image;
    // The depth passed to the transforms is the loaded bit count, not the header's.
    const uint16_t depth = work.loadedBitCount;
    OwnedSnapshot block;
    if ((flags & kRevoloRotate) != 0 && answer.angle != 0) {
        // The colour's three low bytes are passed low byte first: 0x00FF8040 gives 0x40, 0x80,
        // 0xFF.
        const uint32_t colour = answer.colour;
        block.reset(RotateRecord(answer.angle, image, depth, uint8_t(colour & 0xFF),
                                 uint8_t((colour >> 8) & 0xFF), uint8_t((colour >> 16) & 0xFF)));
    } else if ((flags & kRevoloMirror) != 0) {
        block.reset(MirrorRecord(image, depth));
    } else if ((flags & kRevoloFlip) != 0) {
        block.reset(FlipRecord(image, depth));
    } else {
        // No flag was set: the default outcome (-1) saves nothing and raises no message.
        return {};  // cancelled
    }
    // A null block means the transform gave no record; it is reported as kNoMemory, and the file
    // is untouched.
    if (!block) return {kNoMemory, path};
    TakeBlock(work, std::move(block));
    // Replace decides between writing over the file and writing a JPEG beside it.
    return SaveAndShow(target, path, work, replace);
}

void RotateFlipCommand(const EditTarget& target, const QString& pluginFolder) {
    const std::string path = target.list.currentPath();
    if (path.empty()) return;
    const QString title = "Rotate/Flip";
    CImgFile work;
    int loaded = work.Load(path.c_str());
    const ImageRecord& image = work.image;
    // A load that reports success but has incomplete or missing pixels counts as damaged.
    if (loaded == kOk && (image.state != Complete || image.bits == nullptr)) loaded = kDamaged;
    // Any other depth is converted to 24 bits in place at the full size, as ApplyRotateFlip
    // expects. A failed conversion counts as kNoMemory.
    if (loaded == kOk && image.header.biBitCount != 24 &&
        !ConvertRecord(work.image, 24, image.header.biWidth, image.header.biHeight))
        loaded = kNoMemory;
    if (loaded != kOk) {
        QMessageBox::warning(target.window, title,
                             QString("Cannot load %1: %2.")
                                 .arg(QFileInfo(DisplayPath(path)).fileName(), ResultText(loaded)));
        return;
    }
    RevoloAnswer answer = CallRevolo(pluginFolder, work.image, target.window);
    // called is false when the plug-in could not be reached, so the dialog never ran.
    if (!answer.called) {
        QMessageBox::warning(target.window, title,
                             QString("Rotate/Flip needs the plug-in %1, which is not in %2.")
                                 .arg("libRevolo.so", pluginFolder));
        return;
    }
    TellFailure(target.window, title, ApplyRotateFlip(target, path, work, answer));
}

EditOutcome ApplyResize(const EditTarget& target, int width, int height, bool overFile) {
    const ImageRecord* shown = target.document.record();
    const std::string path = target.document.path();
    // With no shown picture, no path or a size that is not positive, the default outcome (-1) ends
    // the command silently.
    if (shown == nullptr || path.empty() || width <= 0 || height <= 0) return {};
    // A picture decoded smaller than the new size is read again at full size.
    CImgFile full;
    const ImageRecord* source = shown;
    // The file is read again only when the shown record is smaller than the target in either
    // direction and narrower than the source. For example, a 4000-wide file decoded at 1000 wide
    // and resized to 2000 is read again; one shown at full width is not.
    if ((shown->header.biWidth < width || shown->header.biHeight < height) &&
        shown->header.biWidth < target.document.sourceWidth()) {
        int loaded = full.Load(path.c_str());
        if (loaded == kOk && (full.image.state != Complete || full.image.bits == nullptr))
            loaded = kDamaged;
        // A failed read returns -1, so no message is shown either.
        if (loaded != kOk) return {};  // ends without change
        source = &full.image;
    }
    CImgFile work;
    // Over the file the source depth is kept; beside it the copy is 24 bits for the JPEG saver.
    const int depth = overFile ? source->header.biBitCount : 24;
    if (!ConvertedCopy(*source, depth, width, height, work.image)) return {kNoMemory, path};
    // The new size becomes the source size, which the document reports once the result is shown.
    work.image.sourceWidth = width;
    work.image.sourceHeight = height;
    return SaveAndShow(target, path, work, overFile);
}

void ResizeCommand(const EditTarget& target) {
    if (target.document.record() == nullptr) return;
    CResizeDlg dialog(target.document.sourceWidth(), target.document.sourceHeight(), target.window);
    const int code = dialog.exec();
    // Accepted means writing beside the file as .jpg, and kOverTheFile means over it; any other
    // end code cancels.
    if (code != QDialog::Accepted && code != kOverTheFile) return;
    TellFailure(target.window, "Resize",
                ApplyResize(target, dialog.newWidth(), dialog.newHeight(), code == kOverTheFile));
}

}  // namespace pelora
