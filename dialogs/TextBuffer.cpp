/*
 * Copies text into fixed zero-terminated buffers, cutting only at a UTF-8 character start, and
 * reads such buffers back.
 */
#include "dialogs/TextBuffer.h"

#include <cstring>

namespace pondel {

void CopyToBuffer(char* buffer, size_t capacity, const char* text, size_t length) {
    if (buffer == nullptr || capacity == 0) return;
    size_t count = length < capacity - 1 ? length : capacity - 1;
    if (count < length) {
        // Backs up while the first byte left out is a continuation byte (10xxxxxx), so a character
        // that would be split is dropped whole.
        while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80)
            --count;
    }
    if (count > 0) std::memcpy(buffer, text, count);
    buffer[count] = 0;
}

std::string TextOfBuffer(const char* buffer, size_t capacity) {
    if (buffer == nullptr) return {};
    const void* end = std::memchr(buffer, 0, capacity);
    return std::string(buffer, end != nullptr ? static_cast<const char*>(end) - buffer : capacity);
}

}  // namespace pondel
