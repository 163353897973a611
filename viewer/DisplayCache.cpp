/*
 * Keeps complete decode results keyed by path in a QCache whose cost is counted in kilobytes. find
 * answers only when the file's stamp still matches and the bitmap fits the requested zoom, and it
 * drops entries whose file has changed.
 */
#include "viewer/DisplayCache.h"

namespace pelora {

// The budget is held in kilobytes, so the default 192 MiB gives 196608.
DisplayCache::DisplayCache(qint64 maxBytes) : entries_(qsizetype(maxBytes >> 10)) {}

qint64 DisplayCache::EntryBytes(const DecodeResult& result) {
    qint64 bytes = result.bitmap.sizeInBytes();
    if (result.picture) {
        const ImageRecord& image = result.picture->record.get();
        if (image.bits != nullptr) bytes += qint64(image.header.biSizeImage);
        for (const FrameRecord* frame = image.firstFrame; frame != nullptr; frame = frame->next)
            bytes += qint64(sizeof(FrameRecord)) + qint64(frame->header.biSizeImage);
    }
    return bytes;
}

void DisplayCache::insert(const DecodeResult& result) {
    if (!result.complete) return;
    // Adding 1 makes every entry cost at least one kilobyte, so 1,500,000 bytes cost 1465. QCache
    // replaces an older entry of the same path and does not keep an entry larger than the whole
    // budget.
    qsizetype kilobytes = qsizetype(EntryBytes(result) >> 10) + 1;
    entries_.insert(QByteArray::fromStdString(result.request.path), new DecodeResult(result),
                    kilobytes);
}

const DecodeResult* DisplayCache::find(const std::string& path, const ZoomModel& zoom) const {
    const QByteArray key = QByteArray::fromStdString(path);
    const DecodeResult* entry = entries_.object(key);
    if (entry == nullptr) return nullptr;
    FileStamp stamp = StampOf(path);
    // A missing or changed file makes the entry useless, so it is removed.
    if (stamp.size < 0 || stamp.size != entry->fileSize || stamp.modified != entry->fileModified) {
        entries_.remove(key);
        return nullptr;
    }
    ZoomModel wanted = zoom;
    wanted.setSource(entry->sourceWidth, entry->sourceHeight);
    wanted.layout();
    // A size mismatch keeps the entry, because another zoom may still match it.
    if (wanted.displayWidth() != entry->bitmap.width() ||
        wanted.displayHeight() != entry->bitmap.height())
        return nullptr;
    return entry;
}

void DisplayCache::remove(const std::string& path) {
    entries_.remove(QByteArray::fromStdString(path));
}

void DisplayCache::clear() {
    entries_.clear();
}

qint64 DisplayCache::usedBytes() const {
    // Costs are rounded up to kilobytes, so this figure is slightly above the real number of
    // bytes.
    return qint64(entries_.totalCost()) << 10;
}

}  // namespace pelora
