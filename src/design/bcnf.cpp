#include "design/bcnf.hpp"

#include <algorithm>

#include "design/contained.hpp"
#include "normal_forms.hpp"

namespace fdpreserve {

BcnfDecomposition decompose_bcnf(const std::vector<AttributeId>& relation, std::size_t names, const IdSetList& lefts,
                                 const IdSetList& rights, std::size_t budget) {
  BcnfDecomposition out;
  std::vector<std::vector<AttributeId>> done;
  std::vector<std::vector<AttributeId>> round;
  if (!relation.empty()) {
    round.emplace_back(relation);
    make_set(round.back());
  }
  // A round's grader costs its arrays (the names and dependencies), and is
  // allowed closure work of 16 times that and 2^16 more; both are charged
  // a round, so the rounds are as many as the budget pays for.
  const std::size_t round_size = names + lefts.ids.size() + rights.ids.size() + 1;
  const std::size_t round_work = 16 * round_size + (std::size_t{1} << 16);
  const std::size_t round_cost = round_size + round_work;
  while (!round.empty()) {
    if (budget < round_cost) {
      out.complete = false;
      done.insert(done.end(), round.begin(), round.end());
      break;
    }
    budget -= round_cost;
    IdSetList graded;
    for (const std::vector<AttributeId>& component : round) append(graded, component);
    NormalFormLimits limits;
    limits.work = round_work;
    std::vector<std::vector<AttributeId>> next;
    grade_each(graded, names, lefts, rights, [&](std::size_t c, const ComponentGrade& grade) {
      const std::vector<AttributeId>& component = round[c];
      if (grade.bcnf != false || !grade.bcnf_violation) {
        if (!grade.bcnf) out.complete = false;
        done.push_back(component);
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
      out.splits.push_back(std::move(split));
    }, limits);
    round = std::move(next);
  }
  const std::vector<bool> gone = held_by_another(done, names, budget, out.complete);
  for (std::size_t c = 0; c < done.size(); ++c) {
    if (gone[c]) out.dropped.push_back(done[c]);
    else append(out.components, done[c]);
  }
  return out;
}

}  // namespace fdpreserve
