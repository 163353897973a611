/*
 * Writes solid-colour BMP fixtures through the codec's own BMP saver and keeps the Qt event loop
 * running while a test waits on a condition. Pause is WaitUntil with a condition that never holds,
 * so it always runs for the full time.
 */
#include "tests/gui/GuiTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>

#include "image/codecs/Bmp.h"
#include "tests/support/Records.h"

namespace pelora::test {

void WriteSolidBmp(const std::string& path, int width, int height, uint32_t rgb) {
    TestRecord record(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            record.set(x, y, rgb);
    const int32_t options[4] = {};
    if (SaveBmp(path.c_str(), record.image, options) != 0)
        throw std::runtime_error("cannot write " + path);
}

bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before each pass, so one that already holds returns true without
    // processing any events. The timeout is checked only between passes of about 10 ms, so it can
    // overshoot slightly.
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace pelora::test

namespace pelora::test {

void Pause(int milliseconds) {
    (void)WaitUntil([] { return false; }, milliseconds);
}

}  // namespace pelora::test
