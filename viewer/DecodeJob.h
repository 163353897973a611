// The decode job: loads one file and turns it into the bitmap the view shows.
// A plain function of a value request, run on the decode thread; the result
// holds the loaded record and a QImage of its own, so nothing half-written is
// ever shared.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "image/OwnedRecord.h"
#include "viewer/ZoomModel.h"

namespace pelora {

struct DecodeRequest {
    std::string path;         // as the file system gave it
    uint16_t formatCode = 0;  // 0: from the path
    ZoomModel zoom;           // the view's zoom state for this picture
    uint64_t serial = 0;      // tells the document which request a result answers
    bool preload = false;     // a neighbour decoded ahead of time
};

// The record as the codec layer delivered and normalised it. Shared, never
// changed: the cache and the document may both hold it; an edit works on a copy.
struct LoadedPicture {
    OwnedRecord record;
    uint16_t loadedBitCount = 0;  // the depth as the loader delivered it
    uint16_t sourceBitCount = 0;
};

struct DecodeResult {
    DecodeRequest request;
    int result = 0;         // result code of the load; 0 with no picture for unknown types
    bool complete = false;  // a picture was loaded and converted
    std::shared_ptr<const LoadedPicture> picture;  // set when complete
    QImage bitmap;                                 // at the display size of `zoom`
    ZoomModel zoom;  // the request's zoom after layout with the source size
    int sourceWidth = 0, sourceHeight = 0, bitCount = 0;
    float loadSeconds = 0;
    qint64 fileSize = -1;
    qint64 fileModified = 0;  // ns since the epoch, to tell a cached picture is current
};

// Size and last-write time of a file, read with stat(2) (no time zone work,
// so any thread may ask); size -1 when the file is not there.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;  // ns since the epoch
};
[[nodiscard]] FileStamp StampOf(const std::string& path);

[[nodiscard]] DecodeResult DecodeForDisplay(const DecodeRequest& request);

// The display bitmap of a loaded record at width x height (the record is
// left as it is); null when the conversion fails.
[[nodiscard]] QImage DisplayBitmap(const ImageRecord& image, int width, int height);

// Whether two requests ask for the same bitmap, and the key that says so.
[[nodiscard]] std::string DecodeKey(const DecodeRequest& request);
[[nodiscard]] bool SameDecode(const DecodeRequest& a, const DecodeRequest& b);

}  // namespace pelora
