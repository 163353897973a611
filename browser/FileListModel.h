// The rows of a file list as a Qt item model: one FileItem per row, the
// columns Name, Size, Type, Modified (and Path for search results). Every
// view style and the thumbnail view show the same model; selection lives in
// a QItemSelectionModel over it. Rows change only on the window thread.
#pragma once

#include <QAbstractTableModel>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/FileItem.h"

namespace pelora {

enum FileColumn {
    kColumnName = 0,
    kColumnSize = 1,
    kColumnType = 2,
    kColumnModified = 3,
    kColumnPath = 4
};

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Roles beyond Qt's: the row's kind, and its thumbnail as a QImage.
    enum Role { KindRole = Qt::UserRole + 1, ThumbRole, PathRole };

    // columnCount 4 for a folder list, 5 (with Path) for search results.
    explicit FileListModel(int columnCount = 4, QObject* parent = nullptr);

    // Replaces every row (a fill); the generation grows, so thumbnails made
    // for the old rows are refused.
    void setRows(std::vector<FileItem> rows);
    // The same for rows already in the order of that sort key.
    void setSortedRows(std::vector<FileItem> rows, int sortColumn, bool ascending);
    void appendRows(std::vector<FileItem> rows);
    // Brings the rows in line with a new listing of the same folder, given in
    // the model's sort order: rows gone are removed, new ones inserted in
    // order, changed ones updated (their thumbnails made again). Unchanged
    // rows keep their thumbnails and their places in the views' selection and
    // scrolling. Past `maxChanges` rows to add or remove nothing is done and
    // false comes back: a refill is quicker then.
    bool mergeRows(std::vector<FileItem>& fresh, size_t maxChanges = 1000);
    // Added files: a row for the same item is updated in place when its file
    // changed, others go to the end unsorted; unchanged ones are left out.
    // Returns the rows updated or added.
    std::vector<int> addRows(std::vector<FileItem> rows);
    // Removes those rows (any order, repeats allowed); the generation stays.
    void removeRowsAt(std::vector<int> rows);
    void clear() { setRows({}); }

    [[nodiscard]] const FileItem& row(int index) const { return rows_[size_t(index)]; }
    [[nodiscard]] int count() const { return int(rows_.size()); }
    [[nodiscard]] int imageCount() const { return imageCount_; }
    [[nodiscard]] uint64_t generation() const { return generation_; }
    // The row of an item id (an absolute path), -1 when none.
    [[nodiscard]] int rowOf(const std::string& id) const;

    // A thumbnail made for row `index` of `generation`; false (and nothing
    // changes) when the rows were refilled since or the row is gone.
    bool setThumbnail(uint64_t generation, int index, const std::string& id, QImage thumb,
                      int imageWidth, int imageHeight, int bitCount);
    // Thumbnails held in memory are bounded in bytes: past the budget the
    // ones made longest ago go again, except those of the rows on screen,
    // and are made again (from the database) when their rows come back.
    void setThumbnailBudget(qint64 bytes);
    void setRowsOnScreen(int first, int last);
    [[nodiscard]] qint64 thumbnailBytes() const { return thumbBytes_; }
    // The row's image failed to decode: it keeps its icon.
    bool setThumbnailFailed(uint64_t generation, int index, const std::string& id);

    // Sorts through the namespace's per-column order; stable for equal rows.
    void sortRows(int column, bool ascending);
    [[nodiscard]] int sortColumn() const { return sortColumn_; }
    [[nodiscard]] bool sortAscending() const { return sortAscending_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;
    // Rows drag out as the desktop's file lists.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

  private:
    [[nodiscard]] QString text(const FileItem& row, int column) const;
    void countImages();
    void indexRows(size_t from);
    void forgetThumbnails();
    void keepWithinBudget();
    void update(int index, FileItem fresh);
    void insertSorted(FileItem row);
    void structureChanged();

    std::vector<FileItem> rows_;
    int columns_;
    int imageCount_ = 0;
    uint64_t generation_ = 1;
    int sortColumn_ = kColumnName;
    bool sortAscending_ = true;
    std::unordered_map<std::string, int> rowById_;
    // Ids of rows holding a thumbnail, oldest first, and their bytes.
    std::deque<std::string> held_;
    qint64 thumbBytes_ = 0;
    qint64 thumbBudget_ = qint64(128) << 20;  // some 7,000 cells of 80 x 60
    int onScreenFirst_ = 0, onScreenLast_ = -1;
};

}  // namespace pelora
