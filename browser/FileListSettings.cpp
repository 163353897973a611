/*
 * Reads and writes the list's view settings as integers, the column widths under the Layout
 * section and the rest under FileList, checking stored values before they replace the defaults.
 */
#include "browser/FileListSettings.h"

#include <algorithm>

namespace pelora {
namespace {

const QString kSection = QStringLiteral("FileList");
const QString kLayout = QStringLiteral("Layout");

QString Key(const char* stem, int index) {
    return QString::fromLatin1(stem) + QString::number(index);
}

// The sorted copy must read 0..3. For example, {1,0,3,2} passes, while {1,1,2,3} fails at position
// 0.
bool IsPermutation(std::array<int, kListColumns> order) {
    std::sort(order.begin(), order.end());
    for (int i = 0; i < kListColumns; ++i)
        if (order[size_t(i)] != i) return false;
    return true;
}

}  // namespace

FileListSettings FileListSettings::read(const Settings& settings) {
    FileListSettings result;
    result.filter = settings.readInt(kSection, "filter", result.filter);
    const int style = settings.readInt(kSection, "style", result.viewStyle);
    if (style >= kStyleLargeIcon && style <= kStyleThumbnail) result.viewStyle = style;

    // -1 means no stored order. The remaining entries default to each column's own index, so a
    // missing "ct2" reads as 2.
    const int first = settings.readInt(kSection, Key("ct", 0), -1);
    if (first == -1) return result;
    std::array<int, kListColumns> order{first};
    for (int i = 1; i < kListColumns; ++i)
        order[size_t(i)] = settings.readInt(kSection, Key("ct", i), i);
    if (IsPermutation(order)) result.columnOrder = order;
    for (int i = 0; i < kListColumns; ++i) {
        const int width = settings.readInt(kLayout, Key("cw", i), kDefaultColumnWidth);
        if (width > 0) result.columnWidth[size_t(i)] = width;
    }
    const int column = settings.readInt(kSection, "sortcol", 0);
    if (column >= 0 && column < kListColumns) result.sortColumn = column;
    // Any non-zero stored value means ascending.
    result.sortAscending = settings.readInt(kSection, "sortAs", 1) != 0;
    return result;
}

void FileListSettings::write(Settings& settings) const {
    for (int i = 0; i < kListColumns; ++i) {
        settings.writeInt(kSection, Key("ct", i), columnOrder[size_t(i)]);
        settings.writeInt(kLayout, Key("cw", i), columnWidth[size_t(i)]);
    }
    settings.writeInt(kSection, "sortcol", sortColumn);
    settings.writeInt(kSection, "sortAs", sortAscending ? 1 : 0);
    // The filter is stored and read back unchecked.
    settings.writeInt(kSection, "filter", filter);
    settings.writeInt(kSection, "style", viewStyle);
}

}  // namespace pelora
