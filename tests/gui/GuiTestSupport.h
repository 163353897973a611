// Helpers of the user-interface tests: a QApplication on the offscreen
// platform (set by the test's environment), solid BMP fixtures written by our
// own BMP saver, and waiting for the event loop.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace pelora::test {

// Writes a width x height 24-bit BMP of one colour (0xRRGGBB).
void WriteSolidBmp(const std::string& path, int width, int height, uint32_t rgb);

// Runs the event loop until `done` holds or `milliseconds` passed.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);
// Runs the event loop for `milliseconds`.
void Pause(int milliseconds);

}  // namespace pelora::test
