// CViewFrame: the viewer's top-level window. It owns the folder image list
// and the document of the picture shown, holds the image view as its client,
// and carries the toolbar, the menus and accelerators, the six status panes
// and the title. It shows the list's current item in the view.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <array>
#include <memory>

#include "browser/FolderImageList.h"
#include "viewer/CaptureCommand.h"
#include "viewer/ImageDocument.h"
#include "viewer/SaveAs.h"
#include "viewer/ViewerCommands.h"

class QLabel;
class QMenu;
class QToolBar;

namespace pelora {

class CDockBar;
class CFileStripWnd;
class CImageView;
class DesktopWallpaper;
class Settings;
class ThumbStore;

class CViewFrame : public QMainWindow, private FolderImageListener {
    Q_OBJECT
  public:
    explicit CViewFrame(Settings& settings, QWidget* parent = nullptr);
    // The filestrip takes its thumbnails from `thumbs` (without one it decodes).
    CViewFrame(Settings& settings, ThumbStore& thumbs, QWidget* parent = nullptr);
    ~CViewFrame() override;

    // Rebuilds the image list for the file's folder and shows the file.
    void openFile(const std::string& path);  // the file system's bytes
    // The images of the browser's list, the opened row current.
    void openList(const std::vector<ImageListRow>& rows, int openedRow);
    void openFile(const QString& path);  // as typed or picked
    void toggleFullScreen();

    [[nodiscard]] CImageView* view() const { return view_; }
    [[nodiscard]] CImageDocument& document() { return document_; }
    [[nodiscard]] FolderImageList& imageList() { return list_; }
    [[nodiscard]] QAction* action(int id) const { return actions_[id]; }
    [[nodiscard]] QString statusPaneText(int pane) const;
    // Save As's dialog and failure notice (tests put in their own).
    void setSaveAsHooks(SaveAsHooks hooks) { saveAsHooks_ = std::move(hooks); }
    [[nodiscard]] const SaveAsHooks& saveAsHooks() const { return saveAsHooks_; }
    // The desktop the Wallpaper commands set (made on first use unless given).
    void setDesktopWallpaper(std::unique_ptr<DesktopWallpaper> wallpaper);
    // The filestrip bar and its window; null until first shown.
    [[nodiscard]] CDockBar* stripBar() const { return stripBar_; }
    [[nodiscard]] CFileStripWnd* strip() const { return strip_; }

  signals:
    // A double click on the picture: back to the browser at this file.
    void browserRequested(const std::string& file);
    // The frame closes (and goes away); the file it showed.
    void closing(const std::string& file);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CViewFrame(Settings& settings, ThumbStore* thumbs, QWidget* parent);
    void currentItemShown(const std::string& path, uint16_t formatCode) override;
    void createMenus();
    void createToolbar();
    void createStatusBar();
    QMenu* createZoomToMenu(const std::vector<int>& ids, const QString& title);
    void connectCommands();
    void updateCommandStates();
    // Start/Stop with the slide-show values as they are stored now.
    void startStopSlideShow();
    void refreshStatus();
    void showOpenDialog();
    void setToolbarText(bool on);
    void saveSettings();
    void backToBrowser();
    void saveAs(int id);
    void wallpaperCommand(int id);
    void capture(CaptureMode mode);
    void createStripBar();
    void toggleStrip();
    // Whether a double click or close may run now; if not, the strip's
    // worker stops at its next item and runs it then.
    [[nodiscard]] bool idleFor(IdleQuery query);
    void stripPassFinished();

    Settings& settings_;
    FolderImageList list_;
    CImageDocument document_;
    CImageView* view_;
    CommandActions actions_;
    QToolBar* toolbar_ = nullptr;
    QMenu* zoomMenu_ = nullptr;     // the Zoom drop-down, with the lock percentage
    QMenu* contextMenu_ = nullptr;  // the view's context menu
    std::array<QLabel*, 6> panes_{};
    QRect savedGeometry_;  // before full screen
    int dockShowing_ = 1;  // kept for the filestrip bar
    bool statusBarVisible_ = true;
    bool toolbarVisible_ = true;
    SaveAsHooks saveAsHooks_ = StandardSaveAsHooks();
    std::unique_ptr<DesktopWallpaper> wallpaper_;

    // The filestrip bar, made when first shown. Its thumbnails come from the
    // shared database, or, when none was given, from an empty one never opened.
    std::unique_ptr<ThumbStore> ownThumbs_;
    ThumbStore* thumbs_ = nullptr;
    CDockBar* stripBar_ = nullptr;
    CFileStripWnd* strip_ = nullptr;
};

}  // namespace pelora
