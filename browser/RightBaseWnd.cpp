/*
 * Builds the file pane: the address strip over the folder list, a thumbnail worker fed from the
 * list's model, and one FileOperation shared by the folder list's commands and, once made, the
 * search results' commands. The results are a second list built on first use in the layout slot
 * after the folder list; at most one of the two is visible, and shownList picks it, so execute and
 * isChecked act on what the user sees. Thumbnails are made only in thumbnail style, aimed first at
 * the visible rows and re-aimed on scrolling.
 */
#include "browser/RightBaseWnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "browser/FileCommands.h"
#include "browser/FileListCommands.h"
#include "browser/FileListCtrl.h"
#include "browser/FileListSettings.h"
#include "browser/SearchListCtrl.h"
#include "browser/ThumbView.h"
#include "browser/ThumbWorker.h"
#include "platform/ShellNamespace.h"

namespace pelora {
namespace {

constexpr int kStripHeight = 26;

}  // namespace

// thumbWorker_ reads list_->model() here, which works because list_ is declared, and so built,
// before thumbWorker_.
CRightBaseWnd::CRightBaseWnd(ThumbStore& thumbnails, Settings& settings, QWidget* parent)
    : QWidget(parent),
      thumbnails_(thumbnails),
      settings_(settings),
      strip_(new QWidget(this)),
      list_(new FileListCtrl(this)),
      thumbView_(new ThumbView),
      thumbWorker_(new ThumbWorker(thumbnails, list_->model(), 0, this)),
      operations_(new FileOperation(this)),
      listCommands_(nullptr) {
    // The folder list's commands reach the list only through these callbacks; in a virtual folder
    // the folder callback yields an empty path.
    FileCommandHost host;
    host.selectedPaths = [this] { return list_->selectedPaths(); };
    host.folder = [this] {
        const std::string folder = list_->currentFolder();
        return shell::IsVirtual(folder) ? std::string() : folder;
    };
    host.addFiles = [this](const std::vector<std::string>& paths) { list_->addFiles(paths); };
    // Files moved out of the shown folder are dropped from it simply by reading the folder again.
    host.movedAway = [this] { list_->refresh(); };
    host.refresh = [this] { list_->refresh(); };
    host.setWatchEnabled = [this](bool enabled) { list_->watcher().setEnabled(enabled); };
    host.focus = [this] {
        if (QWidget* view = list_->currentView()) view->setFocus();
    };
    // Made only after the host is filled, since the host is moved into it.
    listCommands_ = new FileCommands(*operations_, std::move(host), this);

    strip_->setFixedHeight(kStripHeight);
    strip_->setAutoFillBackground(true);
    QPalette stripPalette = strip_->palette();  // the strip keeps the window's colour
    stripPalette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Window));
    strip_->setPalette(stripPalette);
    auto* stripLayout = new QHBoxLayout(strip_);
    // No margins, so the frame's widgets fill the 26-pixel strip edge to edge.
    stripLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip_);
    // Stretch 1: the list takes all the height below the fixed strip.
    layout->addWidget(list_, 1);
    setAutoFillBackground(true);

    connect(list_, &FileListCtrl::folderEntered, this, &CRightBaseWnd::folderEntered);
    connect(list_, &FileListCtrl::openImages, this, &CRightBaseWnd::openImages);
    connect(list_, &FileListCtrl::statusText, this, &CRightBaseWnd::statusText);
    connect(list_, &FileListCtrl::previewRequested, this, &CRightBaseWnd::previewRequested);
    // Qt calls slots in connection order, so FileCommands runs each command before the pane
    // re-emits it.
    connect(list_, &FileListCtrl::fileCommand, listCommands_, &FileCommands::run);
    connect(list_, &FileListCtrl::fileCommand, this, &CRightBaseWnd::fileCommand);
    // A copy dropped onto a folder row passes false as the last argument; a copy onto empty space,
    // or any move, passes true.
    connect(list_, &FileListCtrl::filesDropped, listCommands_,
            [this](const std::vector<std::string>& paths, const std::string& folder, bool copy,
                   bool onRow) {
                // On empty space or moved: the list reads its folder again.
                listCommands_->transfer(paths, folder, copy, !onRow || !copy);
            });
    connect(list_, &FileListCtrl::searchRequested, this, &CRightBaseWnd::searchRequested);
    connect(list_, &FileListCtrl::viewStyleChanged, this, &CRightBaseWnd::paintBackground);

    list_->setThumbnailView(thumbView_);
    // A fill stops the pass; the new rows get theirs, the cells on screen
    // first, and scrolling re-aims the worker.
    connect(list_, &FileListCtrl::rowsFilled, this, &CRightBaseWnd::startThumbnails);
    connect(list_, &FileListCtrl::viewStyleChanged, this, &CRightBaseWnd::startThumbnails);
    // Tied to the worker as context, so the connection ends with it; range changes outside
    // thumbnail style are ignored.
    connect(thumbView_, &ThumbView::visibleRangeChanged, thumbWorker_, [this](int first, int last) {
        if (list_->viewStyle() == kStyleThumbnail) thumbWorker_->aimAt(first, last);
    });

    // Settings are applied before the first paint so the background matches the stored view style.
    list_->applySettings(FileListSettings::read(settings_));
    paintBackground(list_->viewStyle());
}

