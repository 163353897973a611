// The Slide Show Setting dialog's rules without a window.
#pragma once

#include <string>

namespace pondel {

inline constexpr int kMaxSlideDelay = 86400000;  // one day in milliseconds

// The five slide-show values as the dialog edits them.
struct SlideValues {
    int delay = 0;     // milliseconds
    int style = 0;     // 1 basic, 2 with effect
    int sequence = 0;  // 1 forward, 2 reverse, 3 random
    int repeat = 0;
    int fullScreen = 0;
};

// Values as read (0 for any that cannot be read) with the dialog's
// defaults put in for zero delay, style and sequence.
[[nodiscard]] SlideValues WithDialogDefaults(SlideValues read);
// "3 second, 0 milli", "1 minute,30 second", "1 hour,0 minute".
[[nodiscard]] std::string DurationText(int delayMs);
// The delay typed into the edit: its leading decimal number, clamped to
// 0 .. kMaxSlideDelay; text that is no number reads as 0.
[[nodiscard]] int DelayFromText(const std::string& text);

}  // namespace pondel
