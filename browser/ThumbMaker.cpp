#include "browser/ThumbMaker.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "image/DisplayConversion.h"
#include "image/ImgFile.h"
#include "image/ResultCode.h"

namespace pelora {

namespace {

uint16_t Clamp16(int32_t value) {
    return uint16_t(std::clamp<int32_t>(value, 0, UINT16_MAX));
}

// Decodes and fits; the record moves into thumb.image.
int Make(const std::string& path, Thumbnail& thumb) {
    CImgFile file;
    file.decodeWidth = kThumbBoxWidth;
    file.decodeHeight = kThumbBoxHeight;
    const int loaded = file.Load(path.c_str());
    if (loaded != kOk) return loaded;
    if (file.image.state != Complete) return kNoCodec;
    OwnedRecord record = file.TakeRecord();
    ImageRecord& image = *record;
    thumb.imageWidth = image.sourceWidth > 0 ? image.sourceWidth : image.header.biWidth;
    thumb.imageHeight = image.sourceHeight > 0 ? image.sourceHeight : image.header.biHeight;
    thumb.bitCount = file.loadedBitCount;
    // The fitted size comes from the source's size, whatever the reduced
    // decode delivered.
    const FittedSize fit =
        FitSize(thumb.imageWidth, thumb.imageHeight, kThumbBoxWidth, kThumbBoxHeight);
    if (fit.width != image.header.biWidth || fit.height != image.header.biHeight ||
        image.header.biBitCount != 24) {
        if (!ConvertRecord(image, 24, fit.width, fit.height)) return kNoMemory;
    }
    // A thumbnail is the first picture alone: further frames and the
    // sequence are freed here.
    const OwnedFrame frames(std::exchange(image.firstFrame, nullptr));
    std::free(std::exchange(image.sequence, nullptr));
    image.sequenceLength = 0;
    image.imageCount = 1;
    thumb.image = std::move(record);
    return kOk;
}

}  // namespace

int MakeThumbnail(ThumbStore& store, const std::string& path, uint32_t timeKey, Thumbnail& thumb,
                  ThumbPassCursor* cursor) {
    thumb.hit = thumb.stored = false;
    thumb.image.reset();
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);

    ThumbPassCursor local;
    ThumbPassCursor& pass = cursor != nullptr ? *cursor : local;
    if (pass.folder != folder || !pass.lookup.usable) {
        pass.folder = folder;
        pass.lookup = store.findFolder(folder);
        pass.resumeAt = 0;
    }

    FileLookup found;
    if (pass.lookup.usable && pass.lookup.firstFile != 0) {
        found = store.findFile(pass.lookup.firstFile, name, timeKey, pass.resumeAt);
        if (found.found) {
            pass.resumeAt = found.offset;
            thumb.hit = true;
            thumb.imageWidth = found.info.width;
            thumb.imageHeight = found.info.height;
            thumb.bitCount = found.info.bitCount;
            return store.readThumb(found.info.thumbOffset, *thumb.image) ? kOk : kDamaged;
        }
        if (!found.damaged) pass.resumeAt = found.offset;
    }

    const int made = Make(path, thumb);
    if (made != kOk) {
        thumb.image.reset();
        return made;
    }
    if (!pass.lookup.usable || found.damaged) return kOk;

    ThumbInfo info;
    info.width = Clamp16(thumb.imageWidth);
    info.height = Clamp16(thumb.imageHeight);
    info.bitCount = thumb.bitCount;
    info.timeKey = timeKey;
    uint32_t added = 0;
    if (pass.lookup.firstFile == 0) {
        added = store.addFirst(pass.lookup.node, info, name, *thumb.image);
        // Another writer may have started the chain first: take its head.
        if (added != 0) pass.lookup = store.findFolder(folder);
    } else {
        added = store.addAfter(found.offset, info, name, *thumb.image);
    }
    if (added != 0) {
        thumb.stored = true;
        pass.resumeAt = added;
    }
    return kOk;
}

}  // namespace pelora
