// Decoded pictures kept on the window thread, most recently used first,
// bounded by the bytes of their bitmaps and records, so that stepping back
// and forth through a folder shows a picture seen a moment ago without
// decoding it again.
#pragma once

#include <QByteArray>
#include <QCache>
#include <string>

#include "viewer/DecodeJob.h"

namespace pelora {

class DisplayCache {
  public:
    explicit DisplayCache(qint64 maxBytes = qint64(192) << 20);

    // Keeps a complete result (replacing an older one of the same file).
    void insert(const DecodeResult& result);
    // The cached result of `path` if the file is unchanged and its bitmap
    // already has the display size `zoom` gives it; else null.
    [[nodiscard]] const DecodeResult* find(const std::string& path, const ZoomModel& zoom) const;
    // The entry of `path` no longer shows the picture (an edit, a rewrite).
    void remove(const std::string& path);
    void clear();
    [[nodiscard]] qint64 usedBytes() const;
    // What an entry costs: its display bitmap and its record's pixels.
    [[nodiscard]] static qint64 EntryBytes(const DecodeResult& result);

  private:
    // QCache counts cost in int: kilobytes keep large budgets in range.
    mutable QCache<QByteArray, DecodeResult> entries_;  // by path
};

}  // namespace pelora
