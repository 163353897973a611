// `pelora-tool thumbs`: fills the thumbnail database for a folder, or checks
// the whole database.
#pragma once

#include <string_view>
#include <vector>

namespace pelora::tool {

// args are the words after "thumbs". Returns the exit status.
[[nodiscard]] int Thumbs(const std::vector<std::string_view>& args);

}  // namespace pelora::tool
