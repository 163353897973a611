/*
 * A widget that stacks three item views over one FileListModel and one selection model, and shows
 * one of them according to the view style. It keeps the rows in step with a background FileLister
 * and a FolderWatcher. Each listing request carries a serial, and only the answer to the latest
 * one is applied: it is merged into the rows when it is a refresh of the same folder and sort, and
 * refills them otherwise. The views' events pass through eventFilter, which turns drags into
 * folder drops, keys into open and delete, and context menus into commands that execute handles or
 * passes on as fileCommand.
 */
#include "browser/FileListCtrl.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "browser/FileClipboard.h"
#include "browser/FileListCommands.h"
#include "browser/FileListMenu.h"
#include "browser/ThumbView.h"
#include "browser/TransferPlan.h"

namespace pelora {
namespace {

// Above this many rows the icon views lay out in batches, so that a huge
// folder shows its first rows at once.
constexpr int kBatchedLayoutRows = 2000;

// The detail view's grid: a light line right of and below every cell.
class GridDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base item is painted first and the two grid lines over it; save and restore keep the
    // grey pen out of later cells.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(220, 220, 220));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

// One filter set lives in a function-local static that every FileListCtrl shares; -1 has every bit
// set until settings assign a value.
int& FilterBits() {
    static int bits = -1;
    return bits;
}

QListView* MakeIconView(QWidget* parent) {
    // Uniform sizes and static movement let the view lay out rows without measuring each one; the
    // batch size of 500 applies only once the layout mode is batched.
    auto* view = new QListView(parent);
    view->setUniformItemSizes(true);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setWrapping(true);
    view->setBatchSize(500);
    return view;
}

// Files written in the last minute may still be growing: the watcher
// follows them until they settle.
std::vector<std::string> RecentFiles(const FileListModel& model) {
    // The cut-off is computed once, so every row is measured against the same instant.
    const int64_t since = QDateTime::currentMSecsSinceEpoch() - 60 * 1000;
    std::vector<std::string> recent;
    for (int row = 0; row < model.count(); ++row)
        if (model.row(row).kind != kKindFolder && model.row(row).item.modified >= since)
            recent.push_back(model.row(row).item.id);
    return recent;
}

QString StatusOf(const FileListModel& model) {
    return QStringLiteral("total %1 files, %2 image files")
        .arg(model.count())
        .arg(model.imageCount());
}

}  // namespace

int FileListCtrl::filter() {
    return FilterBits();
}

void FileListCtrl::setFilter(int bits) {
    FilterBits() = bits;
}

FileListCtrl::FileListCtrl(QWidget* parent, int columns)
    : QWidget(parent),
      model_(columns),
      selection_(&model_),
      stack_(new QStackedLayout(this)),
      icons_(MakeIconView(this)),
      detail_(new QTreeView(this)),
      thumbnails_(nullptr) {
    // The remembered detail column widths start at the default and are the ones reported whenever
    // the detail view is not showing.
    rememberedWidths_.fill(kDefaultColumnWidth);
    stack_->setContentsMargins(0, 0, 0, 0);

    detail_->setRootIsDecorated(false);
    detail_->setUniformRowHeights(true);
    detail_->setItemsExpandable(false);
    detail_->setAllColumnsShowFocus(true);
    detail_->setItemDelegate(new GridDelegate(detail_));
    detail_->header()->setSectionsMovable(true);
    detail_->header()->setSectionsClickable(true);
    detail_->header()->setSortIndicatorShown(true);
    detail_->header()->setStretchLastSection(false);
    connect(detail_->header(), &QHeaderView::sectionClicked, this, &FileListCtrl::headerClicked);

    // A plain icon view serves as the thumbnail view until setThumbnailView supplies another.
    auto* fallback = MakeIconView(this);
    fallback->setViewMode(QListView::IconMode);
    fallback->setIconSize({80, 66});
    fallback->setGridSize({89, 109});
    fallback->setWordWrap(true);
    thumbnails_ = fallback;

    // All three views share the model and the selection, so switching style keeps the selected
    // rows and the current row.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(icons_),
                                    static_cast<QAbstractItemView*>(detail_), thumbnails_})
        adopt(view);
    applyColumns(FileListSettings{});
    detail_->header()->setSortIndicator(kColumnName, Qt::AscendingOrder);

    // Every change of the current row asks for a preview of its item, whichever view caused the
    // change.
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) emit previewRequested(model_.row(current.row()).item.id);
            });
    connect(&lister_, &FileLister::listed, this, &FileListCtrl::onListed);
    connect(&watcher_, &FolderWatcher::changed, this, &FileListCtrl::refresh);
    setViewStyle(kStyleThumbnail);
}

