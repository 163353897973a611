// The file list's persisted view: column order and widths, sort key, filter
// and view style. Read when the list is made, written when it goes.
#pragma once

#include <array>

#include "platform/Settings.h"

namespace pelora {

inline constexpr int kListColumns = 4;
inline constexpr int kDefaultColumnWidth = 150;

// View style codes as they are stored.
enum ViewStyle : int {
    kStyleLargeIcon = 0,
    kStyleDetail = 1,
    kStyleSmallIcon = 2,
    kStyleList = 3,
    kStyleThumbnail = 4,
};

struct FileListSettings {
    std::array<int, kListColumns> columnOrder{0, 1, 2, 3};  // display order of the columns
    std::array<int, kListColumns> columnWidth{kDefaultColumnWidth, kDefaultColumnWidth,
                                              kDefaultColumnWidth, kDefaultColumnWidth};
    int sortColumn = 0;
    bool sortAscending = true;
    int filter = -1;
    int viewStyle = kStyleThumbnail;

    // Without a stored "ct0" (or with -1) the order is the default and the
    // sort key and widths are not read either. Values no list can show (an
    // order that is not a permutation, a style or sort column out of range,
    // a width below 1) keep their defaults.
    [[nodiscard]] static FileListSettings read(const Settings& settings);
    void write(Settings& settings) const;
};

}  // namespace pelora
