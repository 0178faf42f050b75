#pragma once
// Building blocks that the engine's units share: "no such id", ids of a
// kind the compiler keeps apart, arrays that cost only what is written of
// them (of numbers that start as "no such id", too), arrays indexed by
// ids, and a set of ids that empties in constant time.

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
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

// A fixed number of elements that start as zero bytes. The room comes from
// calloc, which takes a large block's pages from the system already zero
// and untouched: a page costs memory only once something is written to
// it. The engine keeps several arrays per name or unit, of which a file's
// checks may write a few places only (the closures of few names), and a
// std::vector would write every element when made.
template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>, "zero bytes must be a value of T");

 public:
  ZeroedArray() = default;
  explicit ZeroedArray(std::size_t n) : items_(allocate(n)), size_(n) {}
  ZeroedArray(const ZeroedArray& other) : items_(allocate(other.size_)), size_(other.size_) {
    if (size_ != 0) std::memcpy(items_.get(), other.items_.get(), size_ * sizeof(T));
  }
  ZeroedArray& operator=(const ZeroedArray& other) {
    if (this != &other) *this = ZeroedArray(other);
    return *this;
  }
  ZeroedArray(ZeroedArray&& other) noexcept = default;
  ZeroedArray& operator=(ZeroedArray&& other) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return items_.get(); }
  T* end() { return items_.get() + size_; }
  const T* begin() const { return items_.get(); }
  const T* end() const { return items_.get() + size_; }
  T& operator[](std::size_t i) {
    assert(i < size_);
    return items_.get()[i];
  }
  const T& operator[](std::size_t i) const {
    assert(i < size_);
    return items_.get()[i];
  }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  static T* allocate(std::size_t n) {
    if (n == 0) return nullptr;
    void* p = std::calloc(n, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  std::unique_ptr<T, Free> items_;
  std::size_t size_ = 0;
};

// One number (or kNone) per element, every one kNone at first, for the
// arrays that map each name of the file to a place in what is being
// looked at (a component's member, a projection's name): kept as the
// number plus one, so that kNone is the zero that ZeroedArray starts with,
// and a file of many names whose work sets few of them costs the pages
// set, not four bytes a name.
class NumberOrNone {
 public:
  NumberOrNone() = default;
  explicit NumberOrNone(std::size_t n) : items_(n) {}
  std::size_t size() const { return items_.size(); }
  // Unsigned arithmetic wraps: a stored 0 reads as kNone, and kNone is
  // stored as 0.
  std::uint32_t operator[](std::size_t i) const { return items_[i] - 1; }
  void set(std::size_t i, std::uint32_t number) { items_[i] = number + 1; }

 private:
  ZeroedArray<std::uint32_t> items_;
};

// Scratch lists are kept from one use to the next, but not one as large as
// the file: a later use that needs it again makes it anew, at a cost in
// its own size, and the stage after does not find the room taken.
template <class T>
void release_if_large(std::vector<T>& list) {
  if (list.capacity() > 4096) std::vector<T>().swap(list);
}

// An array with one element per id of one kind, indexed by those ids only.
// Made all zero, it costs only the pages written (see ZeroedArray).
template <class Key, class T>
class IdArray {
 public:
  void assign(std::size_t n, const T& value) {
    items_ = ZeroedArray<T>(n);
    if (value != T{}) std::fill(items_.begin(), items_.end(), value);
  }
  bool empty() const { return items_.empty(); }
  T& operator[](Key key) { return items_[index_of(key)]; }
  const T& operator[](Key key) const { return items_[index_of(key)]; }

 private:
  ZeroedArray<T> items_;
};

// A set of ids emptied in constant time: membership is a stamp equal to the
// current generation. Stamps take two bytes, since the engine keeps several
// of these per attribute; every 65535 clears they are made anew, which adds
// at most n / 65535 to a clear, far below the O(|F| + n) that a visit may cost.
template <class Key>
class BasicMarks {
 public:
  explicit BasicMarks(std::size_t n = 0) : stamps_(n) {}
  void clear() {
    if (++generation_ == 0) {
      stamps_ = ZeroedArray<std::uint16_t>(stamps_.size());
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
  ZeroedArray<std::uint16_t> stamps_;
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
  explicit SearchMarks(std::size_t n = 0) : stamps_(n) {}
  void clear() {
    generation_ += 2;
    if (generation_ == UINT16_MAX) {
      stamps_ = ZeroedArray<std::uint16_t>(stamps_.size());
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
  ZeroedArray<std::uint16_t> stamps_;
  std::uint16_t generation_ = 1;
};

}  // namespace fdpreserve
