/*
 * Keeps a file list's rows in one vector with a map from item id to row, and reports each change
 * through Qt's model signals so attached views stay in step. A full refill goes through setRows,
 * which raises the generation. Merges, additions and removals keep the generation and end with
 * structureChanged, which rebuilds the id map, the line of thumbnail holders and the image count.
 * Thumbnails arrive later tagged with a generation, a row and an id, and are found again by id if
 * the rows moved. They are counted in bytes so that keepWithinBudget can clear the oldest
 * off-screen ones.
 */
#include "browser/FileListModel.h"

#include <QBrush>
#include <algorithm>
#include <unordered_map>

#include "browser/FileClipboard.h"
#include "platform/FilePath.h"

namespace pelora {

// The column count is fixed for the model's life; data, headers and every dataChanged range use
// it.
FileListModel::FileListModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columns_(columnCount) {}

void FileListModel::setRows(std::vector<FileItem> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    // The id map is rebuilt before the thumbnails are recounted. Incoming rows that already carry
    // a thumbnail join the budget. The raised generation makes setThumbnail and setThumbnailFailed
    // refuse results asked for the old rows.
    indexRows(0);
    forgetThumbnails();
    ++generation_;
    countImages();
    endResetModel();
}

void FileListModel::setSortedRows(std::vector<FileItem> rows, int sortColumn, bool ascending) {
    // Column 4 (Path) is never a sort key, so a request for 4 becomes 3. The rows themselves are
    // taken in the order given and are not sorted here.
    sortColumn_ = std::clamp(sortColumn, 0, 3);
    sortAscending_ = ascending;
    setRows(std::move(rows));
}

void FileListModel::appendRows(std::vector<FileItem> rows) {
    if (rows.empty()) return;
    // Rows go to the end unsorted; appending 3 rows onto 10 inserts the range 10..12.
    beginInsertRows({}, count(), count() + int(rows.size()) - 1);
    for (FileItem& row : rows) {
        if (row.kind > 0) ++imageCount_;
        rows_.push_back(std::move(row));
    }
    // Moving the elements out leaves rows.size() unchanged, so this is the old count and only the
    // new ids are indexed.
    indexRows(rows_.size() - rows.size());
    endInsertRows();
}

namespace {

// Name and thumbnail are not compared, so a row differing only in those counts as unchanged.
bool SameFile(const FileItem& a, const FileItem& b) {
    return a.timeKey == b.timeKey && a.item.size == b.item.size &&
           a.item.modified == b.item.modified && a.kind == b.kind &&
           a.item.isHidden == b.item.isHidden;
}

}  // namespace

// The change count is the rows whose id the listing lacks plus the fresh ids not yet listed. For
// example, 10 rows and 12 fresh items with 9 ids in common give 1 gone and 3 new, which is 4
// changes. Only within maxChanges is anything touched. Fresh items are moved from, so the caller's
// vector is left holding moved-from rows.
bool FileListModel::mergeRows(std::vector<FileItem>& fresh, size_t maxChanges) {
    std::unordered_map<std::string, size_t> freshById;
    freshById.reserve(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        freshById.emplace(fresh[i].item.id, i);
    std::vector<int> gone;
    for (int index = 0; index < count(); ++index)
        if (freshById.count(rows_[size_t(index)].item.id) == 0) gone.push_back(index);
    const size_t kept = size_t(count()) - gone.size();
    if (gone.size() + (fresh.size() - kept) > maxChanges) return false;
    removeRowsAt(std::move(gone));

    std::vector<bool> known(fresh.size(), false);
    // After the removal every remaining id is in freshById, so at() finds it. `known` marks the
    // fresh items that already have a row.
    for (int index = 0; index < count(); ++index) {
        const size_t at = freshById.at(rows_[size_t(index)].item.id);
        known[at] = true;
        if (!SameFile(rows_[size_t(index)], fresh[at])) update(index, std::move(fresh[at]));
    }
    for (size_t i = 0; i < fresh.size(); ++i)
        if (!known[i]) insertSorted(std::move(fresh[i]));
    // update and insertSorted leave the id map and the thumbnail bytes as they were, so they are
    // rebuilt here once for the whole merge.
    structureChanged();
    return true;
}

// An id repeated within `rows` keeps only its first unlisted occurrence. For example, with 5 rows
// and input A (row 2, changed), B, B, C (both new), the result is {2, 5, 6}.
std::vector<int> FileListModel::addRows(std::vector<FileItem> rows) {
    std::vector<int> taken;
    std::vector<FileItem> added;
    for (FileItem& row : rows) {
        if (const int index = rowOf(row.item.id); index >= 0) {
            if (SameFile(rows_[size_t(index)], row)) continue;  // nothing new
            update(index, std::move(row));
            taken.push_back(index);
        } else if (std::none_of(added.begin(), added.end(), [&](const FileItem& other) {
                       return other.item.id == row.item.id;
                   })) {
            added.push_back(std::move(row));
        }
    }
    // The appended rows' indices are known in advance because appendRows adds at the end.
    const int first = count();
    for (int i = 0; i < int(added.size()); ++i)
        taken.push_back(first + i);
    appendRows(std::move(added));
    structureChanged();
    return taken;
}

// Removing runs from the highest rows down keeps the lower indices still to be removed valid. For
// example, {7, 2, 3, 3, 9, 8} becomes {2, 3, 7, 8, 9} and is removed as rows 7..9, then rows 2..3.
// A run outside 0..count()-1 is skipped.
void FileListModel::removeRowsAt(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty()) return;
    // From the end, a run of neighbouring rows at a time.
    for (size_t end = rows.size(); end > 0;) {
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1)
            --begin;
        const int first = rows[begin], last = rows[end - 1];
        if (first >= 0 && last < count()) {
            beginRemoveRows({}, first, last);
            rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
            indexRows(0);  // for whoever hears of the removal
            endRemoveRows();
        }
        end = begin;
    }
    structureChanged();
}

