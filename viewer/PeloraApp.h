// The application object: the settings profile, the thumbnail database for
// the whole run, the start-up steps, and the two frames, of which exactly
// one is shown: the browser (CMainFrame) and the viewer (CViewFrame).
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "browser/FolderImageList.h"
#include "browser/ThumbStore.h"
#include "platform/Settings.h"

class QWidget;

namespace pelora {

class CMainFrame;
class CViewFrame;

class CPeloraApp : public QObject {
    Q_OBJECT
  public:
    explicit CPeloraApp(std::unique_ptr<Settings> settings, QObject* parent = nullptr);
    ~CPeloraApp() override;

    // Runs the start-up steps for the program's arguments (the bytes the
    // shell gave): the viewer on the path given, else the browser at the
    // last folder; then the first run's steps and the tip.
    void start(const std::vector<std::string>& arguments);

    // The handlers of the show-viewer and show-browser messages.
    void showViewer(const std::string& path);
    void showViewerOnList(const std::vector<ImageListRow>& rows, int openedRow);
    void showBrowser(const std::string& folder, const std::string& file);

    [[nodiscard]] CViewFrame* viewFrame() const { return viewFrame_.get(); }
    [[nodiscard]] CMainFrame* mainFrame() const { return mainFrame_.get(); }
    [[nodiscard]] QWidget* mainWindow() const { return mainWindow_; }
    [[nodiscard]] Settings& settings() { return *settings_; }
    [[nodiscard]] ThumbStore& thumbnails() { return thumbs_; }
    // Where the program writes its data: its own folder when writable,
    // else the per-user data folder. iData/ and Capture/ live there.
    [[nodiscard]] static std::string DataFolder();

  protected:
    bool event(QEvent* event) override;

  private:
    CViewFrame& ensureViewFrame();
    CMainFrame& ensureMainFrame();
    void makeMain(QWidget* frame);
    void viewerClosed(const std::string& currentPath);
    void runFirstRunSteps();

    std::unique_ptr<Settings> settings_;
    ThumbStore thumbs_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<CViewFrame> viewFrame_;
    QWidget* mainWindow_ = nullptr;
};

}  // namespace pelora
