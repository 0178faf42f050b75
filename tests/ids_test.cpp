// The stamped sets that the engine empties in constant time: across the
// wrap of their two-byte generation, nothing they held comes back; the
// numbers that logs and kept proofs write in as few bytes as they need;
// and the arrays of numbers that start as "no such id".

#include <gtest/gtest.h>

#include "core/ids.hpp"
#include "core/varint.hpp"

namespace fdpreserve {
namespace {

TEST(SearchMarks, ReachedAndSoughtIdsStayApartAcrossEveryGeneration) {
  SearchMarks marks(4);
  marks.reach(0);
  marks.seek(1);
  EXPECT_TRUE(marks.reached(0));
  EXPECT_FALSE(marks.sought(0));
  EXPECT_TRUE(marks.sought(1));
  EXPECT_FALSE(marks.reached(1));
  // A sought id that is reached is reached only; unseeking it keeps it so.
  marks.reach(1);
  marks.unseek(1);
  EXPECT_TRUE(marks.reached(1));
  // Unseeking what was never reached forgets it.
  marks.seek(2);
  marks.unseek(2);
  EXPECT_FALSE(marks.sought(2));
  EXPECT_FALSE(marks.reached(2));
  // What one generation reached or sought is neither in the next, the
  // generations past the wrap of the two-byte count included: ids 0 and 3
  // are marked in every generation, 1 and 2 in the first one only.
  marks.clear();
  marks.reach(1);
  marks.seek(2);
  for (int clears = 1; clears <= 70000; ++clears) {
    marks.clear();
    for (std::size_t id = 0; id < 4; ++id) {
      ASSERT_FALSE(marks.reached(id)) << "after " << clears << " clears, id " << id;
      ASSERT_FALSE(marks.sought(id)) << "after " << clears << " clears, id " << id;
    }
    marks.reach(0);
    marks.seek(3);
  }
}

// The marks are made anew (zero) when their generation comes round: no
// mark of the generations before comes back.
TEST(Marks, NothingComesBackAcrossTheWrap) {
  Marks marks(3);
  marks.add(1);
  for (int clears = 1; clears <= 70000; ++clears) {
    marks.clear();
    ASSERT_FALSE(marks.has(1)) << "after " << clears << " clears";
    ASSERT_FALSE(marks.has(2)) << "after " << clears << " clears";
    marks.add(2);
    ASSERT_TRUE(marks.insert(0));
    ASSERT_FALSE(marks.insert(0));
    marks.add(0);
  }
}


// Numbers and signed gaps come back as they went in, at the edges of each
// byte count and of the widest values.
TEST(Varint, NumbersAndGapsComeBackWhole) {
  const std::uint64_t numbers[] = {0, 1, 127, 128, 16383, 16384, UINT32_MAX, std::uint64_t{UINT32_MAX} << 3 | 7,
                                   UINT64_MAX};
  std::uint8_t bytes[kMostVarintBytes * std::size(numbers)];
  std::uint8_t* out = bytes;
  for (std::uint64_t n : numbers) out = put_varint(out, n);
  const std::uint8_t* in = bytes;
  for (std::uint64_t n : numbers) EXPECT_EQ(get_varint(in), n);
  EXPECT_EQ(in, out);
  for (std::int64_t gap : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1}, std::int64_t{-4294967295},
                           std::int64_t{4294967295}, INT64_MIN, INT64_MAX})
    EXPECT_EQ(unzigzag(zigzag(gap)), gap);
  EXPECT_LT(zigzag(-1), 2u);  // small either way
}

// Kept as the number plus one: the ends of the range are where that could
// slip (0 read back as kNone, kNone - 1 as a wrap, kNone not stored as 0).
TEST(NumberOrNone, StartsAsNoneAndGivesBackEveryNumber) {
  NumberOrNone numbers(5);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], kNone);
  numbers.set(0, 0);
  numbers.set(1, kNone - 1);
  numbers.set(2, 7);
  EXPECT_EQ(numbers[0], 0u);
  EXPECT_EQ(numbers[1], kNone - 1);
  EXPECT_EQ(numbers[2], 7u);
  EXPECT_EQ(numbers[3], kNone);
  numbers.set(2, kNone);
  EXPECT_EQ(numbers[2], kNone);
}

}  // namespace
}  // namespace fdpreserve

