/*
 * Scales a picture into 24-bit rows by box averaging. Spans maps each target column and row to a
 * run of source pixels. BoxResampleToBgr sums each run's blue, green and red values for a target
 * row, and RoundingDivider turns those sums into rounded averages without a division for each
 * pixel.
 */
#include "image/Resample.h"

#include <vector>

namespace pelora {
namespace {

// For each target pixel, the first source pixel and how many follow: a
// partition of the source when shrinking, one nearest pixel when growing.
struct Span {
    int first;
    int count;
};

std::vector<Span> Spans(int target, int source) {
    std::vector<Span> spans(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i) {
        if (target >= source) {
            spans[size_t(i)] = {NearestSource(i, target, source), 1};
        } else {
            // Shrinking 10 source pixels to 4 gives spans 0-1, 2-4, 5-6 and 7-9 (counts 2, 3, 2,
            // 3), so every source pixel falls into exactly one target pixel. The 64-bit product
            // keeps i * source from overflowing.
            const int first = int(int64_t(i) * source / target);
            const int end = int(int64_t(i + 1) * source / target);
            spans[size_t(i)] = {first, end - first};
        }
    }
    return spans;
}

// (n + d / 2) / d without a division: n * m >> 40 with m just above 2^40 / d
// is exact while n < 2^24 and d < 2^16 (the error stays below 1 / d).
struct RoundingDivider {
    // For d = 3, magic is 366503875926, and a sum of 5 becomes (5 + 1) * magic >> 40 = 2, the
    // rounded value of 5 / 3. Divisors of 65536 and above fall back to a real division.
    explicit RoundingDivider(uint32_t d) : divisor(d), magic((uint64_t(1) << 40) / d + 1) {}
    [[nodiscard]] uint8_t operator()(uint32_t n) const {
        n += divisor / 2;
        return uint8_t(divisor < 65536 ? (uint64_t(n) * magic) >> 40 : n / divisor);
    }
    uint32_t divisor;
    uint64_t magic;
};

}  // namespace

bool BoxResampleToBgr(const RowDecoder& source, int width, int height, uint8_t* out,
                      int32_t stride) {
    if (!source.ok() || width <= 0 || height <= 0) return false;
    const int sourceWidth = source.width();
    const std::vector<Span> columns = Spans(width, sourceWidth);
    const std::vector<Span> rows = Spans(height, source.height());

    std::vector<uint8_t> line(size_t(sourceWidth) * 3);
    std::vector<uint32_t> sums(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const Span rowSpan = rows[size_t(y)];
        // sums holds blue, green and red totals for each target column. It is cleared for each
        // target row and accumulated over every source row in that row's span.
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = rowSpan.first; sy < rowSpan.first + rowSpan.count; ++sy) {
            // bgrRow may return the record's own row, so `line` is only used as scratch space for
            // depths other than 24.
            const uint8_t* bgr = source.bgrRow(sy, line.data());
            uint32_t* sum = sums.data();
            for (const Span& column : columns) {
                const uint8_t* p = bgr + size_t(column.first) * 3;
                uint32_t b = 0, g = 0, r = 0;
                for (int k = 0; k < column.count; ++k, p += 3) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
                sum += 3;
            }
        }
        uint8_t* target = out + size_t(y) * stride;
        // The divider is rebuilt only when the pixel count changes. Within one row the column
        // counts take at most two neighbouring values, so rebuilds stay rare.
        RoundingDivider divide(1);
        for (int x = 0; x < width; ++x) {
            const uint32_t count = uint32_t(columns[size_t(x)].count) * uint32_t(rowSpan.count);
            if (count != divide.divisor) divide = RoundingDivider(count);
            const uint32_t* sum = &sums[size_t(x) * 3];
            target[3 * x + 0] = divide(sum[0]);
            target[3 * x + 1] = divide(sum[1]);
            target[3 * x + 2] = divide(sum[2]);
        }
    }
    return true;
}

}  // namespace pelora