// The id is unchanged, so the map stays right; the byte count is settled by the caller's
// structureChanged.
void FileListModel::update(int index, FileItem fresh) {
    // The file changed: its thumbnail is made again.
    rows_[size_t(index)] = std::move(fresh);
    emit dataChanged(this->index(index, 0), this->index(index, columns_ - 1));
}

void FileListModel::insertSorted(FileItem row) {
    const auto key = shell::SortColumn(sortColumn_);
    const bool ascending = sortAscending_;
    // upper_bound with sortRows' comparator places the row after rows that compare equal. This
    // needs rows_ to be in the current sort order already.
    auto at = std::upper_bound(rows_.begin(), rows_.end(), row,
                               [&](const FileItem& a, const FileItem& b) {
                                   const int order = shell::CompareItems(key, a.item, b.item);
                                   return ascending ? order < 0 : order > 0;
                               });
    const int index = int(at - rows_.begin());
    beginInsertRows({}, index, index);
    rows_.insert(at, std::move(row));
    endInsertRows();
}

// The generation stays, so thumbnails in flight for surviving rows are still accepted and found by
// id.
void FileListModel::structureChanged() {
    indexRows(0);
    forgetThumbnails();
    countImages();
}

void FileListModel::countImages() {
    // A kind above zero counts as an image, the same test appendRows uses.
    imageCount_ = int(std::count_if(rows_.begin(), rows_.end(),
                                    [](const FileItem& row) { return row.kind > 0; }));
}

void FileListModel::indexRows(size_t from) {
    // From 0 the map is rebuilt. From a later index entries are only added, which holds only while
    // earlier rows have not moved.
    if (from == 0) rowById_.clear();
    for (size_t i = from; i < rows_.size(); ++i)
        rowById_[rows_[i].item.id] = int(i);
}

int FileListModel::rowOf(const std::string& id) const {
    auto found = rowById_.find(id);
    return found != rowById_.end() ? found->second : -1;
}

bool FileListModel::setThumbnail(uint64_t generation, int index, const std::string& id,
                                 QImage thumb, int imageWidth, int imageHeight, int bitCount) {
    // The index is only a hint, checked against the id. Replacing a held thumbnail swaps its bytes
    // but keeps its place in held_, while a first thumbnail joins the end of the line. Storing may
    // clear other rows' thumbnails through the budget.
    if (generation != generation_ || index < 0 || index >= count()) return false;
    FileItem& target = rows_[size_t(index)];
    // A sort since the request moved the rows: find the item again.
    if (target.item.id != id) {
        const int moved = rowOf(id);
        if (moved < 0) return false;
        index = moved;
    }
    FileItem& row = rows_[size_t(index)];
    if (!row.thumb.isNull())
        thumbBytes_ -= row.thumb.sizeInBytes();
    else
        held_.push_back(id);
    thumbBytes_ += thumb.sizeInBytes();
    row.thumb = std::move(thumb);
    row.imageWidth = imageWidth;
    row.imageHeight = imageHeight;
    row.bitCount = bitCount;
    row.thumbFailed = false;
    emit dataChanged(this->index(index, 0), this->index(index, columns_ - 1));
    keepWithinBudget();
    return true;
}

// held_ is rebuilt in row order, not in arrival order, so afterwards the top rows are cleared
// first.
void FileListModel::forgetThumbnails() {
    held_.clear();
    thumbBytes_ = 0;
    for (const FileItem& row : rows_) {
        if (row.thumb.isNull()) continue;
        held_.push_back(row.item.id);
        thumbBytes_ += row.thumb.sizeInBytes();
    }
}

void FileListModel::setThumbnailBudget(qint64 bytes) {
    // A lower budget clears thumbnails at once.
    thumbBudget_ = bytes;
    keepWithinBudget();
}