CRightBaseWnd::~CRightBaseWnd() {
    // Only the folder list's settings are written; the search list's own are not kept.
    list_->currentSettings().write(settings_);
}

void CRightBaseWnd::paintBackground(int style) {
    QPalette palette = this->palette();
    // Thumbnail style gets a grey-green backdrop, every other style white.
    palette.setColor(QPalette::Window,
                     style == kStyleThumbnail ? QColor(175, 175, 155) : QColor(Qt::white));
    setPalette(palette);
}

void CRightBaseWnd::startThumbnails() {
    // Runs on each fill and style change: outside thumbnail style the worker stops; otherwise the
    // pass restarts and, when any row is visible (first <= last), is aimed at those rows.
    if (list_->viewStyle() != kStyleThumbnail) {
        thumbWorker_->stop();
        return;
    }
    thumbWorker_->start();
    const auto [first, last] = thumbView_->visibleRows();
    if (first <= last) thumbWorker_->aimAt(first, last);
}

void CRightBaseWnd::transferFiles(const std::vector<std::string>& paths, const std::string& folder,
                                  bool copy) {
    listCommands_->transfer(paths, folder, copy, false);
}

void CRightBaseWnd::showFolder(const std::string& id) {
    list_->showFolder(id);
}

void CRightBaseWnd::refresh() {
    list_->refresh();
}

void CRightBaseWnd::selectFile(const std::string& path) {
    list_->selectFile(path);
}

std::string CRightBaseWnd::currentFolder() const {
    return list_->currentFolder();
}

void CRightBaseWnd::execute(int id) {
    // Ids from ID_FILTER_FOLDERS through ID_FILTER_HIDDEN, inclusive, count as filter commands.
    shownList()->execute(id);
    // The filter is every list's: the folder list behind the results follows.
    if (searchListShown() && id >= ID_FILTER_FOLDERS && id <= ID_FILTER_HIDDEN) list_->refresh();
}

bool CRightBaseWnd::isChecked(int id) const {
    return shownList()->isChecked(id);
}

