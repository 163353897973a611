// The picture operations of `pelora-tool convert`, applied between load and
// save in a fixed order: depth, size or fit, rotate, mirror, flip, adjust.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/ImgFile.h"

namespace pelora::tool {

struct ImageOperations {
    std::optional<int> depth;
    std::optional<std::pair<int, int>> size;  // exact
    std::optional<std::pair<int, int>> fit;   // largest size that fits, shrinking only
    std::optional<double> rotate;
    uint32_t background = 0;  // 0xRRGGBB behind rotated corners
    bool mirror = false;
    bool flip = false;
    std::optional<std::array<int, 4>> adjust;  // model, a, b, c

    // Takes the option at args[i] (and its value); false with `error` set
    // when it is malformed. Options it does not know are left alone: returns
    // false with `error` empty.
    bool parse(const std::vector<std::string_view>& args, size_t& i, std::string& error);

    // Applies the operations; an empty string, or what failed.
    [[nodiscard]] std::string apply(CImgFile& file) const;
};

}  // namespace pelora::tool
