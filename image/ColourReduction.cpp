/*
 * Maps colour pictures onto small palettes. NearestEntry is a linear search over the entries, and
 * NearestCache puts it behind a 32768-slot table keyed by 5-5-5 colour cell, so error diffusion
 * searches each cell once. MedianCutPalette builds a histogram of cells with exact channel sums
 * per cell, splits ColourBox groups of cells until there are enough, and averages each box into
 * one entry. ReduceToPalette and ReduceToBlackAndWhite write one index byte per pixel from blue,
 * green, red rows and can spread each pixel's error over its neighbours.
 */
#include "image/ColourReduction.h"

#include <algorithm>
#include <array>

namespace pelora {
namespace {

// The table below is written as 0xRRGGBB, and RGBQUAD stores blue first, so the low byte becomes
// rgbBlue.
constexpr RGBQUAD FromRgb(uint32_t rgb) {
    return RGBQUAD{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

constexpr RGBQUAD kVga[16] = {
    FromRgb(0x000000), FromRgb(0x000080), FromRgb(0x008000), FromRgb(0x008080),
    FromRgb(0x800000), FromRgb(0x800080), FromRgb(0x808000), FromRgb(0xC0C0C0),
    FromRgb(0x808080), FromRgb(0x0000FF), FromRgb(0x00FF00), FromRgb(0x00FFFF),
    FromRgb(0xFF0000), FromRgb(0xFF00FF), FromRgb(0xFFFF00), FromRgb(0xFFFFFF),
};

uint8_t Clamp(int v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Nearest entries of 5-5-5 colours, found on first use.
class NearestCache {
  public:
    // The palette is only pointed to, so it must outlive the cache; every slot starts as kUnknown.
    NearestCache(const RGBQUAD* palette, int entries) : palette_(palette), entries_(entries) {
        cache_.fill(kUnknown);
    }
    uint8_t find(uint8_t b, uint8_t g, uint8_t r) {
        // Drops the low 3 bits of each channel: red 200, green 100, blue 50 gives cells 25, 12 and
        // 6, so the key is 25 << 10 | 12 << 5 | 6 = 25990.
        const int key = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        uint16_t& slot = cache_[size_t(key)];
        if (slot == kUnknown) {
            // The search uses the centre of the cell (the top five bits with 4 added), so every
            // colour in a cell shares one answer; 200 is looked up as 204.
            slot = NearestEntry(palette_, entries_, uint8_t((b & 0xF8) | 4),
                                uint8_t((g & 0xF8) | 4), uint8_t((r & 0xF8) | 4));
        }
        return uint8_t(slot);
    }

  private:
    // NearestEntry returns at most 255, so this value never collides with a stored index.
    static constexpr uint16_t kUnknown = 0xFFFF;
    const RGBQUAD* palette_;
    int entries_;
    std::array<uint16_t, 32768> cache_;
};

// A box of the colour histogram for median cut.
struct ColourBox {
    // Boxes split the histogram's nonzero cells between them, so each key is in exactly one box.
    std::vector<uint32_t> colours;  // 5-5-5 keys
    // population counts the pixels in the box's colours; range and longestAxis give the widest
    // span of a component, in 5-bit cell units.
    uint64_t population = 0;
    int longestAxis = 0;  // 0 blue, 1 green, 2 red
    int range = 0;
};

// axis 0 reads bits 0-4 (blue), 1 reads bits 5-9 (green) and 2 reads bits 10-14 (red).
int Component(uint32_t key, int axis) {
    return int(key >> (5 * axis)) & 31;
}

// On a tie the lower axis wins, because only a strictly larger span replaces it. A box of one
// colour gets range 0 and is never split.
void Measure(ColourBox& box, const std::vector<uint32_t>& counts) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.population = 0;
    for (uint32_t key : box.colours) {
        box.population += counts[key];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], Component(key, a));
            hi[a] = std::max(hi[a], Component(key, a));
        }
    }
    box.range = -1;
    for (int a = 0; a < 3; ++a) {
        if (hi[a] - lo[a] > box.range) {
            box.range = hi[a] - lo[a];
            box.longestAxis = a;
        }
    }
}

}  // namespace

