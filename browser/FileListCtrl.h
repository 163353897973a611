// FileListCtrl: the browser's file list. One model of rows, shown in one of
// five view styles (large icons, detail, small icons, list, thumbnails), all
// views sharing one selection. The folder is listed on a worker; the rows
// are set, sorted and selected here on the window thread. Opening a row,
// the keys, the context menu and the commands of the list end in signals
// for the pane and the frame.
#pragma once

#include <QItemSelectionModel>
#include <QMenu>
#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "browser/FileListMenu.h"
#include "browser/FileListModel.h"
#include "browser/FileListSettings.h"
#include "browser/FileLister.h"
#include "browser/FolderImageList.h"
#include "browser/FolderWatcher.h"

class QAbstractItemView;
class QListView;
class QStackedLayout;
class QTreeView;

namespace pelora {

class FileListCtrl : public QWidget {
    Q_OBJECT
  public:
    // `columns` 5 adds the Path column (search results).
    explicit FileListCtrl(QWidget* parent = nullptr, int columns = 4);
    ~FileListCtrl() override;

    // The filter bits, one value for every list of the process.
    [[nodiscard]] static int filter();
    static void setFilter(int bits);

    // Order, widths, sort key, style and filter from the settings, and back.
    // Widths come from the detail view only while it shows; otherwise the
    // ones it had when it was last left.
    void applySettings(const FileListSettings& settings);
    [[nodiscard]] FileListSettings currentSettings() const;

    // Lists a folder (in place of any listing under way). Refresh reads the
    // shown one again and keeps the selection, the scrolling and the
    // thumbnails of unchanged files.
    void showFolder(const std::string& id);
    void refresh();
    // Files just put into the shown folder: each one that passes the filter
    // is added (a changed one updated in place), the new ones at the end;
    // they alone are selected, shown and the first one previewed.
    void addFiles(const std::vector<std::string>& paths);
    // The folder watcher; off while the list's own operations run.
    [[nodiscard]] FolderWatcher& watcher() { return watcher_; }
    // The paths of the selected rows, in row order, virtual items left out.
    [[nodiscard]] std::vector<std::string> selectedPaths() const;
    [[nodiscard]] std::string currentFolder() const { return folder_; }
    // A listing is under way.
    [[nodiscard]] bool listing() const { return listingSerial_ != 0; }
    // Selects the row of that item alone, makes it current and visible, and
    // asks for its preview; waits for a listing under way.
    void selectFile(const std::string& path);

    // The list's commands (styles, filters, sorts, selection, open, file commands).
    void execute(int id);
    [[nodiscard]] bool isChecked(int id) const;

    [[nodiscard]] int viewStyle() const { return style_; }
    void setViewStyle(int style);
    // Sorts by a column (0 name, 1 size, 2 type, 3 date) with the header's arrow.
    void sortBy(int column, bool ascending);
    // The header: the same column again turns the order, another sorts ascending.
    void headerClicked(int column);

    // The thumbnail style's view; it shows this model and its selection.
    void setThumbnailView(QAbstractItemView* view);

    [[nodiscard]] FileListModel& model() { return model_; }
    [[nodiscard]] QItemSelectionModel* selectionModel() { return &selection_; }
    [[nodiscard]] QAbstractItemView* currentView() const;
    [[nodiscard]] QTreeView* detailView() const { return detail_; }
    [[nodiscard]] QListView* iconView() const { return icons_; }
    // Selected rows, ascending.
    [[nodiscard]] std::vector<int> selectedRows() const;
    // The context menu for the present selection (shown by a right click or the menu key).
    [[nodiscard]] std::unique_ptr<QMenu> contextMenu();
    // The style, filter and sort as the menus show them.
    [[nodiscard]] ListMenuState menuState() const;
    // Opens the first selected row as a double click would.
    void openSelected();

  signals:
    void folderEntered(const std::string& id);
    void openImages(const std::vector<pelora::ImageListRow>& rows, int openedRow);
    void previewRequested(const std::string& path);
    void statusText(const QString& text);
    void fileCommand(int id);
    void searchRequested(const std::string& folderId);
    // Files dropped on a folder row (`onRow`) or on the list's empty space.
    void filesDropped(const std::vector<std::string>& paths, const std::string& folder, bool copy,
                      bool onRow);
    // After every fill, for the thumbnail worker.
    void rowsFilled(const std::string& folderId);
    void viewStyleChanged(int style);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void adopt(QAbstractItemView* view);
    void configureIconView(int style);
    void startListing(bool refresh = false);
    void mergeListing(const FileListRequest& request, FileListResult& result);
    void startDrag(QAbstractItemView* view);
    bool dragEvent(QAbstractItemView* view, QEvent* event);
    // Where a drop at `at` would go; empty when nowhere. `row` gets the row
    // under the pointer or -1.
    [[nodiscard]] std::string dropFolder(QAbstractItemView* view, const QPoint& at,
                                         const QObject* source, int& row) const;
    void endDropHighlight();
    void onListed(const FileListRequest& request, FileListResult& result);
    void openRow(int row);
    void makeCurrent(int row);
    void selectAll(bool filesOnly);
    void showContextMenu(QWidget* view, const QPoint& at);
    void rememberWidths();
    void applyColumns(const FileListSettings& settings);

    FileListModel model_;
    QItemSelectionModel selection_;
    QStackedLayout* stack_;
    QListView* icons_;               // large icons, small icons, list
    QTreeView* detail_;              // detail
    QAbstractItemView* thumbnails_;  // thumbnails: a plain icon view until one is plugged in
    FileLister lister_;
    FolderWatcher watcher_;
    QItemSelection beforeDrag_;  // the selection a drag's highlight hides
    bool dropHighlight_ = false;
    std::string folder_;
    std::string pendingSelect_;  // selectFile's path, awaiting its folder's rows
    uint64_t nextSerial_ = 1;
    uint64_t listingSerial_ = 0;   // the listing awaited; 0 when none
    bool pendingRefresh_ = false;  // the listing awaited is a refresh
    int style_ = -1;
    std::array<int, kListColumns> rememberedWidths_{};
};

}  // namespace pelora
