#pragma once
// The parsed form of an input, compact enough to hold files of hundreds of
// megabytes: every distinct name is stored once and referred to by a dense
// id; components are id lists; dependencies are packed as variable-length
// integers, since a file can hold millions of them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "attribute_set.hpp"

namespace fdpreserve {

using AttributeId = std::uint32_t;

// Every distinct name once, back to back in one string: a file of short
// names costs a few bytes per name, not a string object each.
class NameTable {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t id) const {
    const std::size_t start = id == 0 ? 0 : ends_[id - 1];
    return std::string_view(text_).substr(start, ends_[id] - start);
  }
  void push_back(std::string_view name) {
    text_.append(name);
    // Four bytes an end, as lists of names take four bytes an offset: more
    // than 4 GB of distinct names is refused the same way (see offset_of).
    if (text_.size() > UINT32_MAX) throw std::length_error("more than 4294967295 bytes of distinct names");
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;  // where each name ends in text_
};

// Where a set starts in a list of sets. Four bytes: a list of more than
// 2^32 names (a file of more than 4 GB, and four times that in memory)
// cannot be held, and is refused with std::length_error.
using Offset = std::uint32_t;

inline Offset offset_of(std::size_t position) {
  if (position > UINT32_MAX) throw std::length_error("more than 4294967295 names in one list");
  return static_cast<Offset>(position);
}

// A list of id sets stored back to back: set i is ids[starts[i], starts[i+1]).
struct IdSetList {
  std::vector<AttributeId> ids;
  std::vector<Offset> starts{0};
};

inline std::size_t size(const IdSetList& list) { return list.starts.size() - 1; }

inline std::span<const AttributeId> at(const IdSetList& list, std::size_t i) {
  return {list.ids.data() + list.starts[i], list.starts[i + 1] - list.starts[i]};
}

void append(IdSetList& list, std::span<const AttributeId> set);

// Sorts ids and keeps each once: within a side or a line a repeated name
// counts once. Quick for the usual one to three names.
void make_set(std::vector<AttributeId>& ids);

// Dependencies in input order, each as two sorted id sets, packed as
// LEB128 numbers (the count, the first id, then gaps) in fixed-size blocks
// so that growing never copies what is already stored.
struct DependencyLog {
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t used = 0;
    std::size_t capacity = 0;
  };
  std::vector<Block> blocks;
  std::size_t count = 0;
};

// left and right must be sorted and free of repeats.
void append(DependencyLog& log, std::span<const AttributeId> left,
            std::span<const AttributeId> right);

// Walks a log from its first dependency.
struct DependencyCursor {
  const DependencyLog* log = nullptr;
  std::size_t block = 0;  // the block that p and end point into
  const std::uint8_t* p = nullptr;
  const std::uint8_t* end = nullptr;
};

DependencyCursor begin(const DependencyLog& log);

// Reads the next dependency into left and right; false once all are read.
bool next(DependencyCursor& cursor, std::vector<AttributeId>& left,
          std::vector<AttributeId>& right);

// Every dependency of a log, appended to two lists of sets.
void unpack(const DependencyLog& log, IdSetList& lefts, IdSetList& rights);

struct Schema {
  NameTable names;  // indexed by AttributeId
  IdSetList components;
  DependencyLog dependencies;
};

// The same content as the value types of the set algebra: one set per
// component, and two per dependency (left side, then right side).
AttributeSetList component_sets(const Schema& schema);
AttributeSetList dependency_sets(const Schema& schema);

}  // namespace fdpreserve
