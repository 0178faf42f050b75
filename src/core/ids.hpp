#pragma once
// Building blocks that the engine's units share: "no such id", ids of a
// kind the compiler keeps apart, arrays indexed by them, and a set of ids
// that empties in constant time.

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fdpreserve {

// No such id: no unit, step, rule or component.
inline constexpr std::uint32_t kNone = UINT32_MAX;

// An id of one kind. Attributes are plain numbers everywhere in the
// library; the engine's units (attributes merged because they determine
// each other) are numbered too, often by the same numbers, and a unit
// taken for an attribute or an attribute for a unit would still index an
// array without a complaint. An Id is made from a number only explicitly
// and gives it back only through value(), so such a mix-up does not
// compile.
template <class Kind>
class Id {
 public:
  constexpr Id() = default;
  constexpr explicit Id(std::uint32_t value) : value_(value) {}
  constexpr std::uint32_t value() const { return value_; }
  friend constexpr auto operator<=>(Id, Id) = default;

 private:
  std::uint32_t value_ = kNone;
};

inline constexpr std::size_t index_of(std::size_t i) { return i; }
template <class Kind>
constexpr std::size_t index_of(Id<Kind> id) {
  return id.value();
}

// An array with one element per id of one kind, indexed by those ids only.
template <class Key, class T>
class IdArray {
 public:
  void assign(std::size_t n, const T& value) { items_.assign(n, value); }
  bool empty() const { return items_.empty(); }
  T& operator[](Key key) {
    assert(index_of(key) < items_.size());
    return items_[index_of(key)];
  }
  const T& operator[](Key key) const {
    assert(index_of(key) < items_.size());
    return items_[index_of(key)];
  }

 private:
  std::vector<T> items_;
};

// A set of ids emptied in constant time: membership is a stamp equal to the
// current generation. Stamps take two bytes, since the engine keeps several
// of these per attribute; every 65535 clears they are refilled, which adds
// n / 65535 to a clear, far below the O(|F| + n) that a visit may cost.
template <class Key>
class BasicMarks {
 public:
  explicit BasicMarks(std::size_t n = 0) : stamps_(n, 0) {}
  void clear() {
    if (++generation_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  bool has(Key key) const {
    assert(index_of(key) < stamps_.size());
    return stamps_[index_of(key)] == generation_;
  }
  std::size_t size() const { return stamps_.size(); }
  void add(Key key) {
    assert(index_of(key) < stamps_.size());
    stamps_[index_of(key)] = generation_;
  }
  bool insert(Key key) {
    if (has(key)) return false;
    add(key);
    return true;
  }

 private:
  std::vector<std::uint16_t> stamps_;
  std::uint16_t generation_ = 1;
};

// Marks over plain numbers: attributes, components, rows.
using Marks = BasicMarks<std::size_t>;

// What a search has reached, and what it looks for and has not reached
// yet, in one stamp per id: a second stamped set for the sought ids would
// cost as much again, and a search over every attribute keeps one per
// attribute. The generation is odd; a reached id holds it, a sought one
// the even number above it, and 0 is neither. Sought marks outlive a
// search that does not clear: whoever seeks must unseek what it did not
// reach.
class SearchMarks {
 public:
  explicit SearchMarks(std::size_t n = 0) : stamps_(n, 0) {}
  void clear() {
    generation_ += 2;
    if (generation_ == UINT16_MAX) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      generation_ = 1;
    }
  }
  bool reached(std::size_t id) const {
    assert(id < stamps_.size());
    return stamps_[id] == generation_;
  }
  void reach(std::size_t id) {
    assert(id < stamps_.size());
    stamps_[id] = generation_;
  }
  bool sought(std::size_t id) const {
    assert(id < stamps_.size());
    return stamps_[id] == generation_ + 1;
  }
  void seek(std::size_t id) {
    assert(!reached(id));
    stamps_[id] = static_cast<std::uint16_t>(generation_ + 1);
  }
  void unseek(std::size_t id) {
    if (sought(id)) stamps_[id] = 0;
  }

 private:
  std::vector<std::uint16_t> stamps_;
  std::uint16_t generation_ = 1;
};

}  // namespace fdpreserve
