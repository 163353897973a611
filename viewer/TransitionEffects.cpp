#include "viewer/TransitionEffects.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pelora {
namespace {

constexpr int kPause = 10;            // ms after each step
constexpr int kInterlacedPause = 20;  // ms after each pass of effects 18 and 19
constexpr int kBlindWidth = 22;       // effect 16: column pairs every 44 pixels
constexpr int kBlindHeight = 26;      // effect 17: row pairs every 52 pixels

class Builder {
  public:
    Builder(int width, int height) : w(width), h(height) {}

    // Starts a step that waits `pause` ms afterwards.
    void step(int pause = kPause) { plan.steps.push_back({{}, pause}); }
    void copy(int x, int y, int width, int height, int sourceX, int sourceY) {
        plan.steps.back().copies.push_back({x, y, width, height, sourceX, sourceY});
    }
    // A strip copied to the same place it is taken from.
    void band(int x, int y, int width, int height) { copy(x, y, width, height, x, y); }

    const int w, h;
    TransitionPlan plan;
};

void Build(int effect, Builder& b) {
    const int W = b.w, H = b.h;
    switch (effect) {
        case 0:  // row bands from the top down
            for (int y = 0; y < H; y += kRowBand) {
                b.step();
                b.band(0, y, W, kRowBand);
            }
            break;
        case 1:  // row bands from the bottom up
            for (int y = H - kRowBand; y > 0; y -= kRowBand) {
                b.step();
                b.band(0, y, W, kRowBand);
            }
            break;
        case 2:  // column bands from the left
            for (int x = 0; x < W; x += kColumnBand) {
                b.step();
                b.band(x, 0, kColumnBand, H);
            }
            break;
        case 3:  // column bands from the right
            for (int x = W - kColumnBand; x > 0; x -= kColumnBand) {
                b.step();
                b.band(x, 0, kColumnBand, H);
            }
            break;
        case 4:  // row bands closing toward the middle
            for (int y1 = 0, y2 = H - kRowBand; y1 < H / 2; y1 += kRowBand, y2 -= kRowBand) {
                b.step();
                b.band(0, y1, W, kRowBand);
                b.band(0, y2, W, kRowBand);
            }
            break;
        case 5:  // row bands opening from the middle
            for (int y1 = H / 2, y2 = H - H / 2 - kRowBand; y1 > 0;
                 y1 -= kRowBand, y2 += kRowBand) {
                b.step();
                b.band(0, y1, W, kRowBand);
                b.band(0, y2, W, kRowBand);
            }
            break;
        case 6:  // column bands closing toward the middle
            for (int x1 = 0, x2 = W - kColumnBand; x1 < W / 2;
                 x1 += kColumnBand, x2 -= kColumnBand) {
                b.step();
                b.band(x1, 0, kColumnBand, H);
                b.band(x2, 0, kColumnBand, H);
            }
            break;
        case 7:  // column bands opening from the middle
            for (int x1 = W / 2, x2 = W - W / 2 - kColumnBand; x1 > 0;
                 x1 -= kColumnBand, x2 += kColumnBand) {
                b.step();
                b.band(x1, 0, kColumnBand, H);
                b.band(x2, 0, kColumnBand, H);
            }
            break;
        case 8:  // slide in from the top
            for (int k = 1; kRowBand * (k - 1) < H; ++k) {
                b.step();
                b.copy(0, 0, W, kRowBand * k, 0, H - kRowBand * (k - 1));
            }
            break;
        case 9:  // slide in from the bottom
            for (int rows = 0; rows < H; rows += kRowBand) {
                b.step();
                b.copy(0, H - rows, W, rows, 0, 0);
            }
            break;
        case 10:  // slide in from the left
            for (int k = 1; kColumnBand * (k - 1) < W; ++k) {
                b.step();
                b.copy(0, 0, kColumnBand * k, H, W - kColumnBand * (k - 1), 0);
            }
            break;
        case 11:  // slide in from the right
            for (int columns = 0; columns < W; columns += kColumnBand) {
                b.step();
                b.copy(W - columns, 0, columns, H, 0, 0);
            }
            break;
        case 12:  // split, vertical
            for (int rows = 0, y = H; rows < H / 2; rows += kRowBand, y -= kRowBand) {
                b.step();
                b.copy(0, 0, W, rows + kRowBand, 0, H / 2 + y - H);
                b.copy(0, y, W, rows, 0, H / 2);
            }
            break;
        case 13:  // split, horizontal
            for (int columns = 0, x = W; columns < W / 2;
                 columns += kColumnBand, x -= kColumnBand) {
                b.step();
                b.copy(0, 0, columns + kColumnBand, H, W / 2 + x - W, 0);
                b.copy(x, 0, columns, H, W / 2, 0);
            }
            break;
        case 14:  // halves sliding past each other vertically
            for (int rows = 0, y = H; rows < H; rows += kRowBand, y -= kRowBand) {
                b.step();
                b.copy(0, 0, W / 2, rows + kRowBand, 0, y);
                b.copy(W / 2, y, W, rows, W / 2, 0);
            }
            break;
        case 15:  // halves sliding past each other horizontally
            for (int columns = 0, x = W; columns < W; columns += kColumnBand, x -= kColumnBand) {
                b.step();
                b.copy(0, 0, columns + kColumnBand, H / 2, x, 0);
                b.copy(x, H / 2, columns, H / 2, 0, H / 2);
            }
            break;
        case 16:  // vertical blinds
            for (int rows = 0, y = H; rows < H; rows += kRowBand, y -= kRowBand) {
                b.step();
                for (int x = 0; x < W; x += 2 * kBlindWidth) {
                    b.copy(x, 0, kBlindWidth, rows + kRowBand, x, y);
                    b.copy(x + kBlindWidth, y, kBlindWidth, rows, x + kBlindWidth, 0);
                }
            }
            break;
        case 17:  // horizontal blinds
            for (int columns = 0, x = W; columns < W; columns += kColumnBand, x -= kColumnBand) {
                b.step();
                for (int y = 0; y < H; y += 2 * kBlindHeight) {
                    b.copy(0, y, columns + kColumnBand, kBlindHeight, x, y);
                    b.copy(x, y + kBlindHeight, columns, kBlindHeight, 0, y + kBlindHeight);
                }
            }
            break;
        case 18:  // interlaced rows
            for (int pass = 0; pass < 32; ++pass) {
                b.step(kInterlacedPause);
                for (int y = pass; y < H; y += 32)
                    b.band(0, y, W, 1);
            }
            break;
        case 19:  // interlaced columns
            for (int pass = 0; pass < 36; ++pass) {
                b.step(kInterlacedPause);
                for (int x = pass; x < W; x += 36)
                    b.band(x, 0, 1, H);
            }
            break;
        default:
            break;
    }
}

}  // namespace

