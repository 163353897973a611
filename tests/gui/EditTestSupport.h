// Helpers of the editing commands' tests: a viewer frame over a scratch
// folder, two-colour fixtures, and a hand for modal dialogs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "image/ImgFile.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/EditCommands.h"
#include "viewer/ImageView.h"
#include "viewer/ViewFrame.h"

namespace pelora::test {

// Writes a 24-bit BMP: the left half `left`, the right half `right` (0xRRGGBB).
void WriteTwoColourBmp(const std::string& path, int width, int height, uint32_t left,
                       uint32_t right);

struct FileInfo {
    int width = 0, height = 0;
    int result = -1;
};
// Loads a file with the program's own codecs: its size and result code.
FileInfo LoadInfo(const std::string& path, CImgFile* keep = nullptr);

// A shown viewer frame over a scratch folder.
struct EditFixture {
    EditFixture()
        : settings(QString::fromStdString(dir.file("profile.ini"))),
          frame(settings),
          target{&frame, frame.imageList(), frame.document()} {
        frame.resize(600, 500);
        frame.show();
    }
    [[nodiscard]] bool open(const std::string& path) {
        frame.openFile(path);
        return WaitUntil([&] {
            return !frame.view()->loading() && frame.view()->shown().file == path &&
                   frame.view()->shown().loaded;
        });
    }
    [[nodiscard]] bool shows(const std::string& path) {
        return WaitUntil([&] {
            return !frame.view()->loading() && frame.imageList().currentPath() == path &&
                   frame.view()->shown().file == path && frame.view()->shown().loaded;
        });
    }

    ScratchDir dir;
    Settings settings;
    CViewFrame frame;
    EditTarget target;
};

}  // namespace pelora::test
