// CMainFrame: the browser's top-level window. The folder tree above the
// preview on the left, the file list (with its address box) on the right,
// a toolbar with the Style, Filter and Sort drop-downs, one status pane.
// The panes do the work; the frame wires them to each other and to the
// application, and keeps its layout in the settings.
#pragma once

#include <QMainWindow>
#include <map>
#include <string>
#include <vector>

#include "browser/FolderImageList.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace pelora {

class CLeftBaseWnd;
class CPreviewWnd;
class CRightBaseWnd;
class FolderAddressBox;
class Settings;
class ThumbStore;

// The browser frame's values in section "Layout".
struct MainFrameSettings {
    int left = 66, top = 66, right = 736, bottom = 636;
    int leftWidth = 200;   // LeftVieWidth
    int treeHeight = 300;  // LeftViewHgh

    [[nodiscard]] static MainFrameSettings read(const Settings& settings);
    void write(Settings& settings) const;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    CMainFrame(Settings& settings, ThumbStore& thumbnails, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // WM_BROWSER_GOTO_FOLDER and WM_BROWSER_SELECT_FILE.
    void goToFolder(const std::string& folder);
    void selectFile(const std::string& path);

    // Search: the search form in the tree's place, with that folder (empty:
    // the tree's), and the search results in the folder list's. Folder: the
    // tree and the folder list again.
    void showSearch(const std::string& folderId = {});
    void showFolders();
    [[nodiscard]] bool searchShown() const;

    [[nodiscard]] QAction* action(int id) const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] CLeftBaseWnd* folderTree() const { return tree_; }
    [[nodiscard]] CRightBaseWnd* fileList() const { return list_; }

  signals:
    // An image row was opened: the application shows the viewer.
    void openImages(const std::vector<ImageListRow>& rows, int openedRow);
    // The frame closes: the program ends.
    void closing();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void createActions();
    void createMenus();
    void createToolbar();
    void createPanes();
    void connectPanes();
    QMenu* dropDownMenu(const std::vector<int>& ids, const QString& title);
    void run(int id);
    void updateChecks();
    void saveSettings();

    Settings& settings_;
    ThumbStore& thumbnails_;
    std::map<int, QAction*> actions_;
    QToolBar* toolbar_ = nullptr;
    QLabel* status_ = nullptr;
    QSplitter* columns_ = nullptr;
    QSplitter* leftRows_ = nullptr;
    CLeftBaseWnd* tree_ = nullptr;
    CPreviewWnd* preview_ = nullptr;
    CRightBaseWnd* list_ = nullptr;
    FolderAddressBox* address_ = nullptr;
};

}  // namespace pelora
