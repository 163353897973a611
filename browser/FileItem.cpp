/*
 * Builds FileItem rows from shell items, decides which rows a filter shows, and formats the size,
 * time and caption colour a row displays. A row's kind is a folder marker, an "other" marker for
 * virtual or unnamed items, or the format code its file name gives.
 */
#include "browser/FileItem.h"

#include <QDateTime>

#include "browser/ThumbStore.h"
#include "image/FormatCode.h"

namespace pelora {

int KindOf(const shell::ShellItem& item) {
    if (item.isFolder) return kKindFolder;
    if (shell::IsVirtual(item.id) || item.name.empty()) return kKindOther;
    return FormatFromPath(item.name);
}

FileItem MakeFileItem(shell::ShellItem item) {
    FileItem row;
    row.kind = KindOf(item);
    if (item.modified != 0) {
        const int64_t ms = item.modified;
        // Floor division of milliseconds into seconds keeps the remainder non-negative: -1500 ms
        // gives -2 s and 500 ms, which is passed on as 500000000 ns.
        const int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        row.timeKey = TimeKeyFromUnix(seconds, (ms - seconds * 1000) * 1000000);
    }
    row.item = std::move(item);
    return row;
}

bool PassesFilter(const FileItem& row, int filter) {
    // Any positive kind counts as an image, so the filter needs no list of formats.
    const int bit = row.kind == kKindFolder ? kFilterFolders
                    : row.kind > 0          ? kFilterImages
                                            : kFilterOthers;
    if ((filter & bit) == 0) return false;
    return !row.item.isHidden || (filter & kFilterHidden) != 0;
}

QString SizeText(int64_t bytes) {
    if (bytes < 0) return {};
    QString digits = QString::number(bytes);
    // Separators before the last three and the last six digits only.
    for (int group = 1; group <= 2; ++group) {
        // Each comma already inserted shifts the later positions by one. For "1234567" the first
        // comma goes at 7 - 3 = 4 ("1234,567") and the second at 8 - 6 - 1 = 1 ("1,234,567"); for
        // "123" the position is 0 and no comma is inserted.
        const int at = digits.size() - group * 3 - (group - 1);
        if (at <= 0) break;
        digits.insert(at, QLatin1Char(','));
    }
    return digits + QStringLiteral(" B");
}

QString ModifiedText(int64_t msSinceEpoch) {
    if (msSinceEpoch == 0) return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time.hour())
        .arg(time.minute());
}

QColor CaptionColour(int kind) {
    // Kinds in the same group of cases share a colour; codes that are not listed, and the folder
    // and other kinds, get white.
    switch (kind) {
        case 1:
        case 9:
            return {227, 227, 255};
        case 2:
            return {220, 235, 220};
        case 3:
        case 20:
            return {237, 237, 202};
        case 4:
            return {232, 222, 220};
        case 5:
        case 13:
        case 22:
        case 26:
            return {217, 247, 227};
        case 6:
            return {192, 197, 235};
        case 7:
            return {230, 255, 255};
        case 8:
            return {235, 230, 230};
        case 10:
            return {187, 187, 187};
        case 14:
            return {255, 255, 227};
        case 15:
            return {255, 255, 223};
        case 16:
            return {247, 237, 242};
        case 19:
            return {235, 215, 235};
        case 24:
            return {216, 216, 216};
        case 25:
            return {212, 212, 212};
        case 27:
            return {255, 177, 202};
        case 28:
        case 29:
        case 31:
            return {235, 225, 159};
        case 30:
            return {207, 207, 197};
        case 32:
            return {185, 236, 101};
        default:
            return Qt::white;
    }
}

}  // namespace pelora
