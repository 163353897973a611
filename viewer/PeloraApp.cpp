#include "viewer/PeloraApp.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QRect>
#include <QStandardPaths>
#include <filesystem>

#include "image/Orientation.h"
#include "platform/FilePath.h"
#include "viewer/AppMessages.h"
#include "viewer/MainFrame.h"
#include "viewer/ShellCommands.h"
#include "viewer/StatusText.h"
#include "viewer/ViewFrame.h"

namespace pelora {
namespace {

// A frame's stored rectangle, at least 100 pixels each way.
QRect FrameRect(int left, int top, int right, int bottom) {
    return QRect(left, top, std::max(right - left, 100), std::max(bottom - top, 100));
}

}  // namespace

CPeloraApp::CPeloraApp(std::unique_ptr<Settings> settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    // Photographs are shown the way the camera was held unless turned off.
    SetAutoRotate(settings_->readInt("Info", "autoRotate", 1) != 0);
    // A database that cannot be opened leaves the browser without stored
    // thumbnails; it still makes them.
    (void)thumbs_.open(DataFolder() + "/iData");
}

CPeloraApp::~CPeloraApp() {
    // The frames go first: their workers may still hold the database.
    viewFrame_.reset();
    mainFrame_.reset();
    thumbs_.close();
}

std::string CPeloraApp::DataFolder() {
    const std::string program = PathBytes(QCoreApplication::applicationDirPath());
    if (!program.empty() && ::access(program.c_str(), W_OK) == 0) return program;
    return PathBytes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

void CPeloraApp::start(const std::vector<std::string>& arguments) {
    std::string path = CommandLinePath(arguments);
    std::error_code error;
    if (!path.empty() && std::filesystem::is_directory(path, error)) {
        // A folder on the command line is browsed, not viewed.
        showBrowser(path, std::string());
    } else if (!path.empty()) {
        showViewer(path);
    } else {
        // The last folder, or Home when there is none or it is gone.
        std::string folder = PathBytes(settings_->readString("Info", "bfolder"));
        if (folder.empty() || !std::filesystem::is_directory(folder, error))
            folder = PathBytes(QDir::homePath());
        showBrowser(folder, std::string());
    }
    if (settings_->readInt("Info", "fAsso", 0) == 0) runFirstRunSteps();
    if (settings_->readInt("Info", "tip", 1) != 0) {
        settings_->writeInt("info", "tip", ShowTipOfTheDay(mainWindow_, 1));
        settings_->sync();
    }
}

void CPeloraApp::runFirstRunSteps() {
    // No Flash control exists here to register (its placeholder needs none).
    RunFileAssociations(mainWindow_);
    settings_->writeInt("Info", "fAsso", 1);
    settings_->writeString("Capture", "location", DisplayPath(DataFolder()) + "/Capture/");
    settings_->sync();
}

bool CPeloraApp::event(QEvent* event) {
    if (event->type() == EventType(WM_APP_SHOW_VIEWER)) {
        auto* show = static_cast<ShowViewerEvent*>(event);
        if (show->openedRow >= 0) {
            showViewerOnList(show->rows, show->openedRow);
        } else {
            showViewer(show->path);
        }
        return true;
    }
    if (event->type() == EventType(WM_APP_SHOW_BROWSER)) {
        auto* show = static_cast<ShowBrowserEvent*>(event);
        showBrowser(show->folder, show->file);
        return true;
    }
    return QObject::event(event);
}

CViewFrame& CPeloraApp::ensureViewFrame() {
    if (!viewFrame_) {
        viewFrame_ = std::make_unique<CViewFrame>(*settings_, thumbs_);
        const ViewFrameSettings stored = ViewFrameSettings::read(*settings_);
        viewFrame_->setGeometry(FrameRect(stored.left, stored.top, stored.right, stored.bottom));
        connect(viewFrame_.get(), &CViewFrame::browserRequested, this,
                [this](const std::string& file) {
                    auto* show = new ShowBrowserEvent;
                    show->file = file;
                    QCoreApplication::postEvent(this, show);
                });
        connect(viewFrame_.get(), &CViewFrame::closing, this, &CPeloraApp::viewerClosed);
    }
    return *viewFrame_;
}

CMainFrame& CPeloraApp::ensureMainFrame() {
    if (!mainFrame_) {
        mainFrame_ = std::make_unique<CMainFrame>(*settings_, thumbs_);
        const MainFrameSettings stored = MainFrameSettings::read(*settings_);
        mainFrame_->setGeometry(FrameRect(stored.left, stored.top, stored.right, stored.bottom));
        connect(mainFrame_.get(), &CMainFrame::openImages, this,
                [this](const std::vector<ImageListRow>& rows, int openedRow) {
                    auto* show = new ShowViewerEvent;
                    show->rows = rows;
                    show->openedRow = openedRow;
                    QCoreApplication::postEvent(this, show);
                });
        // Closing the browser ends the program, whatever else is hidden.
        connect(mainFrame_.get(), &CMainFrame::closing, this, [] { QCoreApplication::quit(); });
    }
    return *mainFrame_;
}

void CPeloraApp::makeMain(QWidget* frame) {
    mainWindow_ = frame;
    frame->show();
    frame->raise();
    frame->activateWindow();
    if (mainFrame_ && mainFrame_.get() != frame) mainFrame_->hide();
    if (viewFrame_ && viewFrame_.get() != frame) viewFrame_->hide();
}

void CPeloraApp::showViewer(const std::string& path) {
    CViewFrame& frame = ensureViewFrame();
    makeMain(&frame);
    frame.openFile(path);
}

void CPeloraApp::showViewerOnList(const std::vector<ImageListRow>& rows, int openedRow) {
    CViewFrame& frame = ensureViewFrame();
    makeMain(&frame);
    frame.openList(rows, openedRow);
}

void CPeloraApp::showBrowser(const std::string& folder, const std::string& file) {
    const bool created = !mainFrame_;
    CMainFrame& frame = ensureMainFrame();
    makeMain(&frame);
    if (!folder.empty()) {
        frame.goToFolder(folder);
    } else if (created) {
        // The last folder, or Home when there is none or it is gone.
        std::string start =
            file.empty() ? std::string() : std::filesystem::path(file).parent_path().string();
        std::error_code error;
        if (start.empty() || !std::filesystem::is_directory(start, error))
            start = PathBytes(QDir::homePath());
        frame.goToFolder(start);
    }
    if (!file.empty()) frame.selectFile(file);
}

void CPeloraApp::viewerClosed(const std::string& currentPath) {
    // The viewer goes away; the browser comes back with its file selected.
    // Shown at once, so that the program does not end with its last window.
    showBrowser(std::string(), currentPath);
    if (viewFrame_) viewFrame_.release()->deleteLater();
}

}  // namespace pelora