FileListCtrl::~FileListCtrl() {
    // The views go before the model and selection they show.
    delete stack_;
    // Deleting the layout and then every direct child view leaves no view attached to model_ and
    // selection_ by the time those members are destroyed.
    qDeleteAll(findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly));
}

void FileListCtrl::adopt(QAbstractItemView* view) {
    view->setParent(this);
    view->setModel(&model_);
    // The view's own selection model is replaced by the shared one, and it is deleted only if the
    // view owned it, so the shared model is never deleted here.
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(&selection_);
    if (own && own != &selection_ && own->parent() == view) delete own;
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both the view and its viewport are filtered; eventFilter maps a viewport back to its view
    // through its parent.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { openSelected(); });
    // Rows are dragged out to other programs; files dropped on the list are
    // handled by its event filter.
    if (auto* thumbs = qobject_cast<ThumbView*>(view)) {
        // A ThumbView reports the start of a drag, and this control builds the file drag itself;
        // the other views start Qt's built-in item drag.
        connect(thumbs, &ThumbView::dragRequested, this, [this, thumbs] { startDrag(thumbs); });
    } else {
        view->setDragEnabled(true);
        view->setDefaultDropAction(Qt::MoveAction);
    }
    // Drops are accepted on both the view and its viewport, so that the drag events reach the
    // event filter.
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    stack_->addWidget(view);
}

void FileListCtrl::setThumbnailView(QAbstractItemView* view) {
    if (!view || view == thumbnails_) return;
    QAbstractItemView* old = thumbnails_;
    thumbnails_ = view;
    adopt(view);
    // The new view becomes current before the old one is removed and deleted, so the stack never
    // shows a deleted widget.
    if (style_ == kStyleThumbnail) stack_->setCurrentWidget(view);
    stack_->removeWidget(old);
    delete old;
}

QAbstractItemView* FileListCtrl::currentView() const {
    return static_cast<QAbstractItemView*>(stack_->currentWidget());
}

void FileListCtrl::applyColumns(const FileListSettings& settings) {
    QHeaderView* header = detail_->header();
    for (int visual = 0; visual < kListColumns; ++visual) {
        const int logical = settings.columnOrder[size_t(visual)];
        // Sections are moved in visual order, so each logical column lands at its saved position
        // without disturbing the columns already placed.
        header->moveSection(header->visualIndex(logical), visual);
    }
    for (int column = 0; column < kListColumns; ++column)
        header->resizeSection(column, settings.columnWidth[size_t(column)]);
    rememberedWidths_ = settings.columnWidth;
}

void FileListCtrl::applySettings(const FileListSettings& settings) {
    applyColumns(settings);
    setFilter(settings.filter);
    // The filter is set before sorting and before the style change; sortBy ignores a column that
    // is out of range.
    sortBy(settings.sortColumn, settings.sortAscending);
    setViewStyle(settings.viewStyle);
}

FileListSettings FileListCtrl::currentSettings() const {
    FileListSettings settings;
    const QHeaderView* header = detail_->header();
    for (int visual = 0; visual < kListColumns; ++visual)
        settings.columnOrder[size_t(visual)] = header->logicalIndex(visual);
    settings.columnWidth = rememberedWidths_;
    // Live header widths are read only while the detail view is showing; otherwise the widths
    // remembered when it was left are saved.
    if (style_ == kStyleDetail)
        for (int column = 0; column < kListColumns; ++column)
            settings.columnWidth[size_t(column)] = header->sectionSize(column);
    settings.sortColumn = model_.sortColumn();
    settings.sortAscending = model_.sortAscending();
    settings.filter = filter();
    settings.viewStyle = style_;
    return settings;
}

