#pragma once
// A set of ids whose keys live elsewhere: open addressing with linear
// probes, a slot holding only an id (four bytes), its key read back by the
// caller (`HashOf` gives an id's hash, a `matches` test compares). A
// node-based set of the same ids took about forty bytes an id, and a slot
// that held its key twelve or more.
//
// The table is at most three quarters full: a lookup that finds its id
// then reads about 2.5 slots and one that does not about 8.5 (Knuth's
// estimates for linear probing at that load, fewer below it), and an id
// takes 5.3 to 10.7 bytes of slots (16 while the table doubles and the old
// one is still held), where at most half full it took 8 to 16 (24). The
// chase's cells are its largest use, and its memory is mostly theirs.
//
// The hash's high bits place an id (multiplied by the golden ratio first),
// so runs of keys spread; callers hash their own numbers, never names from
// the file, so no input chooses where ids land.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ids.hpp"

namespace fdpreserve {

template <class HashOf>
class IdTable {
 public:
  explicit IdTable(HashOf hash_of) : hash_of_(hash_of) {}

  std::size_t size() const { return size_; }

  // The id kept whose key `matches`, among those of hash `hash`, or kNone.
  template <class Matches>
  std::uint32_t find(std::uint64_t hash, Matches matches) const {
    if (slots_.empty()) return kNone;
    for (std::size_t i = slot(hash);; i = (i + 1) & mask_) {
      const std::uint32_t id = slots_[i];
      if (id == kNone || matches(id)) return id;
    }
  }

  // Keeps `id`, whose key no kept id has.
  void insert(std::uint32_t id) {
    if (4 * (size_ + 1) > 3 * slots_.size()) grow();
    place(id);
    ++size_;
  }

 private:
  std::size_t slot(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }
  void place(std::uint32_t id) {
    std::size_t i = slot(hash_of_(id));
    while (slots_[i] != kNone) i = (i + 1) & mask_;
    slots_[i] = id;
  }
  void grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 64 : 2 * old.size();
    slots_.assign(capacity, kNone);
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    for (std::uint32_t id : old)
      if (id != kNone) place(id);
  }

  HashOf hash_of_;
  std::vector<std::uint32_t> slots_;
  std::size_t size_ = 0, mask_ = 0;
  unsigned shift_ = 64;
};

}  // namespace fdpreserve