TransitionPlan TransitionSteps(int effect, int width, int height) {
    Builder builder(width, height);
    if (width > 0 && height > 0) Build(effect, builder);
    // Effects 18 and 19 do not look for a newer picture while they run.
    builder.plan.cancellable = effect != 18 && effect != 19;
    builder.plan.cumulative = effect >= 8 && effect <= 17;
    builder.step(0);
    builder.band(0, 0, width, height);
    return std::move(builder.plan);
}

StripCopy ClippedCopy(const StripCopy& copy, int width, int height) {
    // Work in 64 bits: the rectangles are the effect's, sizes the caller's.
    auto clip = [](int64_t& target, int64_t& source, int64_t& length, int64_t limit) {
        for (int64_t* start : {&target, &source}) {
            if (*start < 0) {
                const int64_t cut = -*start;
                target += cut;
                source += cut;
                length -= cut;
            }
        }
        length = std::min({length, limit - target, limit - source});
        if (length < 0) length = 0;
    };
    int64_t x = copy.x, sx = copy.sourceX, w = copy.width;
    int64_t y = copy.y, sy = copy.sourceY, h = copy.height;
    clip(x, sx, w, width);
    clip(y, sy, h, height);
    if (w <= 0 || h <= 0) return {};
    return {int(x), int(y), int(w), int(h), int(sx), int(sy)};
}

int EffectForTick(unsigned long long tickMs) {
    return int(tickMs % kTransitionEffectCount);
}

}  // namespace pelora
