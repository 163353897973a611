// The preview pane's load job: decodes one file for a box of the pane's size
// (reduced in the codec where the format allows, then fitted) and returns
// the bitmap whole. A plain function of a value request, run on the pane's
// loader thread.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>

#include "viewer/DecodeJob.h"

namespace pelora {

struct PreviewRequest {
    std::string path;  // as the file system gave it
    uint16_t formatCode = 0;
    QSize box;  // the pane's client size when asked
};

struct PreviewResult {
    int result = 0;  // result code of the load
    bool complete = false;
    QImage bitmap;  // fitted into the box by the fit rule of draw mode 3
    QSize source;   // the picture's own size
    QSize decoded;  // the record's size as the codec delivered it
    bool animated = false;
    std::shared_ptr<const LoadedPicture> picture;  // the record with its frames, when animated
};

[[nodiscard]] PreviewResult DecodePreview(const PreviewRequest& request);

// The size the fit rule of draw mode 3 gives a picture of `source` in `box`.
[[nodiscard]] QSize FittedPreviewSize(QSize source, QSize box);

// Whether the pane draws a picture for this format code: the animated
// formats 2 and 22 and the other codes 1 to 31, except 11, 12, 17, 23, 27.
[[nodiscard]] bool PreviewDraws(int formatCode);

// The key of a request: newest wins, equal keys run once.
[[nodiscard]] std::string PreviewKey(const PreviewRequest& request);

}  // namespace pelora
