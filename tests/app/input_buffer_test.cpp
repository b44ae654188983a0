/*
 * Checks that InputBuffer keeps its bytes while it grows, is prefaulted, cleared or moved. Bytes
 * enter through put in the order the buffer needs: reserve room, copy into the spare part, then
 * commit the number copied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/input.h"

namespace listlinks::app {
namespace {

void put(InputBuffer& buffer, const std::string& bytes) {
  buffer.reserveMore(bytes.size());
  // Stops put before the copy could run past the spare room.
  ASSERT_GE(buffer.spareSize(), bytes.size());
  std::memcpy(buffer.spare(), bytes.data(), bytes.size());
  buffer.commit(bytes.size());
}

TEST(InputBuffer, GrowingKeepsWhatItHolds) {
  InputBuffer buffer;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    // The leading number and the changing letter make a lost, repeated or misplaced piece show up
    // in the comparison.
    const std::string piece = std::to_string(i) + std::string(997, static_cast<char>('a' + i % 26));
    put(buffer, piece);
    expected += piece;
  }
  EXPECT_EQ(buffer.bytes(), expected);
}

// Made resident ahead of the reads, over room of odd sizes as it grows: nothing held changes.
TEST(InputBuffer, PrefaultingKeepsWhatItHolds) {
  InputBuffer buffer;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    // Sizes run from 40000 to 42093 bytes, in steps of 7.
    const std::string piece(40000 + 7 * i, static_cast<char>('a' + i % 26));
    buffer.reserveMore(piece.size() + 13);
    buffer.prefault(1 << 20);
    put(buffer, piece);
    expected += piece;
  }
  EXPECT_EQ(buffer.bytes(), expected);
}

TEST(InputBuffer, ClearKeepsTheRoom) {
  InputBuffer buffer;
  put(buffer, std::string(5000, 'x'));
  // Spare and held bytes together are the whole room, all of which must be spare after clear.
  const std::size_t room = buffer.spareSize() + buffer.bytes().size();
  buffer.clear();
  EXPECT_EQ(buffer.bytes(), "");
  EXPECT_EQ(buffer.spareSize(), room);
}

TEST(InputBuffer, MovesWithoutCopying) {
  InputBuffer a;
  put(a, "abc");
  const char* where = a.bytes().data();
  InputBuffer b(std::move(a));
  EXPECT_EQ(b.bytes(), "abc");
  // The same address shows that the storage itself changed hands; the source must then read as
  // empty.
  EXPECT_EQ(b.bytes().data(), where);
  EXPECT_EQ(a.bytes(), "");
}

}  // namespace
}  // namespace listlinks::app
