#include "design/bcnf.hpp"

#include <algorithm>

#include "core/counted_closure.hpp"
#include "design/contained.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {

namespace {

class Decomposer {
 public:
  Decomposer(std::size_t names, const IdSetList& lefts, const IdSetList& rights, std::size_t budget)
      : names_(names), lefts_(lefts), rights_(rights), budget_(budget),
        allowance_(2 * (lefts.ids.size() + rights.ids.size()) + (std::size_t{1} << 16)) {}

  BcnfDecomposition run(const std::vector<AttributeId>& relation) {
    std::vector<std::vector<AttributeId>> round;
    if (!relation.empty()) {
      std::vector<AttributeId> whole(relation);
      make_set(whole);
      along_the_dependencies(std::move(whole), round);
    }
    in_rounds(std::move(round));
    const std::vector<bool> gone = held_by_another(done_, names_, budget_, out_.complete);
    for (std::size_t c = 0; c < done_.size(); ++c) {
      if (gone[c]) out_.dropped.push_back(done_[c]);
      else append(out_.components, done_[c]);
    }
    return std::move(out_);
  }

 private:
  // A split is listed while the names its lists hold stay within the
  // allowance (two per name occurrence of the dependencies, plus 2^16):
  // the relation split along every dependency would list it whole each
  // time. Past it, splits are counted.
  void record(BcnfSplit split) {
    const std::size_t size = split.component.size() + split.first.size() + split.second.size();
    if (listed_ + size > allowance_) {
      ++out_.unlisted;
      return;
    }
    listed_ += size;
    out_.splits.push_back(std::move(split));
  }

  // The relation first, along the dependencies in order: for X -> Y whose
  // left side the rest of the relation holds, with X no superkey of it,
  // X and what it determines in the rest go to a piece of their own, and
  // the rest keeps X (a split on X, lossless as every split). A closure a
  // dependency, paid from the budget; cut by it, the rest goes to the
  // rounds as it is. Files whose dependencies each split off a small
  // piece (most schemas) are then split in one pass, where splitting one
  // violation a round would take a round per dependency.
  void along_the_dependencies(std::vector<AttributeId> whole, std::vector<std::vector<AttributeId>>& pieces) {
    std::vector<char> in_rest(names_, 0);
    for (AttributeId a : whole) in_rest[a] = 1;
    std::size_t rest = whole.size();
    CountedClosure closure(lefts_, rights_, names_);
    std::vector<AttributeId> gives, piece;
    for (std::size_t d = 0; d < size(lefts_); ++d) {
      const auto left = at(lefts_, d);
      if (budget_ < left.size()) break;
      budget_ -= left.size();
      if (!std::all_of(left.begin(), left.end(), [&](AttributeId a) { return in_rest[a] != 0; })) continue;
      if (!closure.close(left, budget_)) break;
      // The closure's names are read once, paid too: they include the
      // closure of the empty set, which the closure itself got for free.
      const std::vector<AttributeId> reached = closure.reached();
      if (budget_ < reached.size()) break;
      budget_ -= reached.size();
      gives.clear();
      std::size_t held = 0;
      for (AttributeId a : reached) {
        if (!in_rest[a]) continue;
        ++held;
        if (!std::binary_search(left.begin(), left.end(), a)) gives.push_back(a);
      }
      if (gives.empty() || held == rest) continue;
      std::sort(gives.begin(), gives.end());
      piece.assign(left.begin(), left.end());
      piece.insert(piece.end(), gives.begin(), gives.end());
      make_set(piece);
      const std::size_t after = rest - gives.size();
      if (listed_ + rest + piece.size() + after <= allowance_) {
        BcnfSplit split;
        for (AttributeId a : whole)
          if (in_rest[a]) split.component.push_back(a);
        for (AttributeId a : gives) in_rest[a] = 0;
        split.left.assign(left.begin(), left.end());
        split.right = gives;
        split.first = piece;
        for (AttributeId a : whole)
          if (in_rest[a]) split.second.push_back(a);
        record(std::move(split));
      } else {
        for (AttributeId a : gives) in_rest[a] = 0;
        ++out_.unlisted;
      }
      rest = after;
      pieces.push_back(piece);
    }
    std::vector<AttributeId> remainder;
    for (AttributeId a : whole)
      if (in_rest[a]) remainder.push_back(a);
    pieces.push_back(std::move(remainder));
  }

  // Then each piece graded, a round at a time (one grader a round, on
  // every piece split in the round before), split on the violation its
  // grade names. A round's grader costs its arrays (the names and
  // dependencies), and is allowed closure work of 16 times that and 2^16
  // more; both are charged a round, so the rounds are as many as the
  // budget pays for.
  void in_rounds(std::vector<std::vector<AttributeId>> round) {
    const std::size_t round_size = names_ + lefts_.ids.size() + rights_.ids.size() + 1;
    const std::size_t round_work = 16 * round_size + (std::size_t{1} << 16);
    const std::size_t round_cost = round_size + round_work;
    while (!round.empty()) {
      if (budget_ < round_cost) {
        out_.complete = false;
        done_.insert(done_.end(), round.begin(), round.end());
        return;
      }
      budget_ -= round_cost;
      IdSetList graded;
      for (const std::vector<AttributeId>& component : round) append(graded, component);
      NormalFormLimits limits;
      limits.work = round_work;
      std::vector<std::vector<AttributeId>> next;
      grade_each(graded, names_, lefts_, rights_, [&](std::size_t c, const ComponentGrade& grade) {
        const std::vector<AttributeId>& component = round[c];
        if (grade.bcnf != false || !grade.bcnf_violation) {
          if (!grade.bcnf) out_.complete = false;
          done_.push_back(component);
          return;
        }
        const Violation& v = *grade.bcnf_violation;
        BcnfSplit split{component, v.left, v.right, {}, {}};
        split.first = v.left;
        split.first.insert(split.first.end(), v.right.begin(), v.right.end());
        make_set(split.first);
        for (AttributeId a : component)
          if (!std::binary_search(v.right.begin(), v.right.end(), a)) split.second.push_back(a);
        next.push_back(split.first);
        next.push_back(split.second);
        record(std::move(split));
      }, limits);
      round = std::move(next);
    }
  }

  std::size_t names_;
  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t budget_;
  std::size_t allowance_;
  std::size_t listed_ = 0;
  std::vector<std::vector<AttributeId>> done_;
  BcnfDecomposition out_;
};

}  // namespace

BcnfDecomposition decompose_bcnf(const std::vector<AttributeId>& relation, std::size_t names, const IdSetList& lefts,
                                 const IdSetList& rights, std::size_t budget) {
  return Decomposer(names, lefts, rights, budget).run(relation);
}

}  // namespace fdpreserve
