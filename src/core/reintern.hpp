#pragma once
// One schema's names in another name table: grading against a reference
// and comparing two files' dependencies both put names read from two files
// into one table. Each name is looked up once, on first use; the map costs
// an id per name of the source.

#include <cstdint>
#include <vector>

#include "core/interner.hpp"
#include "schema.hpp"

namespace fdpreserve {

class Reinterned {
 public:
  Reinterned(const NameTable& from, Interner& into) : from_(from), into_(into), map_(from.size(), kUnmapped) {}

  // The id in the other table of the name with this id here.
  AttributeId operator()(AttributeId id) {
    if (map_[id] == kUnmapped) map_[id] = intern(into_, from_[id]);
    return map_[id];
  }

  // Each dependency of the schema, in input order, its sides in the other
  // table's ids, sorted and each name once: take(left, right).
  template <class Take>
  void each_dependency(const DependencyLog& log, Take take) {
    DependencyCursor cursor = begin(log);
    std::vector<AttributeId> left, right;
    while (next(cursor, left, right)) {
      for (AttributeId& a : left) a = (*this)(a);
      for (AttributeId& a : right) a = (*this)(a);
      make_set(left);
      make_set(right);
      take(left, right);
    }
  }

 private:
  static constexpr AttributeId kUnmapped = UINT32_MAX;
  const NameTable& from_;
  Interner& into_;
  std::vector<AttributeId> map_;
};

}  // namespace fdpreserve