const RGBQUAD* VgaPalette() {
    return kVga;
}

uint8_t NearestEntry(const RGBQUAD* palette, int entries, uint8_t blue, uint8_t green,
                     uint8_t red) {
    int best = 0;
    // This is larger than any real distance (at most 3 * 255 * 255 = 195075), so the first entry
    // always becomes the best; with no entries the result is 0.
    int bestDistance = 1 << 30;
    for (int i = 0; i < entries; ++i) {
        const int db = palette[i].rgbBlue - blue;
        const int dg = palette[i].rgbGreen - green;
        const int dr = palette[i].rgbRed - red;
        const int distance = db * db + dg * dg + dr * dr;
        // Strict less-than keeps the earliest of equally near entries.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return uint8_t(best);
}

std::vector<RGBQUAD> MedianCutPalette(const uint8_t* bgr, int width, int height, int32_t stride,
                                      int colours) {
    // counts is the histogram over 5-5-5 cells; sums holds the blue, green and red totals of the
    // exact pixels in each cell, so entries become true averages rather than cell centres.
    std::vector<uint32_t> counts(32768, 0);
    std::vector<uint64_t> sums(32768 * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint32_t key = uint32_t(p[2] >> 3) << 10 | uint32_t(p[1] >> 3) << 5 | (p[0] >> 3);
            ++counts[key];
            sums[key * 3] += p[0];
            sums[key * 3 + 1] += p[1];
            sums[key * 3 + 2] += p[2];
        }
    }
    // One box starts with every cell in use; a picture with no pixels returns an empty palette.
    std::vector<ColourBox> boxes(1);
    for (uint32_t key = 0; key < 32768; ++key) {
        if (counts[key] != 0) boxes[0].colours.push_back(key);
    }
    if (boxes[0].colours.empty()) return {};
    Measure(boxes[0], counts);

    // Split the box with the most pixels that can still be split, at the
    // median of its longest axis, until there are enough boxes.
    while (int(boxes.size()) < colours) {
        ColourBox* widest = nullptr;
        for (ColourBox& box : boxes) {
            // Only a box with range > 0 has two cells that differ on an axis; when none is left
            // the loop stops with fewer boxes than asked for.
            if (box.range > 0 && (widest == nullptr || box.population > widest->population)) {
                widest = &box;
            }
        }
        if (widest == nullptr) break;
        const int axis = widest->longestAxis;
        std::sort(widest->colours.begin(), widest->colours.end(), [axis](uint32_t a, uint32_t b) {
            return Component(a, axis) < Component(b, axis);
        });
        // Adds counts in sorted order until about half the population lies below the cut, always
        // leaving one colour above it. Example: counts 5, 1, 1, 3 (population 10) stop with cut 1,
        // because 5 * 2 is not below 10.
        uint64_t half = 0;
        size_t cut = 0;
        while (cut + 1 < widest->colours.size() && half * 2 < widest->population) {
            half += counts[widest->colours[cut++]];
        }
        if (cut == 0) cut = 1;
        // Never cut between two colours equal along the axis.
        while (cut < widest->colours.size() &&
               Component(widest->colours[cut], axis) == Component(widest->colours[cut - 1], axis)) {
            ++cut;
        }
        // Skipping equal colours reached the end, so the cut goes after the first run of equal
        // components instead; range > 0 means a later colour differs, so this loop stops inside
        // the box.
        if (cut == widest->colours.size()) {
            cut = 1;
            while (Component(widest->colours[cut], axis) == Component(widest->colours[0], axis)) {
                ++cut;
            }
        }
        ColourBox upper;
        upper.colours.assign(widest->colours.begin() + long(cut), widest->colours.end());
        // The lower part stays in this box and the upper part becomes a new one; widest is not
        // used after push_back, which may move the boxes.
        widest->colours.resize(cut);
        Measure(*widest, counts);
        Measure(upper, counts);
        boxes.push_back(std::move(upper));
    }

    std::vector<RGBQUAD> palette;
    for (const ColourBox& box : boxes) {
        uint64_t total[3] = {0, 0, 0};
        for (uint32_t key : box.colours) {
            for (int c = 0; c < 3; ++c)
                total[c] += sums[key * 3 + size_t(c)];
        }
        // This is the rounded mean of the exact pixels: totals of 10 over 4 pixels give (10 + 2) /
        // 4 = 3. The max keeps the division defined.
        const uint64_t n = std::max<uint64_t>(box.population, 1);
        palette.push_back(RGBQUAD{uint8_t((total[0] + n / 2) / n), uint8_t((total[1] + n / 2) / n),
                                  uint8_t((total[2] + n / 2) / n), 0});
    }
    return palette;
}

