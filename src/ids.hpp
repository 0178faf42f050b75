#pragma once
// Building blocks that the engine's units share: "no such id", and a set of
// ids that empties in constant time.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdpreserve {

// No such id: no unit, step, rule or component.
inline constexpr std::uint32_t kNone = UINT32_MAX;

// A set of ids emptied in constant time: membership is a stamp equal to the
// current generation. Stamps take two bytes, since the engine keeps several
// of these per attribute; every 65535 clears they are refilled, which adds
// n / 65535 to a clear, far below the O(|F| + n) that a visit may cost.
class Marks {
 public:
  explicit Marks(std::size_t n = 0) : stamps_(n, 0) {}
  void clear() {
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  bool has(std::size_t i) const {
    assert(i < stamps_.size());
    return stamps_[i] == generation_;
  }
  std::size_t size() const { return stamps_.size(); }
  void add(std::size_t i) {
    assert(i < stamps_.size());
    stamps_[i] = generation_;
  }
  bool insert(std::size_t i) {
    if (has(i)) return false;
    add(i);
    return true;
  }

 private:
  std::vector<std::uint16_t> stamps_;
  std::uint16_t generation_ = 1;
};

}  // namespace fdpreserve
