// Reads integers in a stated byte order from a block of bytes, never outside
// it: a read past the end returns 0 and clears ok(), which callers test
// before they trust what they read. A failure sticks: every later read
// returns 0 or null and every seek or skip fails, so nothing read after the
// damage can pass for good data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelora {

inline uint16_t LoadLE16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t LoadBE16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
inline uint32_t LoadBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void StoreBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void StoreBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

class ByteReader {
  public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] size_t size() const { return size_; }
    [[nodiscard]] size_t position() const { return pos_; }
    [[nodiscard]] size_t remaining() const { return size_ - pos_; }
    [[nodiscard]] bool has(size_t n) const { return n <= size_ - pos_; }

    [[nodiscard]] bool seek(size_t pos) {
        if (!ok_ || pos > size_) return fail();
        pos_ = pos;
        return true;
    }
    [[nodiscard]] bool skip(size_t n) {
        if (!ok_ || !has(n)) return fail();
        pos_ += n;
        return true;
    }
    // The next n bytes, or null when fewer remain or an earlier step failed.
    const uint8_t* take(size_t n) {
        if (!ok_ || !has(n)) {
            fail();
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

    uint8_t u8() {
        const uint8_t* p = take(1);
        return p ? p[0] : 0;
    }
    uint16_t le16() {
        const uint8_t* p = take(2);
        return p ? LoadLE16(p) : 0;
    }
    uint32_t le32() {
        const uint8_t* p = take(4);
        return p ? LoadLE32(p) : 0;
    }
    uint16_t be16() {
        const uint8_t* p = take(2);
        return p ? LoadBE16(p) : 0;
    }
    uint32_t be32() {
        const uint8_t* p = take(4);
        return p ? LoadBE32(p) : 0;
    }

  private:
    bool fail() {
        ok_ = false;
        return false;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace pelora
