// The viewer's commands that rewrite the picture's file: Rotate/Flip through
// the Revolo library and Resize. The result goes over the file (through a
// temporary file that replaces it only when complete, so a failed save keeps
// the original) or beside it as a new JPEG, and the list shows what was written.
#pragma once

#include <QString>
#include <string>

#include "image/ImgFile.h"
#include "viewer/RevoloCall.h"

class QWidget;

namespace pelora {

class CImageDocument;
class FolderImageList;

struct EditTarget {
    QWidget* window;  // parent of the dialogs and message boxes
    FolderImageList& list;
    CImageDocument& document;
};

struct EditOutcome {
    int result = -1;        // save result; -1 when nothing was done
    std::string savedPath;  // the file written
    bool lossless = false;  // a JPEG turned without decoding it
};

// The Resize dialog's end code for "Over the file".
inline constexpr int kOverTheFile = 1056;

// Rotate/Flip (Ctrl+T): the current file at full size through the Revolo
// dialog of `pluginFolder`; failures are told in message boxes.
void RotateFlipCommand(const EditTarget& target, const QString& pluginFolder);
// What Revolo chose applied to `work` (the current file `path` at full size,
// 24 bits), then saved and shown. A JPEG turned by quarter turns or mirrored
// over the file is rewritten losslessly when its size allows.
[[nodiscard]] EditOutcome ApplyRotateFlip(const EditTarget& target, const std::string& path,
                                          CImgFile& work, const RevoloAnswer& answer);

// Resize (Ctrl+R): the Resize dialog over the shown picture.
void ResizeCommand(const EditTarget& target);
// The shown picture at width x height: over the file at its own depth, or at
// 24 bits as the current path + ".jpg"; then shown.
[[nodiscard]] EditOutcome ApplyResize(const EditTarget& target, int width, int height,
                                      bool overFile);

}  // namespace pelora
