// CRightBaseWnd: the browser's file list pane. A 26-pixel strip at the top
// for the frame's address box, the file list below it. Reads the list's
// view settings when made and writes them when it goes.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "browser/FileSearch.h"
#include "browser/FolderImageList.h"

namespace pelora {

class FileCommands;
class FileListCtrl;
class FileOperation;
class SearchListCtrl;
class Settings;
class ThumbStore;
class ThumbView;
class ThumbWorker;

class CRightBaseWnd : public QWidget {
    Q_OBJECT
  public:
    // `thumbnails` is for the thumbnail worker; `settings` outlives the pane.
    CRightBaseWnd(ThumbStore& thumbnails, Settings& settings, QWidget* parent = nullptr);
    ~CRightBaseWnd() override;

    // The strip above the list; its layout is empty for the frame to fill.
    [[nodiscard]] QWidget* addressStrip() const { return strip_; }
    [[nodiscard]] FileListCtrl* list() const { return list_; }
    [[nodiscard]] ThumbView* thumbnailView() const { return thumbView_; }
    [[nodiscard]] ThumbWorker* thumbnailWorker() const { return thumbWorker_; }
    // The file operations of the pane's lists, and the folder list's commands.
    [[nodiscard]] FileOperation& operations() const { return *operations_; }
    [[nodiscard]] FileCommands& listCommands() const { return *listCommands_; }
    // The search results' commands; null until the results were first shown.
    [[nodiscard]] FileCommands* searchCommands() const { return searchCommands_; }
    // Files dropped on a folder of the tree.
    void transferFiles(const std::vector<std::string>& paths, const std::string& folder, bool copy);

    void showFolder(const std::string& id);
    void refresh();
    void selectFile(const std::string& path);
    [[nodiscard]] std::string currentFolder() const;

    // The browser's view, filter, sort, selection, open and file commands,
    // for the list shown.
    void execute(int id);
    [[nodiscard]] bool isChecked(int id) const;

    // The search results in place of the folder list (made on first use),
    // and the folder list again.
    void showSearchList();
    void showFolderList();
    [[nodiscard]] bool searchListShown() const;
    // The folder list or the search results, whichever shows.
    [[nodiscard]] FileListCtrl* shownList() const;
    // Null until first used.
    [[nodiscard]] SearchListCtrl* searchList() const { return search_; }
    [[nodiscard]] ThumbWorker* searchThumbnailWorker() const { return searchThumbWorker_; }
    // A search begins (the rows go, thumbnails start over) and finds
    // entries; its thumbnail pass takes the rows as they come.
    void beginSearchResults();
    void addSearchResults(const std::vector<pelora::FoundEntry>& found);

  signals:
    void folderEntered(const std::string& id);
    void openImages(const std::vector<pelora::ImageListRow>& rows, int openedRow);
    void statusText(const QString& text);
    void previewRequested(const std::string& path);
    void fileCommand(int id);
    void searchRequested(const std::string& folderId);
    // Copy To, Move To, Delete, ... on the search results (their selection).
    void searchFileCommand(int id);

  private:
    void paintBackground(int style);
    // Thumbnails are made only in thumbnail style: on screen first.
    void startThumbnails();
    void makeSearchList();
    void startSearchThumbnails();

    ThumbStore& thumbnails_;
    Settings& settings_;
    QWidget* strip_;
    FileListCtrl* list_;
    ThumbView* thumbView_;
    ThumbWorker* thumbWorker_;
    FileOperation* operations_;
    FileCommands* listCommands_;
    SearchListCtrl* search_ = nullptr;
    FileCommands* searchCommands_ = nullptr;
    ThumbView* searchThumbView_ = nullptr;
    ThumbWorker* searchThumbWorker_ = nullptr;
};

}  // namespace pelora