// showSearchList and both result methods call this first; only the first call builds the results
// list, its thumbnail view and worker, and its commands.
void CRightBaseWnd::makeSearchList() {
    if (search_) return;
    search_ = new SearchListCtrl(this);
    searchThumbView_ = new ThumbView;
    search_->setThumbnailView(searchThumbView_);
    searchThumbWorker_ = new ThumbWorker(thumbnails_, search_->model(), 0, this);
    search_->applySettings(list_->currentSettings());  // starts as the folder list looks
    // Stays hidden until showSearchList swaps it in.
    search_->hide();
    // Inserted right after the folder list with the same stretch, so swapping visibility swaps
    // which one fills the space below the strip; the cast relies on the constructor's QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->indexOf(list_) + 1, search_, 1);

    connect(search_, &FileListCtrl::folderEntered, this, &CRightBaseWnd::folderEntered);
    connect(search_, &FileListCtrl::openImages, this, &CRightBaseWnd::openImages);
    connect(search_, &FileListCtrl::previewRequested, this, &CRightBaseWnd::previewRequested);
    // The results' file commands: nothing pastes into them; what was moved
    // away or deleted leaves the results.
    FileCommandHost host;
    host.selectedPaths = [this] { return search_->selectedPaths(); };
    host.folder = [] { return std::string(); };
    host.movedAway = [this] { search_->removeRows(search_->selectedRows()); };
    host.focus = [this] {
        if (QWidget* view = search_->currentView()) view->setFocus();
    };
    searchCommands_ = new FileCommands(*operations_, std::move(host), this);
    connect(search_, &FileListCtrl::fileCommand, searchCommands_, &FileCommands::run);
    connect(search_, &FileListCtrl::fileCommand, this, &CRightBaseWnd::searchFileCommand);
    // Unlike the folder list's drop, the last argument is always false here, whatever the target
    // row.
    connect(search_, &FileListCtrl::filesDropped, searchCommands_,
            [this](const std::vector<std::string>& paths, const std::string& folder, bool copy,
                   bool) { searchCommands_->transfer(paths, folder, copy, false); });
    connect(search_, &FileListCtrl::searchRequested, this, &CRightBaseWnd::searchRequested);
    // A style change repaints the backdrop and restarts or stops the results' thumbnails, as
    // startThumbnails does for the folder list.
    connect(search_, &FileListCtrl::viewStyleChanged, this, [this](int style) {
        paintBackground(style);
        startSearchThumbnails();
    });
    connect(searchThumbView_, &ThumbView::visibleRangeChanged, searchThumbWorker_,
            [this](int first, int last) {
                if (search_->viewStyle() == kStyleThumbnail) searchThumbWorker_->aimAt(first, last);
            });
}

void CRightBaseWnd::showSearchList() {
    makeSearchList();
    if (search_->isVisible()) return;
    // Focus moves to the results only if it was inside the folder list, so focus elsewhere stays
    // put.
    const bool hadFocus = list_->isAncestorOf(QApplication::focusWidget());
    list_->hide();
    search_->show();
    paintBackground(search_->viewStyle());
    if (hadFocus && search_->currentView()) search_->currentView()->setFocus();
}

void CRightBaseWnd::showFolderList() {
    // Nothing to do when the results were never made or are already hidden.
    if (!search_ || search_->isHidden()) return;
    search_->hide();
    list_->show();
    paintBackground(list_->viewStyle());
}

bool CRightBaseWnd::searchListShown() const {
    // isHidden, not isVisible: it reports the pane's own choice even while the window itself is
    // not shown.
    return search_ && !search_->isHidden();
}

FileListCtrl* CRightBaseWnd::shownList() const {
    return searchListShown() ? search_ : list_;
}

// Clears the previous results and restarts the pass; rows from later addSearchResults calls join
// it without a restart.
void CRightBaseWnd::beginSearchResults() {
    makeSearchList();
    search_->beginResults();
    startSearchThumbnails();
}

void CRightBaseWnd::addSearchResults(const std::vector<FoundEntry>& found) {
    makeSearchList();
    search_->addResults(found);
}

// search_ and searchThumbWorker_ must already exist; both callers run only after makeSearchList.
void CRightBaseWnd::startSearchThumbnails() {
    if (search_->viewStyle() != kStyleThumbnail) {
        searchThumbWorker_->stop();
        return;
    }
    // Rows added later join the pass as they come.
    searchThumbWorker_->start();
    const auto [first, last] = searchThumbView_->visibleRows();
    if (first <= last) searchThumbWorker_->aimAt(first, last);
}

}  // namespace pelora
