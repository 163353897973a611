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
    file.forThumbnail = true;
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

// Looks the file up through the pass's folder lookup. A repair since that
// lookup makes its offsets stale: the folder is looked up again, once.
FileLookup LookUp(ThumbStore& store, ThumbPassCursor& pass, const std::string& folder,
                  const std::string& name, uint32_t timeKey) {
    FileLookup found;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || pass.folder != folder || !pass.lookup.usable) {
            pass.folder = folder;
            pass.lookup = store.findFolder(folder);
            pass.resumeAt = 0;
        }
        if (!pass.lookup.usable) return {};
        found = store.findFile(pass.lookup, name, timeKey, pass.resumeAt);
        if (!found.stale) {
            if (found.offset != 0) pass.resumeAt = found.offset;
            return found;
        }
    }
    return found;
}

// Adds the made thumbnail behind what the lookup saw; a repair meanwhile
// (another instance's, or one set off by this file's broken stream) sends it
// through a fresh lookup first.
bool Store(ThumbStore& store, ThumbPassCursor& pass, const std::string& folder,
           const std::string& name, uint32_t timeKey, FileLookup found, const Thumbnail& thumb) {
    ThumbInfo info;
    info.width = Clamp16(thumb.imageWidth);
    info.height = Clamp16(thumb.imageHeight);
    info.bitCount = thumb.bitCount;
    info.timeKey = timeKey;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || found.stale) {
            pass.folder.clear();
            found = LookUp(store, pass, folder, name, timeKey);
            if (found.found) return true;  // another writer stored it meanwhile
        }
        if (!pass.lookup.usable || found.stale) return false;
        uint32_t added = 0;
        if (pass.lookup.firstFile == 0) {
            added = store.addFirst(pass.lookup, info, name, *thumb.image);
            // Another writer may have started the chain first: take its head.
            if (added != 0) pass.lookup = store.findFolder(folder);
        } else {
            added = store.addAfter(pass.lookup, found.offset, info, name, *thumb.image);
        }
        if (added != 0) {
            pass.resumeAt = added;
            return true;
        }
        if (store.isCurrent(pass.lookup.generation)) return false;  // no repair: a write failed
    }
    return false;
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
    FileLookup found = LookUp(store, pass, folder, name, timeKey);
    bool mended = true;
    if (found.found) {
        const int read = store.readThumb(found, *thumb.image);
        if (read == kOk) {
            thumb.hit = true;
            thumb.imageWidth = found.info.width;
            thumb.imageHeight = found.info.height;
            thumb.bitCount = found.info.bitCount;
            return kOk;
        }
        thumb.image.reset();
        if (read != kDamaged) return read;
        // The broken record went with the repair and the lookup is stale;
        // were the database not mended, the record would stay first in the
        // chain and hide a new one.
        mended = !store.isCurrent(found.generation);
        found.stale = true;
    }

    const int made = Make(path, thumb);
    if (made != kOk) {
        thumb.image.reset();
        return made;
    }
    if (mended) thumb.stored = Store(store, pass, folder, name, timeKey, found, thumb);
    return kOk;
}

}  // namespace pelora