void FileListModel::setRowsOnScreen(int first, int last) {
    // Only records the range, for the next eviction; the default last of -1 spares no row.
    onScreenFirst_ = first;
    onScreenLast_ = last;
}

void FileListModel::keepWithinBudget() {
    // Rows on screen are passed over once each; what is left of them goes
    // back to the end of the line.
    size_t spared = 0;
    // Ids whose row is gone or whose thumbnail is already cleared leave the line without counting.
    // For example, with a budget of 100, a line of [a on screen 60, b 60] and 120 bytes held, a
    // goes to the back and b is cleared, leaving 60.
    while (thumbBytes_ > thumbBudget_ && spared < held_.size()) {
        std::string id = std::move(held_.front());
        held_.pop_front();
        const int index = rowOf(id);
        if (index < 0 || rows_[size_t(index)].thumb.isNull()) continue;
        if (index >= onScreenFirst_ && index <= onScreenLast_) {
            held_.push_back(std::move(id));
            ++spared;
            continue;
        }
        FileItem& row = rows_[size_t(index)];
        thumbBytes_ -= row.thumb.sizeInBytes();
        // thumbFailed is left as it was.
        row.thumb = QImage();
        emit dataChanged(this->index(index, 0), this->index(index, columns_ - 1));
    }
}

bool FileListModel::setThumbnailFailed(uint64_t generation, int index, const std::string& id) {
    if (generation != generation_ || index < 0 || index >= count()) return false;
    // Same generation and id checks as setThumbnail; no dataChanged is emitted.
    if (rows_[size_t(index)].item.id != id) index = rowOf(id);
    if (index < 0) return false;
    rows_[size_t(index)].thumbFailed = true;
    return true;
}

void FileListModel::sortRows(int column, bool ascending) {
    sortColumn_ = std::clamp(column, 0, 3);
    sortAscending_ = ascending;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the views' selection, are remembered by id before the stable
    // sort and mapped back through the rebuilt map, so they follow their items.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> ids;
    ids.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        ids.push_back(rows_[size_t(index.row())].item.id);
    const auto key = shell::SortColumn(sortColumn_);
    std::stable_sort(rows_.begin(), rows_.end(), [&](const FileItem& a, const FileItem& b) {
        const int order = shell::CompareItems(key, a.item, b.item);
        return ascending ? order < 0 : order > 0;
    });
    indexRows(0);
    QModelIndexList after;
    after.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        after.push_back(index(rowOf(ids[size_t(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::sort(int column, Qt::SortOrder order) {
    sortRows(column, order == Qt::AscendingOrder);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QString FileListModel::text(const FileItem& row, int column) const {
    switch (column) {
        case kColumnName:
            return row.item.displayName;
        case kColumnSize:
            // Folders and items with a negative size show no size.
            if (row.kind == kKindFolder || row.item.size < 0) return {};
            // Search results give the plain number.
            return columns_ > kColumnPath ? QString::number(row.item.size) + QStringLiteral(" B")
                                          : SizeText(row.item.size);
        case kColumnType:
            return row.item.typeName;
        case kColumnModified:
            return ModifiedText(row.item.modified);
        case kColumnPath:
            // The Path column shows the folder holding the item.
            return DisplayPath(shell::ParentPath(row.item.id));
        default:
            return {};
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const FileItem& row = rows_[size_t(index.row())];
    // Tooltips repeat the cell text. ThumbRole gives the stored QImage, which is null when none is
    // held.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return text(row, index.column());
        case Qt::DecorationRole:
            return index.column() == kColumnName ? QVariant(shell::IconOfItem(row.item))
                                                 : QVariant();
        case Qt::TextAlignmentRole:
            return index.column() == kColumnSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                 : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            // A row of a known kind gets its caption colour behind its text.
            return row.kind != kKindOther ? QVariant(QBrush(CaptionColour(row.kind))) : QVariant();
        case KindRole:
            return row.kind;
        case ThumbRole:
            return row.thumb;
        case PathRole:
            return DisplayPath(row.item.id);
        default:
            return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Virtual items cannot be dragged; every other valid row can.
    if (index.isValid() && !shell::IsVirtual(rows_[size_t(index.row())].item.id))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList FileListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    // A row can appear once per column, so rows are deduplicated. Virtual items are left out, and
    // with no real file there is no mime data.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < count()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::string> paths;
    for (int row : rows)
        if (!shell::IsVirtual(rows_[size_t(row)].item.id))
            paths.push_back(rows_[size_t(row)].item.id);
    return paths.empty() ? nullptr : MakeFileMimeData(paths, false).release();
}

Qt::DropActions FileListModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char* const titles[] = {"Name", "Size", "Type", "Modified", "Path"};
    // `titles` has five entries, bounded by columns_, so a four-column model never shows Path.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(titles[section]);
    if (role == Qt::TextAlignmentRole)
        return section == kColumnSize ? int(Qt::AlignRight | Qt::AlignVCenter)
                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

}  // namespace pelora
