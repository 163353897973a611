// Zero-terminated text in fixed buffers, as the dialogs exchange it with
// their callers: never more than the buffer holds, never half a character.
#pragma once

#include <cstddef>
#include <string>

namespace pondel {

// The header and footer texts and the rename buffer hold 256 bytes.
inline constexpr size_t kTextBytes = 256;

// Copies at most `capacity` - 1 bytes of `text` (cut before a UTF-8
// character that would not fit whole) and a terminating zero into `buffer`.
void CopyToBuffer(char* buffer, size_t capacity, const char* text, size_t length);
// The text in `buffer` up to its zero, or all `capacity` bytes without one.
[[nodiscard]] std::string TextOfBuffer(const char* buffer, size_t capacity);

}  // namespace pondel
