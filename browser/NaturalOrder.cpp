/*
 * Walks both names in step: where both hold a digit it skips leading zeros and compares whole
 * digit runs, elsewhere single characters after folding ASCII capitals. A name that runs out first
 * sorts first.
 */
#include "browser/NaturalOrder.h"

#include <cstddef>

namespace pelora {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t startA = i, startB = j;
            while (i < a.size() && IsDigit(a[i]))
                ++i;
            while (j < b.size() && IsDigit(b[j]))
                ++j;
            size_t lengthA = i - startA, lengthB = j - startB;
            // With leading zeros gone, a longer run is the larger number: "10" (length 2) comes
            // after "9" (length 1).
            if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
            int digits = a.substr(startA, lengthA).compare(b.substr(startB, lengthB));
            if (digits != 0) return digits;
            continue;
        }
        char ca = Lower(a[i]), cb = Lower(b[j]);
        if (ca != cb) return (unsigned char)ca < (unsigned char)cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    // Reached only when both end together, e.g. "a01" and "a1": bytes decide, so "a01" sorts
    // first.
    return a.compare(b);
}

}  // namespace pelora
