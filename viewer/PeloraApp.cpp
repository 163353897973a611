#include "viewer/PeloraApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "viewer/StatusText.h"
#include "viewer/ViewFrame.h"

namespace pelora {

CPeloraApp::CPeloraApp(std::unique_ptr<Settings> settings) : settings_(std::move(settings)) {}

CPeloraApp::~CPeloraApp() = default;

QString CPeloraApp::applicationFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + '/';
}

void CPeloraApp::start(const std::vector<std::string>& arguments) {
    std::string path = CommandLinePath(arguments);
    if (!path.empty()) {
        showViewer(path);
    } else {
        CViewFrame& frame = ensureViewFrame();
        frame.show();
    }
    if (settings_->readInt("Info", "fAsso", 0) == 0) runFirstRunSteps();
}

void CPeloraApp::runFirstRunSteps() {
    // No Flash control and no file-association library exist here; what
    // remains of the first run is the capture folder.
    QString capture = applicationFolder() + "Capture/";
    if (!QFileInfo(applicationFolder()).isWritable()) {
        capture = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Capture/";
    }
    settings_->writeString("Capture", "location", capture);
    settings_->writeInt("Info", "fAsso", 1);
    settings_->sync();
}

CViewFrame& CPeloraApp::ensureViewFrame() {
    if (!viewFrame_) {
        viewFrame_ = std::make_unique<CViewFrame>(*settings_);
        ViewFrameSettings stored = ViewFrameSettings::read(*settings_);
        viewFrame_->setGeometry(stored.left, stored.top, std::max(stored.right - stored.left, 100),
                                std::max(stored.bottom - stored.top, 100));
    }
    return *viewFrame_;
}

void CPeloraApp::showViewer(const std::string& path) {
    CViewFrame& frame = ensureViewFrame();
    frame.show();
    frame.openFile(path);
}

}  // namespace pelora
