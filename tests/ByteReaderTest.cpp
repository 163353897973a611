/*
 * Drives the bounds-checked byte reader over a six-byte block. It covers big- and little-endian
 * reads of 16 and 32 bits, and seeks and skips that may land exactly on the end. It also covers a
 * failure that sticks: after one overrun, every later seek, skip, take or read fails and yields
 * zero or null rather than bytes that are really there.
 */
#include <gtest/gtest.h>

#include "image/ByteReader.h"

namespace pelora {
namespace {

constexpr uint8_t kBytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};

// After the first failure nothing else may read data that is really there:
// a loader that checks ok() only at the end must not have acted on it.
void ExpectFailedForGood(ByteReader& reader) {
    EXPECT_FALSE(reader.ok());
    EXPECT_FALSE(reader.seek(0));
    EXPECT_FALSE(reader.skip(0));
    EXPECT_EQ(reader.take(1), nullptr);
    EXPECT_EQ(reader.u8(), 0);
    EXPECT_EQ(reader.be16(), 0);
    EXPECT_EQ(reader.le32(), 0u);
    EXPECT_FALSE(reader.ok());
}

TEST(ByteReader, ReadsInBothByteOrdersWithinTheBlock) {
    ByteReader reader(kBytes, sizeof kBytes);
    EXPECT_EQ(reader.be16(), 0x1234);
    // be16 consumed 0x12 0x34, so le16 takes 0x56 0x78 low byte first.
    EXPECT_EQ(reader.le16(), 0x7856);
    ASSERT_TRUE(reader.seek(1));
    EXPECT_EQ(reader.be32(), 0x3456789Au);
    ASSERT_TRUE(reader.skip(1));
    EXPECT_EQ(reader.remaining(), 0u);
    ASSERT_TRUE(reader.seek(sizeof kBytes)) << "the end itself is a place to seek to";
    EXPECT_TRUE(reader.ok());
}

TEST(ByteReader, AFailedSeekSkipOrReadStaysFailed) {
    struct Case {
        const char* what;
        void (*fail)(ByteReader&);
    };
    const Case cases[] = {
        {"seek past the end", [](ByteReader& r) { EXPECT_FALSE(r.seek(sizeof kBytes + 1)); }},
        {"skip past the end", [](ByteReader& r) { EXPECT_FALSE(r.skip(sizeof kBytes)); }},
        {"read past the end",
         [](ByteReader& r) {
             // u8 already took 0x12, so this reads 0x34 0x56 0x78 0x9A low byte first; only 0xBC
             // remains, too few for the next le32.
             EXPECT_EQ(r.le32(), 0x9A785634u);
             EXPECT_EQ(r.le32(), 0u);
         }},
        {"take past the end", [](ByteReader& r) { EXPECT_EQ(r.take(sizeof kBytes + 1), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader reader(kBytes, sizeof kBytes);
        EXPECT_EQ(reader.u8(), 0x12);
        c.fail(reader);
        ExpectFailedForGood(reader);
    }
}

}  // namespace
}  // namespace pelora
