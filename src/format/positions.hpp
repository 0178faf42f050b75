#pragma once
// Where each component and dependency of a file begins, kept compactly: a
// file has one per line, and a Position is two 8-byte counts where 4 bytes
// each do. A line or column past 2^32 - 1 (a file of more than 4 GB of
// lines, or one line longer than that) is kept as 2^32 - 1: positions only
// say where to look, and never change what was read or decided.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "explain.hpp"

namespace fdpreserve {

class Positions {
 public:
  Positions() = default;
  explicit Positions(std::size_t count, const Position& at = {}) : at_(count, {narrow(at.line), narrow(at.column)}) {}
  std::size_t size() const { return at_.size(); }
  bool empty() const { return at_.empty(); }
  void reserve(std::size_t count) { at_.reserve(count); }
  void push_back(const Position& at) { at_.push_back({narrow(at.line), narrow(at.column)}); }
  Position operator[](std::size_t i) const { return {at_[i].line, at_[i].column}; }
  Position front() const { return (*this)[0]; }
  // Each position replaced by what `change` makes of it.
  template <class Change>
  void each(Change change) {
    for (Packed& packed : at_) {
      Position at{packed.line, packed.column};
      change(at);
      packed = {narrow(at.line), narrow(at.column)};
    }
  }

 private:
  struct Packed {
    std::uint32_t line, column;
  };
  static std::uint32_t narrow(std::size_t n) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
  }
  std::vector<Packed> at_;
};

}  // namespace fdpreserve
