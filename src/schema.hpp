#pragma once
// The parsed form of an input, compact enough to hold files of hundreds of
// megabytes: every distinct name is stored once and referred to by a dense
// id; components are id lists; dependencies are packed as variable-length
// integers, since a file can hold millions of them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "attribute_set.hpp"

namespace fdpreserve {

using AttributeId = std::uint32_t;

// Maps names to dense ids 0, 1, 2, ... in order of first appearance.
struct Interner {
  std::vector<std::string> names;
  std::vector<std::uint64_t> hashes;  // one per id, so growing never rehashes text
  // Open addressing: the high half of the name's hash, then id + 1 in the
  // low half; 0 when free. The hash half spares most name comparisons.
  std::vector<std::uint64_t> slots;
};

AttributeId intern(Interner& interner, std::string_view name);

// A list of id sets stored back to back: set i is ids[starts[i], starts[i+1]).
struct IdSetList {
  std::vector<AttributeId> ids;
  std::vector<std::size_t> starts{0};
};

inline std::size_t size(const IdSetList& list) { return list.starts.size() - 1; }

inline std::span<const AttributeId> at(const IdSetList& list, std::size_t i) {
  return {list.ids.data() + list.starts[i], list.starts[i + 1] - list.starts[i]};
}

void append(IdSetList& list, std::span<const AttributeId> set);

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

struct Schema {
  std::vector<std::string> names;  // indexed by AttributeId
  IdSetList components;
  DependencyLog dependencies;
};

// The same content as the value types of the set algebra: one set per
// component, and two per dependency (left side, then right side).
AttributeSetList component_sets(const Schema& schema);
AttributeSetList dependency_sets(const Schema& schema);

}  // namespace fdpreserve