void FileListCtrl::rememberWidths() {
    for (int column = 0; column < kListColumns; ++column)
        rememberedWidths_[size_t(column)] = detail_->header()->sectionSize(column);
}

void FileListCtrl::configureIconView(int style) {
    const bool large = style == kStyleLargeIcon;
    icons_->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    icons_->setFlow(style == kStyleList ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWordWrap(large);
    icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // The small icon and list styles share one grid of 200 by 20 and differ only in flow: the list
    // style runs top to bottom.
    icons_->setGridSize(large ? QSize(100, 72) : QSize(200, 20));
}

void FileListCtrl::setViewStyle(int style) {
    // Choosing the current style, or a value outside the large icon to thumbnail range, does
    // nothing and emits no signal.
    if (style == style_ || style < kStyleLargeIcon || style > kStyleThumbnail) return;
    const bool hadFocus = currentView() && currentView()->hasFocus();
    // The detail column widths are saved before that view is left, so that currentSettings can
    // still report them.
    if (style_ == kStyleDetail) rememberWidths();
    style_ = style;
    QAbstractItemView* view = thumbnails_;
    if (style == kStyleDetail) {
        view = detail_;
    } else if (style != kStyleThumbnail) {
        configureIconView(style);
        view = icons_;
    }
    stack_->setCurrentWidget(view);
    // The current row is scrolled into view in the new view, and focus follows if the old view had
    // it.
    if (selection_.currentIndex().isValid()) view->scrollTo(selection_.currentIndex());
    if (hadFocus) view->setFocus();
    emit viewStyleChanged(style);
}

void FileListCtrl::sortBy(int column, bool ascending) {
    if (column < 0 || column >= kListColumns) return;
    model_.sortRows(column, ascending);
    detail_->header()->setSortIndicator(column,
                                        ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (selection_.currentIndex().isValid()) currentView()->scrollTo(selection_.currentIndex());
}

void FileListCtrl::headerClicked(int column) {
    // Clicking the sorted column flips its direction; any other column sorts ascending.
    sortBy(column, column == model_.sortColumn() ? !model_.sortAscending() : true);
}

void FileListCtrl::showFolder(const std::string& id) {
    if (id.empty()) return;
    // A file asked for before its folder came: kept only on the way there.
    if (!pendingSelect_.empty() && shell::ParentPath(pendingSelect_) != id) pendingSelect_.clear();
    folder_ = id;
    startListing();
}

void FileListCtrl::refresh() {
    if (!folder_.empty()) startListing(true);
}

void FileListCtrl::startListing(bool refresh) {
    FileListRequest request;
    // Each request gets a new serial, which listingSerial_ records, so onListed ignores answers to
    // earlier requests.
    request.serial = nextSerial_++;
    request.folderId = folder_;
    request.filter = filter();
    request.sortColumn = model_.sortColumn();
    request.sortAscending = model_.sortAscending();
    // A refresh asked while a new folder is being listed is that listing.
    request.refresh = refresh && !(listing() && !pendingRefresh_);
    pendingRefresh_ = request.refresh;
    listingSerial_ = request.serial;
    // Only a full listing shows the busy cursor; a refresh runs without it.
    if (!request.refresh) setCursor(Qt::BusyCursor);
    lister_.request(std::move(request));
}

void FileListCtrl::onListed(const FileListRequest& request, FileListResult& result) {
    if (request.serial != listingSerial_) return;  // a newer listing was asked for
    // The busy state ends for any answer to the latest request, a stopped one included, before its
    // status is examined.
    listingSerial_ = 0;
    pendingRefresh_ = false;
    unsetCursor();
    if (result.status == shell::ListStatus::Stopped) return;
    const bool listed = result.status == shell::ListStatus::Listed;
    // A refresh is merged only when the folder and the sort key still match what was requested;
    // otherwise it refills the rows like a new listing.
    if (listed && request.refresh && request.folderId == folder_ &&
        request.sortColumn == model_.sortColumn() &&
        request.sortAscending == model_.sortAscending()) {
        mergeListing(request, result);
        return;
    }
    // A listing that failed shows an empty list, with the status text in place of the counts.
    if (!listed) result.rows.clear();
    const int column = model_.sortColumn();
    const bool ascending = model_.sortAscending();
    // The rows arrive sorted by the request's key; if the user changed the key in the meantime,
    // they are sorted again by the key the model held before the refill.
    model_.setSortedRows(std::move(result.rows), request.sortColumn, request.sortAscending);
    // The key changed while the worker listed.
    if (column != request.sortColumn || ascending != request.sortAscending)
        model_.sortRows(column, ascending);

    // Above kBatchedLayoutRows both list views switch to batched layout, and smaller folders use a
    // single pass.
    const auto layout =
        model_.count() > kBatchedLayoutRows ? QListView::Batched : QListView::SinglePass;
    for (QListView* view : findChildren<QListView*>(Qt::FindDirectChildrenOnly))
        view->setLayoutMode(layout);

    // The first row becomes current, and then a pending file that is now present takes its place.
    if (model_.count() > 0) makeCurrent(0);
    if (!pendingSelect_.empty()) {
        const std::string path = std::exchange(pendingSelect_, {});
        // An absent path that belongs to this folder is dropped, while a path in another folder
        // stays pending.
        if (model_.rowOf(path) >= 0)
            selectFile(path);
        else if (shell::ParentPath(path) != folder_)
            pendingSelect_ = path;  // its folder has not come yet
    }
    emit statusText(listed ? StatusOf(model_) : shell::StatusText(result.status));
    watcher_.watch(listed ? folder_ : std::string(), RecentFiles(model_));
    emit rowsFilled(folder_);
}

void FileListCtrl::mergeListing(const FileListRequest& request, FileListResult& result) {
    // When the merge succeeds, the rows are updated in place and the selection needs no rebuilding
    // here.
    if (!model_.mergeRows(result.rows)) {
        // Too much changed to merge: refilled, with the selection kept by item.
        std::vector<std::string> selected = selectedPaths();
        const QModelIndex current = selection_.currentIndex();
        // Ids rather than row numbers carry the selection across the refill, since rows may move
        // or disappear.
        const std::string currentId = current.isValid() ? model_.row(current.row()).item.id : "";
        model_.setSortedRows(std::move(result.rows), request.sortColumn, request.sortAscending);
        QItemSelection kept;
        for (const std::string& id : selected)
            if (const int row = model_.rowOf(id); row >= 0)
                kept.select(model_.index(row, 0), model_.index(row, model_.columnCount() - 1));
        if (const int row = model_.rowOf(currentId); row >= 0) {
            // The current index is set with NoUpdate and the selection is restored afterwards with
            // ClearAndSelect, so setting the current row does not select anything by itself.
            selection_.setCurrentIndex(model_.index(row, 0), QItemSelectionModel::NoUpdate);
            currentView()->scrollTo(model_.index(row, 0));
        }
        selection_.select(kept, QItemSelectionModel::ClearAndSelect);
    }
    if (!pendingSelect_.empty() && model_.rowOf(pendingSelect_) >= 0)
        selectFile(std::exchange(pendingSelect_, {}));
    emit statusText(StatusOf(model_));
    watcher_.watch(folder_, RecentFiles(model_));
    emit rowsFilled(folder_);
}

void FileListCtrl::addFiles(const std::vector<std::string>& paths) {
    std::vector<FileItem> items;
    for (const std::string& path : paths) {
        // Only paths directly inside the shown folder that also pass the filter are added,
        // matching what a listing would show.
        if (shell::ParentPath(path) != folder_) continue;
        if (auto item = shell::DescribeItem(path)) {
            FileItem row = MakeFileItem(std::move(*item));
            if (PassesFilter(row, filter())) items.push_back(std::move(row));
        }
    }
    if (items.empty()) return;
    // addRows returns the rows the new items landed on; an empty result means none were added.
    const std::vector<int> rows = model_.addRows(std::move(items));
    if (rows.empty()) return;
    const int last = model_.columnCount() - 1;
    QItemSelection added;
    for (int row : rows)
        added.select(model_.index(row, 0), model_.index(row, last));
    const QModelIndex first = model_.index(rows.front(), 0);
    // If the current index is already on the first added row, currentRowChanged does not fire, so
    // the preview is requested explicitly.
    const bool unchanged = selection_.currentIndex() == first;
    selection_.setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    selection_.select(added, QItemSelectionModel::ClearAndSelect);
    currentView()->scrollTo(first);
    if (unchanged) emit previewRequested(model_.row(first.row()).item.id);
    emit statusText(StatusOf(model_));
}

std::vector<std::string> FileListCtrl::selectedPaths() const {
    std::vector<std::string> paths;
    for (int row : selectedRows())
        if (!shell::IsVirtual(model_.row(row).item.id)) paths.push_back(model_.row(row).item.id);
    return paths;
}

void FileListCtrl::startDrag(QAbstractItemView* view) {
    const std::vector<std::string> paths = selectedPaths();
    if (paths.empty()) return;
    auto* drag = new QDrag(view);
    drag->setMimeData(MakeFileMimeData(paths, false).release());
    // Move is the default action, and the drag object is parented to the view.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

std::string FileListCtrl::dropFolder(QAbstractItemView* view, const QPoint& at,
                                     const QObject* source, int& row) const {
    const QModelIndex index = view->indexAt(at);
    // row is -1 over empty space. Empty space means this folder unless the drag came from this
    // list, and a folder row means that folder unless it is one of the rows being dragged.
    row = index.isValid() ? index.row() : -1;
    // A drag out of this list itself.
    const bool fromHere = source != nullptr && source->parent() == this;
    std::string folder;
    if (row < 0) {
        if (!fromHere) folder = folder_;
    } else if (model_.row(row).kind == kKindFolder) {
        // beforeDrag_ is the selection saved at drag enter, which for a drag out of this list
        // holds the dragged rows.
        const bool dragged = fromHere && beforeDrag_.contains(model_.index(row, 0));
        if (!dragged) folder = model_.row(row).item.id;
    }
    // AcceptsFiles has the last word; an empty result turns the drop into an ignore.
    return AcceptsFiles(folder) ? folder : std::string();
}

void FileListCtrl::endDropHighlight() {
    if (!dropHighlight_) return;
    dropHighlight_ = false;
    // Restores the selection saved at drag enter, undoing the highlight of the row under the
    // pointer.
    selection_.select(beforeDrag_, QItemSelectionModel::ClearAndSelect);
    beforeDrag_.clear();
}

bool FileListCtrl::dragEvent(QAbstractItemView* view, QEvent* event) {
    if (event->type() == QEvent::DragLeave) {
        endDropHighlight();
        return true;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    // Drags that carry no local file are ignored for every event type except leave.
    if (!HoldsFiles(drag->mimeData())) {
        drag->ignore();
        return true;
    }
    if (event->type() == QEvent::DragEnter && !dropHighlight_) {
        // The row under the pointer is shown by selecting it; the selection
        // as it was comes back when the drag leaves or drops.
        beforeDrag_ = selection_.selection();
        dropHighlight_ = true;
    }
    int row = -1;
    const QPoint at = drag->position().toPoint();
    const std::string folder = dropFolder(view, at, drag->source(), row);
    const Qt::DropAction action =
        folder.empty() ? Qt::IgnoreAction
                       : ChooseDropAction(drag->modifiers(), drag->possibleActions());
    // On a drop the highlight ends before the signal is sent, so the list shows its own selection
    // again; the last argument says whether the drop landed on a row.
    if (event->type() == QEvent::Drop) {
        endDropHighlight();
        if (action == Qt::IgnoreAction) {
            drag->ignore();
            return true;
        }
        drag->setDropAction(action);
        drag->accept();
        if (auto files = ReadFileMimeData(drag->mimeData()))
            emit filesDropped(files->paths, folder, action == Qt::CopyAction, row >= 0);
        return true;
    }
    const int last = model_.columnCount() - 1;
    // During enter and move the target folder row is shown selected; over empty space or a refused
    // row nothing is selected.
    if (row >= 0 && !folder.empty())
        selection_.select(QItemSelection(model_.index(row, 0), model_.index(row, last)),
                          QItemSelectionModel::ClearAndSelect);
    else
        selection_.clearSelection();
    // An empty rectangle: every move is asked again, the answer depends on the row.
    auto* move = static_cast<QDragMoveEvent*>(event);
    if (action == Qt::IgnoreAction) {
        move->ignore(QRect());
    } else {
        move->setDropAction(action);
        move->accept(QRect());
    }
    // Files are welcome somewhere in the list: the enter is taken, so that the
    // moves and the leave come here; each move says where a drop goes.
    if (event->type() == QEvent::DragEnter) move->accept();
    return true;
}

void FileListCtrl::makeCurrent(int row) {
    const QModelIndex index = model_.index(row, 0);
    // Comparing rows before the change tells whether currentRowChanged will fire; when it will
    // not, the preview is requested here, so each call leads to one preview.
    const bool unchanged = selection_.currentIndex().row() == row;
    selection_.setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    currentView()->scrollTo(index);
    if (unchanged) emit previewRequested(model_.row(row).item.id);
}

void FileListCtrl::selectFile(const std::string& path) {
    // While a listing runs, the rows are about to be replaced, so the path waits for onListed.
    if (listing()) {
        pendingSelect_ = path;
        return;
    }
    const int row = model_.rowOf(path);
    if (row >= 0) {
        pendingSelect_.clear();
        makeCurrent(row);
    } else if (shell::ParentPath(path) != folder_) {
        // A missing file of the shown folder is not remembered; a file from another folder waits
        // for that folder's listing.
        pendingSelect_ = path;  // the folder is still on its way
    }
}

std::vector<int> FileListCtrl::selectedRows() const {
    std::vector<int> rows;
    // Selection ranges may overlap and come in no order, so the rows are gathered, sorted and made
    // unique.
    for (const QItemSelectionRange& range : selection_.selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FileListCtrl::selectAll(bool filesOnly) {
    QItemSelection selection;
    const int last = model_.columnCount() - 1;
    int start = -1;
    // The loop runs one past the last row so that a run of wanted rows reaching the end is closed.
    // With rows folder, a, b, selecting files only gives one range over rows 1 to 2.
    for (int row = 0; row <= model_.count(); ++row) {
        const bool wanted =
            row < model_.count() && (!filesOnly || model_.row(row).kind != kKindFolder);
        if (wanted && start < 0) start = row;
        if (!wanted && start >= 0) {
            selection.select(model_.index(start, 0), model_.index(row - 1, last));
            start = -1;
        }
    }
    selection_.select(selection, QItemSelectionModel::ClearAndSelect);
}

void FileListCtrl::openSelected() {
    const std::vector<int> rows = selectedRows();
    // Only the lowest selected row is opened.
    if (!rows.empty()) openRow(rows.front());
}

void FileListCtrl::openRow(int row) {
    const FileItem& item = model_.row(row);
    if (item.kind == kKindFolder) {
        emit folderEntered(item.item.id);
    } else if (item.kind > 0) {
        // Opening an image hands the viewer every row of the list with its kind, together with the
        // index of the row to show first.
        std::vector<ImageListRow> rows;
        rows.reserve(size_t(model_.count()));
        for (int i = 0; i < model_.count(); ++i)
            rows.push_back({model_.row(i).item.id, model_.row(i).kind});
        emit openImages(rows, row);
    } else if (!shell::IsVirtual(item.item.id)) {
        const QByteArray path = QByteArray::fromStdString(item.item.id);
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path)));
    }
}

void FileListCtrl::execute(int id) {
    if (const int style = StyleOfCommand(id); style >= 0) {
        setViewStyle(style);
    } else if (id >= ID_FILTER_FOLDERS && id <= ID_FILTER_HIDDEN) {
        // The filter commands are consecutive, so each one toggles a single bit: ID_FILTER_IMAGES
        // gives 32861 - 32860 = 1, shifted to the value 2, which is kFilterImages. The list is
        // then read again.
        setFilter(filter() ^ (1 << (id - ID_FILTER_FOLDERS)));
        refresh();
    } else if (id >= ID_SORT_NAME && id <= ID_SORT_DATE) {
        // The sort commands are consecutive as well, giving columns 0 to 3 in menu order while the
        // direction is kept.
        sortBy(id - ID_SORT_NAME, model_.sortAscending());
    } else if (id == ID_SORT_ASCENDING || id == ID_SORT_DESCENDING) {
        sortBy(model_.sortColumn(), id == ID_SORT_ASCENDING);
    } else if (id == ID_LIST_SELECT_ALL || id == ID_LIST_SELECT_ALL_FILES) {
        selectAll(id == ID_LIST_SELECT_ALL_FILES);
    } else if (id == ID_LIST_OPEN) {
        openSelected();
    } else if (id == ID_LIST_SEARCH) {
        const std::vector<int> rows = selectedRows();
        // A search starts in the selected folder when exactly one folder row is selected, and in
        // the shown folder otherwise.
        const bool folderRow = rows.size() == 1 && model_.row(rows[0]).kind == kKindFolder;
        emit searchRequested(folderRow ? model_.row(rows[0]).item.id : folder_);
    } else if (IsFileCommand(id)) {
        // File commands are not carried out here; the signal passes them on.
        emit fileCommand(id);
    }
}

bool FileListCtrl::isChecked(int id) const {
    return IsChecked(menuState(), id);
}

ListMenuState FileListCtrl::menuState() const {
    ListMenuState state;
    state.viewStyle = style_;
    state.filter = filter();
    state.sortColumn = model_.sortColumn();
    state.sortAscending = model_.sortAscending();
    return state;
}

std::unique_ptr<QMenu> FileListCtrl::contextMenu() {
    ListMenuState state = menuState();
    const std::vector<int> rows = selectedRows();
    state.selectedRows = int(rows.size());
    // The context menu also needs the selection count, whether the single selected row is a
    // folder, and whether the clipboard holds files.
    state.singleRowIsFolder = rows.size() == 1 && model_.row(rows[0]).kind == kKindFolder;
    state.canPaste = HoldsFiles(QGuiApplication::clipboard()->mimeData());
    return BuildListContextMenu(state, this);
}

void FileListCtrl::showContextMenu(QWidget* view, const QPoint& at) {
    std::unique_ptr<QMenu> menu = contextMenu();
    if (const int id = CommandOf(menu->exec(view->mapToGlobal(at)))) execute(id);
}

bool FileListCtrl::eventFilter(QObject* watched, QEvent* event) {
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view && watched->parent()) view = qobject_cast<QAbstractItemView*>(watched->parent());
    // Events of views other than the one shown pass through untouched.
    if (!view || view != currentView()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            return dragEvent(view, event);
        default:
            break;
    }

    // Keys are taken only on the view itself, not on its viewport; Return opens a row only when
    // exactly one is selected, but is consumed either way.
    if (event->type() == QEvent::KeyPress && watched == view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const std::vector<int> rows = selectedRows();
            if (rows.size() == 1) openRow(rows.front());
            return true;
        }
        if (key == Qt::Key_Delete) {
            execute(ID_LIST_DELETE);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QPoint at = menuEvent->pos();
        if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
            // From the keyboard: just below the current row's caret.
            const QRect current = view->visualRect(selection_.currentIndex());
            // With no current row, the menu opens at (2, 14) of the viewport.
            at = (current.isValid() ? current.topLeft() : QPoint()) + QPoint(2, 14);
        }
        showContextMenu(view->viewport(), at);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
