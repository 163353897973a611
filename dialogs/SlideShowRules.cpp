/*
 * Applies the slide-show dialog's defaults, turns a millisecond delay into readable text, and
 * parses typed delay text back into clamped milliseconds.
 */
#include "dialogs/SlideShowRules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace pondel {

SlideValues WithDialogDefaults(SlideValues read) {
    if (read.delay == 0) read.delay = 3000;
    if (read.style == 0) read.style = 1;
    if (read.sequence == 0) read.sequence = 1;
    return read;
}

std::string DurationText(int d) {
    char text[64];
    // The unit pair follows the size: 59999 ms or less gives seconds and milliseconds, 90500 gives
    // "1 minute,30 second", 3600000 gives "1 hour,0 minute".
    if (d <= 59999) {
        std::snprintf(text, sizeof text, "%d second, %d milli", d / 1000, d % 1000);
    } else if (d <= 3599999) {
        std::snprintf(text, sizeof text, "%d minute,%d second", d / 60000, (d % 60000) / 1000);
    } else {
        std::snprintf(text, sizeof text, "%d hour,%d minute", d / 3600000, (d % 3600000) / 60000);
    }
    return text;
}

int DelayFromText(const std::string& text) {
    // strtoll sets ERANGE on overflow but never clears errno, so it is reset first; a negative
    // overflow still returns 0 through the check below.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < 0) return 0;
    if (value > kMaxSlideDelay || errno == ERANGE) return kMaxSlideDelay;
    return int(value);
}

}  // namespace pondel
