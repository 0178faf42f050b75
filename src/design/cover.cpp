#include "design/cover.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "core/counted_closure.hpp"
#include "design/closure_without.hpp"

namespace fdpreserve {

std::size_t cover_budget(const IdSetList& lefts, const IdSetList& rights) {
  return 64 * (lefts.ids.size() + rights.ids.size()) + (std::size_t{1} << 22);
}

namespace {

// What a listed step's closure may hold, in all.
std::size_t listing_allowance(const IdSetList& lefts, const IdSetList& rights) {
  return 2 * (lefts.ids.size() + rights.ids.size()) + (std::size_t{1} << 16);
}

std::vector<AttributeId> sorted(std::vector<AttributeId> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class CoverMaker {
 public:
  CoverMaker(const IdSetList& lefts, const IdSetList& rights, std::size_t names, const CoverOptions& options)
      : lefts_(lefts), rights_(rights), names_(names),
        budget_(options.budget != 0 ? options.budget : cover_budget(lefts, rights)),
        allowance_(listing_allowance(lefts, rights)) {}

  MinimalCover make(bool merge) {
    split();
    reduce_left_sides();
    remove_redundant();
    MinimalCover out;
    out.steps = std::move(steps_);
    out.unlisted = unlisted_;
    out.complete = complete_;
    if (merge) merged(out);
    else
      for (std::size_t d = 0; d < left_.size(); ++d)
        if (!removed_[d]) append(out.lefts, left_[d]), append(out.rights, std::span<const AttributeId>(&right_[d], 1));
    return out;
  }

 private:
  void split() {
    for (std::size_t k = 0; k < size(lefts_); ++k) {
      const auto left = at(lefts_, k);
      for (AttributeId a : at(rights_, k)) {
        if (std::binary_search(left.begin(), left.end(), a)) continue;
        left_.emplace_back(left.begin(), left.end());
        right_.push_back(a);
      }
    }
    removed_.assign(left_.size(), false);
  }

  bool listing(std::size_t closure_names) {
    if (listed_ + closure_names > allowance_) {
      ++unlisted_;
      return false;
    }
    listed_ += closure_names;
    return true;
  }

  // The whole closure to show with a step, when the allowance and the
  // budget allow; the step is counted either way.
  template <class Close>
  void record(CoverStep step, Close close_whole) {
    if (listed_ >= allowance_) {
      ++unlisted_;
      return;
    }
    std::optional<std::vector<AttributeId>> whole = close_whole();
    if (!whole || !listing(whole->size())) {
      if (!whole) ++unlisted_;
      return;
    }
    step.closure = sorted(std::move(*whole));
    steps_.push_back(std::move(step));
  }

  // Step 2, under the input's dependencies.
  void reduce_left_sides() {
    CountedClosure closure(lefts_, rights_, names_);
    std::vector<AttributeId> without;
    for (std::size_t d = 0; d < left_.size() && complete_; ++d) {
      std::vector<AttributeId>& left = left_[d];
      const AttributeId a = right_[d];
      for (std::size_t i = 0; i < left.size();) {
        without.assign(left.begin(), left.end());
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
        if (!closure.close(without, budget_, std::span<const AttributeId>(&a, 1))) {
          complete_ = false;
          return;
        }
        if (!closure.holds(a)) {
          ++i;
          continue;
        }
        record(CoverStep{CoverStep::Kind::extraneous, left, a, left[i], {}}, [&]() -> std::optional<std::vector<AttributeId>> {
          if (!closure.close(without, budget_)) return std::nullopt;
          return closure.reached();
        });
        left = without;
      }
    }
  }

  // Step 3, under the list as step 2 left it. The closure of the empty set
  // under it stays the same as dependencies go (each one that goes is
  // implied by those kept), and a dependency it never fired can be left
  // out of a closure that starts from it. One it fired (its left side lies
  // in that closure) is tested by a closure from nothing instead.
  void remove_redundant() {
    if (!complete_) return;
    IdSetList lefts, rights;
    for (std::size_t d = 0; d < left_.size(); ++d) {
      append(lefts, left_[d]);
      append(rights, std::span<const AttributeId>(&right_[d], 1));
    }
    ClosureWithout closure(lefts, rights, names_);
    const auto kept = [&](std::uint32_t e) { return !removed_[e]; };
    for (std::size_t d = 0; d < left_.size(); ++d) {
      const AttributeId a = right_[d];
      if (!closure.close(left_[d], budget_, std::span<const AttributeId>(&a, 1), d, kept)) {
        complete_ = false;
        return;
      }
      if (!closure.holds(a)) continue;
      removed_[d] = true;
      record(CoverStep{CoverStep::Kind::redundant, left_[d], a, 0, {}}, [&]() -> std::optional<std::vector<AttributeId>> {
        if (!closure.close(left_[d], budget_, {}, d, kept)) return std::nullopt;
        return closure.reached();
      });
    }
  }

  void merged(MinimalCover& out) const {
    std::map<std::vector<AttributeId>, std::size_t> group;
    std::vector<std::vector<AttributeId>> lefts, rights;
    for (std::size_t d = 0; d < left_.size(); ++d) {
      if (removed_[d]) continue;
      const auto [at, fresh] = group.try_emplace(left_[d], lefts.size());
      if (fresh) lefts.push_back(left_[d]), rights.emplace_back();
      rights[at->second].push_back(right_[d]);
    }
    for (std::size_t g = 0; g < lefts.size(); ++g) {
      make_set(rights[g]);
      append(out.lefts, lefts[g]);
      append(out.rights, rights[g]);
    }
  }

  const IdSetList& lefts_;
  const IdSetList& rights_;
  std::size_t names_;
  std::size_t budget_;
  std::size_t allowance_;
  std::size_t listed_ = 0;
  std::size_t unlisted_ = 0;
  bool complete_ = true;
  std::vector<std::vector<AttributeId>> left_;  // the split list, as it is reduced
  std::vector<AttributeId> right_;
  std::vector<bool> removed_;
  std::vector<CoverStep> steps_;
};

}  // namespace

MinimalCover minimal_cover(const IdSetList& lefts, const IdSetList& rights, std::size_t names,
                           const CoverOptions& options) {
  return CoverMaker(lefts, rights, names, options).make(options.merge);
}

}  // namespace fdpreserve
