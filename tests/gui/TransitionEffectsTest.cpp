// The strips of the twenty transition effects on a small canvas, written out
// by hand from the effects' rules: the first and the last step of each
// effect, its number of steps and pause, then the whole picture.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "viewer/TransitionEffects.h"

namespace pelora {
namespace {

using Copies = std::vector<StripCopy>;

// {x, y, width, height, sourceX, sourceY}
struct EffectCase {
    int effect;
    int steps;  // before the final whole copy
    int pauseMs;
    bool cancellable;
    Copies first, last;
};

// Canvas 40 x 30: H / 2 = 15, W / 2 = 20.
const EffectCase kCases[] = {
    {0, 5, 10, true, {{0, 0, 40, 6, 0, 0}}, {{0, 24, 40, 6, 0, 24}}},
    // From H - 6 while y > 0: rows 0..5 come only with the whole picture.
    {1, 4, 10, true, {{0, 24, 40, 6, 0, 24}}, {{0, 6, 40, 6, 0, 6}}},
    {2, 5, 10, true, {{0, 0, 8, 30, 0, 0}}, {{32, 0, 8, 30, 32, 0}}},
    {3, 4, 10, true, {{32, 0, 8, 30, 32, 0}}, {{8, 0, 8, 30, 8, 0}}},
    {4,
     3,
     10,
     true,
     {{0, 0, 40, 6, 0, 0}, {0, 24, 40, 6, 0, 24}},
     {{0, 12, 40, 6, 0, 12}, {0, 12, 40, 6, 0, 12}}},
    // y2 starts at H - H / 2 - 6, above y1, and moves down.
    {5,
     3,
     10,
     true,
     {{0, 15, 40, 6, 0, 15}, {0, 9, 40, 6, 0, 9}},
     {{0, 3, 40, 6, 0, 3}, {0, 21, 40, 6, 0, 21}}},
    {6,
     3,
     10,
     true,
     {{0, 0, 8, 30, 0, 0}, {32, 0, 8, 30, 32, 0}},
     {{16, 0, 8, 30, 16, 0}, {16, 0, 8, 30, 16, 0}}},
    {7,
     3,
     10,
     true,
     {{20, 0, 8, 30, 20, 0}, {12, 0, 8, 30, 12, 0}},
     {{4, 0, 8, 30, 4, 0}, {28, 0, 8, 30, 28, 0}}},
    {8, 5, 10, true, {{0, 0, 40, 6, 0, 30}}, {{0, 0, 40, 30, 0, 6}}},
    {9, 5, 10, true, {{0, 30, 40, 0, 0, 0}}, {{0, 6, 40, 24, 0, 0}}},
    {10, 5, 10, true, {{0, 0, 8, 30, 40, 0}}, {{0, 0, 40, 30, 8, 0}}},
    {11, 5, 10, true, {{40, 0, 0, 30, 0, 0}}, {{8, 0, 32, 30, 0, 0}}},
    {12,
     3,
     10,
     true,
     {{0, 0, 40, 6, 0, 15}, {0, 30, 40, 0, 0, 15}},
     {{0, 0, 40, 18, 0, 3}, {0, 18, 40, 12, 0, 15}}},
    {13,
     3,
     10,
     true,
     {{0, 0, 8, 30, 20, 0}, {40, 0, 0, 30, 20, 0}},
     {{0, 0, 24, 30, 4, 0}, {24, 0, 16, 30, 20, 0}}},
    {14,
     5,
     10,
     true,
     {{0, 0, 20, 6, 0, 30}, {20, 30, 40, 0, 20, 0}},
     {{0, 0, 20, 30, 0, 6}, {20, 6, 40, 24, 20, 0}}},
    {15,
     5,
     10,
     true,
     {{0, 0, 8, 15, 40, 0}, {40, 15, 0, 15, 0, 15}},
     {{0, 0, 40, 15, 8, 0}, {8, 15, 32, 15, 0, 15}}},
    {16,
     5,
     10,
     true,
     {{0, 0, 22, 6, 0, 30}, {22, 30, 22, 0, 22, 0}},
     {{0, 0, 22, 30, 0, 6}, {22, 6, 22, 24, 22, 0}}},
    {17,
     5,
     10,
     true,
     {{0, 0, 8, 26, 40, 0}, {40, 26, 0, 26, 0, 26}},
     {{0, 0, 40, 26, 8, 0}, {8, 26, 32, 26, 0, 26}}},
    // 32 passes; rows 30 and 31 lie below the canvas, so the last pass copies nothing.
    {18, 32, 20, false, {{0, 0, 40, 1, 0, 0}}, {}},
    {19, 36, 20, false, {{0, 0, 1, 30, 0, 0}, {36, 0, 1, 30, 36, 0}}, {{35, 0, 1, 30, 35, 0}}},
};

TEST(TransitionEffects, EveryEffectOnASmallCanvas) {
    for (const EffectCase& c : kCases) {
        SCOPED_TRACE("effect " + std::to_string(c.effect));
        TransitionPlan plan = TransitionSteps(c.effect, 40, 30);
        ASSERT_EQ(int(plan.steps.size()), c.steps + 1);
        EXPECT_EQ(plan.cancellable, c.cancellable);
        for (int i = 0; i < c.steps; ++i)
            EXPECT_EQ(plan.steps[size_t(i)].pauseMs, c.pauseMs) << "step " << i;
        EXPECT_EQ(plan.steps.front().copies, c.first);
        EXPECT_EQ(plan.steps[size_t(c.steps - 1)].copies, c.last);
        const TransitionStep& whole = plan.steps.back();
        EXPECT_EQ(whole.copies, Copies({{0, 0, 40, 30, 0, 0}}));
        EXPECT_EQ(whole.pauseMs, 0);
    }
}

TEST(TransitionEffects, RowBandsOnAHeightOf100) {
    TransitionPlan plan = TransitionSteps(0, 64, 100);
    std::vector<int> bands;
    for (const TransitionStep& step : plan.steps) {
        ASSERT_EQ(step.copies.size(), 1u);
        bands.push_back(step.copies[0].y);
        if (&step != &plan.steps.back()) {
            EXPECT_EQ(step.copies[0].height, 6);
        }
    }
    std::vector<int> expected;
    for (int y = 0; y <= 96; y += 6)
        expected.push_back(y);
    expected.push_back(0);  // the whole picture
    EXPECT_EQ(bands, expected);
    EXPECT_EQ(plan.steps.back().copies[0], (StripCopy{0, 0, 64, 100, 0, 0}));
}

TEST(TransitionEffects, BlindsRepeatAcrossTheCanvas) {
    // Column pairs every 44 pixels below W = 100: x = 0, 44, 88.
    TransitionPlan columns = TransitionSteps(16, 100, 12);
    ASSERT_EQ(columns.steps.size(), 3u);  // h = 0, 6, then the whole
    EXPECT_EQ(columns.steps[1].copies, Copies({{0, 0, 22, 12, 0, 6},
                                               {22, 6, 22, 6, 22, 0},
                                               {44, 0, 22, 12, 44, 6},
                                               {66, 6, 22, 6, 66, 0},
                                               {88, 0, 22, 12, 88, 6},
                                               {110, 6, 22, 6, 110, 0}}));
    // Row pairs every 52 pixels below H = 60: y = 0, 52.
    TransitionPlan rows = TransitionSteps(17, 8, 60);
    ASSERT_EQ(rows.steps.size(), 2u);
    EXPECT_EQ(rows.steps[0].copies, Copies({{0, 0, 8, 26, 8, 0},
                                            {8, 26, 0, 26, 0, 26},
                                            {0, 52, 8, 26, 8, 52},
                                            {8, 78, 0, 26, 0, 78}}));
}

TEST(TransitionEffects, OutOfRangeEffectsAndEmptyCanvasesGiveTheWholePicture) {
    for (auto [effect, width, height] :
         {std::tuple{20, 40, 30}, {-1, 40, 30}, {0, 0, 30}, {2, 40, 0}, {19, -5, -5}}) {
        TransitionPlan plan = TransitionSteps(effect, width, height);
        ASSERT_EQ(plan.steps.size(), 1u) << effect << " " << width << "x" << height;
        EXPECT_EQ(plan.steps[0].copies, Copies({{0, 0, width, height, 0, 0}}));
    }
    EXPECT_EQ(EffectForTick(1234567), 7);
    EXPECT_EQ(EffectForTick(40), 0);
}

TEST(TransitionEffects, ClippedCopies) {
    struct Case {
        StripCopy copy, clipped;
    };
    // On a 40 x 30 picture and canvas.
    const Case cases[] = {
        {{0, 0, 40, 30, 0, 0}, {0, 0, 40, 30, 0, 0}},
        {{0, 0, 40, 12, 0, 24}, {0, 0, 40, 6, 0, 24}},        // source runs off the bottom
        {{8, 0, 40, 30, 0, 0}, {8, 0, 32, 30, 0, 0}},         // target runs off the right
        {{-5, 2, 10, 3, 7, 2}, {0, 2, 5, 3, 12, 2}},          // target starts left of the canvas
        {{3, 0, 10, 30, -4, 0}, {7, 0, 6, 30, 0, 0}},         // source starts left of the picture
        {{0, 30, 40, 0, 0, 15}, {0, 0, 0, 0, 0, 0}},          // empty
        {{0, 0, 8, 30, 40, 0}, {0, 0, 0, 0, 0, 0}},           // source wholly outside
        {{2147483600, 0, 100, 5, 0, 0}, {0, 0, 0, 0, 0, 0}},  // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClippedCopy(c.copy, 40, 30), c.clipped)
            << c.copy.x << "," << c.copy.y << " " << c.copy.width << "x" << c.copy.height;
}

// A late step of a sliding effect may skip the ones before it only if it
// copies every pixel they copied; the band effects must copy each step.
TEST(TransitionEffects, CumulativeEffectsCoverTheirEarlierSteps) {
    for (auto [width, height] : {std::pair{40, 30}, {53, 37}}) {
        for (int effect = 0; effect < kTransitionEffectCount; ++effect) {
            SCOPED_TRACE(testing::Message()
                         << "effect " << effect << " on " << width << "x" << height);
            TransitionPlan plan = TransitionSteps(effect, width, height);
            EXPECT_EQ(plan.cumulative, effect >= 8 && effect <= 17);
            auto covered = [&](const TransitionStep& step) {
                std::vector<bool> pixels(size_t(width * height));
                for (const StripCopy& copy : step.copies) {
                    StripCopy c = ClippedCopy(copy, width, height);
                    for (int y = c.y; y < c.y + c.height; ++y)
                        for (int x = c.x; x < c.x + c.width; ++x)
                            pixels[size_t(y * width + x)] = true;
                }
                return pixels;
            };
            bool alwaysCovers = true;
            for (size_t k = 1; k + 1 < plan.steps.size(); ++k) {
                std::vector<bool> before = covered(plan.steps[k - 1]);
                std::vector<bool> now = covered(plan.steps[k]);
                for (size_t i = 0; i < now.size(); ++i)
                    if (before[i] && !now[i]) alwaysCovers = false;
            }
            if (plan.cumulative) {
                EXPECT_TRUE(alwaysCovers);
            }
            if (effect < 8) {
                EXPECT_FALSE(alwaysCovers) << "a band effect must copy every step";
            }
        }
    }
}

}  // namespace
}  // namespace pelora
