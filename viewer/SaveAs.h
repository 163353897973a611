// Save As: the twelve formats the viewer writes, the conversion each needs
// before its dialog, the proposed name, and the save of the picture as the
// view shows it. The dialog and the failure notice are hooks, so the whole
// command runs offscreen in tests.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/ImageRecord.h"

class QWidget;

namespace pelora {

class CImageDocument;

struct SaveFormat {
    int commandId;
    const char* menuText;
    const char* extension;
    uint16_t formatCode;
    int depth;           // converted to this depth before the dialog (0: kept)
    bool standardMasks;  // colour masks set to 0xFF0000 / 0x00FF00 / 0x0000FF
    int32_t option;      // the saver's first option word
};

// The formats in the order of the Save As menu; the first is JPG (Ctrl+S).
[[nodiscard]] const std::vector<SaveFormat>& SaveFormats();
// The format of a Save As command, or null.
[[nodiscard]] const SaveFormat* SaveFormatOf(int commandId);

// The proposed name: the file name of `path` cut after its first '.', then
// the extension ("a.b.png" and "jpg" give "a.jpg"); a name without a '.'
// gets one.
[[nodiscard]] std::string DefaultSaveName(const std::string& path, const char* extension);
// The dialog's one filter, "All Files (*.jpg)|*.jpg||" for JPG.
[[nodiscard]] QString SaveFilter(const char* extension);

// Whether the format converts a picture of this depth before the dialog.
[[nodiscard]] bool NeedsConversion(const SaveFormat& format, int bitCount);
// The conversion of a format applied to `image` at width x height: the
// format's depth and masks. False, with the record unchanged, when it fails.
[[nodiscard]] bool ConvertForFormat(ImageRecord& image, const SaveFormat& format, int width,
                                    int height);

// The depth a picture of `depth` is written at in a format whose saver
// takes only some depths (TGA from 8 bits, TIFF and PCX up to 24).
[[nodiscard]] int WritableDepth(uint16_t formatCode, int depth);

// Writes the main picture of `image` at width x height (converted first
// when its size or a depth the saver cannot write differs) through CImgFile::Save with formatCode
// and options. Returns the save's result code.
[[nodiscard]] int SavePictureAs(const ImageRecord& image, const std::string& path,
                                uint16_t formatCode, const int32_t options[4], int width,
                                int height);

// The message of a failed save of `path` with `result`.
[[nodiscard]] QString SaveFailureText(const std::string& path, int result);

struct SaveAsHooks {
    // The chosen path, or empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& folder, const QString& name,
                          const QString& filter)>
        askPath;
    // Tells the user why a save failed.
    std::function<void(QWidget* parent, const QString& text)> notify;
};
// The save dialog (a Qt dialog, so it behaves the same on every desktop) and
// a message box.
[[nodiscard]] SaveAsHooks StandardSaveAsHooks();

struct SaveAsOutcome {
    bool converted = false;  // the shown picture was converted for the format
    bool asked = false;      // the dialog was shown
    std::string path;        // the chosen path; empty when cancelled
    int result = -1;         // the save's result code; -1 when nothing was saved
};

// Save As in `format` of the document's picture at the view's display size.
SaveAsOutcome RunSaveAs(CImageDocument& document, int displayWidth, int displayHeight,
                        const SaveFormat& format, const SaveAsHooks& hooks, QWidget* parent);

}  // namespace pelora
