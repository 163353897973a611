// One row of the browser's file lists: the shell item, its kind, and what
// the thumbnail worker learns of the image. Plus the texts and colours a row
// shows, which every list style and the thumbnail view share.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>

#include "platform/ShellNamespace.h"

namespace pelora {

// kind: -1 a folder, 0 any other item, > 0 the image format code its
// extension gives.
inline constexpr int kKindFolder = -1;
inline constexpr int kKindOther = 0;

struct FileItem {
    shell::ShellItem item;
    int kind = kKindOther;
    uint32_t timeKey = 0;  // low 32 bits of the last-write time; 0 for virtual items
    // Filled by the thumbnail worker; the image fields stay 0 until it has.
    QImage thumb;
    int imageWidth = 0;
    int imageHeight = 0;
    int bitCount = 0;
    bool thumbFailed = false;  // the last try did not decode: the icon stays
};

// Filter bits, one process-wide set shared by every list.
enum FilterBit : int {
    kFilterFolders = 1,
    kFilterImages = 2,
    kFilterOthers = 4,
    kFilterHidden = 8,
};

[[nodiscard]] int KindOf(const shell::ShellItem& item);
[[nodiscard]] FileItem MakeFileItem(shell::ShellItem item);
// Whether the filter set shows the item: its kind's bit, and bit 8 as well
// for a hidden item.
[[nodiscard]] bool PassesFilter(const FileItem& row, int filter);

// "999 B", "1,000 B", "1,234,567 B"; at most two separators, so ten digits
// and more keep the digits above the lowest six together ("1234,567,890 B").
// Empty for folders and virtual items (size < 0).
[[nodiscard]] QString SizeText(int64_t bytes);
// Local time "%d-%d-%d %d:%d" without zero padding ("2005-3-7 9:5"); empty
// for 0 (virtual items).
[[nodiscard]] QString ModifiedText(int64_t msSinceEpoch);

// The caption background of a row by its kind: the format's own colour, or
// white for folders, other files and codes without one.
[[nodiscard]] QColor CaptionColour(int kind);

}  // namespace pelora