void ReduceToPalette(const uint8_t* bgr, int width, int height, int32_t stride,
                     const RGBQUAD* palette, int entries, bool diffuse, uint8_t* indices) {
    NearestCache nearest(palette, entries);
    // Without diffusion, each pixel is searched at full precision rather than through the cache's
    // 5-5-5 cells.
    if (!diffuse) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* p = bgr + size_t(y) * stride;
            uint8_t* out = indices + size_t(y) * width;
            for (int x = 0; x < width; ++x, p += 3) {
                out[x] = NearestEntry(palette, entries, p[0], p[1], p[2]);
            }
        }
        return;
    }
    // Errors for this row and the next, with a pixel of margin on each side.
    std::vector<int> current(size_t(width + 2) * 3, 0), next(size_t(width + 2) * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + size_t(y) * stride;
        uint8_t* out = indices + size_t(y) * width;
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x) {
            int value[3];
            for (int c = 0; c < 3; ++c) {
                // current holds error in sixteenths, because the weights 7, 3, 5 and 1 sum to 16,
                // and the division turns it back into channel units. Slot x + 1 is pixel x, since
                // slot 0 is the left margin.
                value[c] = Clamp(p[3 * x + c] + current[size_t(x + 1) * 3 + size_t(c)] / 16);
            }
            // The cache answers for the cell centre of the adjusted colour, not for the exact
            // colour.
            const uint8_t index =
                nearest.find(uint8_t(value[0]), uint8_t(value[1]), uint8_t(value[2]));
            out[x] = index;
            const int chosen[3] = {palette[index].rgbBlue, palette[index].rgbGreen,
                                   palette[index].rgbRed};
            for (int c = 0; c < 3; ++c) {
                const int error = value[c] - chosen[c];
                // Seven parts go to the pixel on the right (slot x + 2), three below-left, five
                // below and one below-right; the margin slots absorb errors pushed past either
                // edge.
                current[size_t(x + 2) * 3 + size_t(c)] += error * 7;
                next[size_t(x) * 3 + size_t(c)] += error * 3;
                next[size_t(x + 1) * 3 + size_t(c)] += error * 5;
                next[size_t(x + 2) * 3 + size_t(c)] += error;
            }
        }
        // The next row's errors become current, and the old buffer is cleared at the start of the
        // following row.
        std::swap(current, next);
    }
}

void ReduceToBlackAndWhite(const uint8_t* bgr, int width, int height, int32_t stride,
                           uint8_t* indices) {
    std::vector<int> current(size_t(width + 2), 0), next(size_t(width + 2), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = bgr + size_t(y) * stride;
        uint8_t* out = indices + size_t(y) * width;
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x, p += 3) {
            // Rounded luminance with weights 0.114 for blue, 0.587 for green and 0.299 for red.
            const int luminance = (114 * p[0] + 587 * p[1] + 299 * p[2] + 500) / 1000;
            const int value = luminance + current[size_t(x + 1)] / 16;
            // Example: luminance 100 with no incoming error is black with error 100; the pixel to
            // its right gains 700 sixteenths, about 43.
            const int chosen = value >= 128 ? 255 : 0;
            out[x] = chosen != 0 ? 1 : 0;
            const int error = value - chosen;
            current[size_t(x + 2)] += error * 7;
            next[size_t(x)] += error * 3;
            next[size_t(x + 1)] += error * 5;
            next[size_t(x + 2)] += error;
        }
        std::swap(current, next);
    }
}

}  // namespace pelora
