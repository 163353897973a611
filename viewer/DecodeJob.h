// The decode job: loads one file and turns it into the bitmap the view shows.
// A plain function of a value request, run on the decode thread; the result
// holds a QImage of its own, so nothing half-written is ever shared.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

#include "viewer/ZoomModel.h"

namespace pelora {

struct DecodeRequest {
    QString path;
    uint16_t formatCode = 0;  // 0: from the path
    ZoomModel zoom;           // the view's zoom state for this picture
    uint64_t serial = 0;      // tells the view which request a result answers
    bool preload = false;     // a neighbour decoded ahead of time
};

struct DecodeResult {
    DecodeRequest request;
    int result = 0;         // result code of the load; 0 with no picture for unknown types
    bool complete = false;  // a picture was loaded and converted
    QImage bitmap;          // at the display size of `zoom`
    ZoomModel zoom;         // the request's zoom after layout with the source size
    int sourceWidth = 0, sourceHeight = 0, bitCount = 0;
    float loadSeconds = 0;
    qint64 fileSize = -1;
    qint64 fileModified = 0;  // ms since the epoch, to tell a cached picture is current
};

[[nodiscard]] DecodeResult DecodeForDisplay(const DecodeRequest& request);

}  // namespace pelora
