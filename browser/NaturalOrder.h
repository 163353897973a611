// File-name order as a user expects it: digit runs compare by value
// ("img2" before "img10"), letters without regard to case.
#pragma once

#include <string_view>

namespace pelora {

// Negative, zero or positive, like strcmp. Names equal but for case or leading
// zeros fall back to a byte comparison so that the order is total.
[[nodiscard]] int NaturalCompare(std::string_view a, std::string_view b);

}  // namespace pelora
