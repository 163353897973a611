// The twenty transition effects of the effect display mode, as plain data:
// for a canvas of a given size, which rectangles of the new picture are
// copied where at each step, and how long each step waits before the next.
// No drawing here: the window side copies the strips and keeps the pacing.
#pragma once

#include <vector>

namespace pelora {

inline constexpr int kTransitionEffectCount = 20;
inline constexpr int kRowBand = 6;     // height of a row band
inline constexpr int kColumnBand = 8;  // width of a column band

// A plain copy of width x height pixels of the new picture from (sourceX,
// sourceY) to (x, y) on the canvas. The rectangles are the effect's own
// numbers: parts outside the picture or the canvas are simply not copied.
struct StripCopy {
    int x = 0, y = 0, width = 0, height = 0, sourceX = 0, sourceY = 0;
    bool operator==(const StripCopy&) const = default;
};

struct TransitionStep {
    std::vector<StripCopy> copies;
    int pauseMs = 0;  // wait after this step; 0 for the final whole copy
};

struct TransitionPlan {
    std::vector<TransitionStep> steps;  // the last one copies the whole picture
    bool cancellable = true;            // another picture may cut it short between steps
    // Each step covers every pixel an earlier step copied, with the same
    // pixels (the sliding effects): a late step may skip those before it.
    bool cumulative = false;
};

// The steps of effect `effect` (0..19) on a canvas of width x height, ending
// with the copy of the whole picture. An effect number outside 0..19 or an
// empty canvas gives only that final copy.
[[nodiscard]] TransitionPlan TransitionSteps(int effect, int width, int height);

// The part of `copy` that lies inside a picture and a canvas of width x
// height: width and height 0 when nothing is left.
[[nodiscard]] StripCopy ClippedCopy(const StripCopy& copy, int width, int height);

// The effect picked for a new picture: the millisecond tick count modulo 20.
[[nodiscard]] int EffectForTick(unsigned long long tickMs);

}  // namespace pelora
