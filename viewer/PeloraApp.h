// The application object: the settings profile, the start-up steps and the
// frame that is shown. Until the browser frame exists, the viewer is the
// program's only frame.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/Settings.h"

namespace pelora {

class CViewFrame;

class CPeloraApp {
  public:
    explicit CPeloraApp(std::unique_ptr<Settings> settings);
    ~CPeloraApp();

    // Runs the start-up steps for the program's arguments: the viewer on the
    // path given, or an empty viewer ready for File > Open.
    // `arguments` are the program's arguments as the bytes the shell gave.
    void start(const std::vector<std::string>& arguments);
    // Shows the viewer on one file, or a folder's first image (the
    // show-viewer handler for a path).
    void showViewer(const std::string& path);

    [[nodiscard]] CViewFrame* viewFrame() const { return viewFrame_.get(); }
    [[nodiscard]] Settings& settings() { return *settings_; }
    // The folder of the executable, with a trailing separator.
    [[nodiscard]] static QString applicationFolder();

  private:
    CViewFrame& ensureViewFrame();
    void runFirstRunSteps();

    std::unique_ptr<Settings> settings_;
    std::unique_ptr<CViewFrame> viewFrame_;
};

}  // namespace pelora
