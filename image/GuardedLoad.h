// The one place where a failed load is cleaned up. Loaders only return their
// result code; whoever calls one (CImgFile::Load, the thumbnail store, tests)
// calls it through GuardedLoad, which turns anything thrown into a result
// code and leaves a failed record as DropPictures does: the header as read,
// no pixels, frames or sequence, state InfoRead (or Empty).
#pragma once

#include <new>
#include <utility>

#include "image/ImageRecord.h"
#include "image/ResultCode.h"

namespace pelora {

// Runs a codec call so that nothing it throws crosses the codec layer:
// bad_alloc becomes kNoMemory, anything else kOtherFailure.
template <typename Call>
[[nodiscard]] int NothingThrown(Call&& call) noexcept {
    try {
        return std::forward<Call>(call)();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (...) {
        return kOtherFailure;
    }
}

// Runs `load` (which fills `image` and returns a result code) and drops
// whatever it left in `image` unless it returned kOk.
template <typename Load>
[[nodiscard]] int GuardedLoad(ImageRecord& image, Load&& load) noexcept {
    const int result = NothingThrown(std::forward<Load>(load));
    if (result != kOk) DropPictures(image);
    return result;
}

}  // namespace pelora
