/*
 * Checks an explanation against the input it was made from and returns the first fault as text, or
 * an empty string. certificate_fault reads the input again, has the join checked, and grades the
 * components with normal_forms_fault. It then replays the steps of lemmas and derived
 * dependencies, compares the statuses with a closure grown independently, and tests the repair.
 * The replays share one citation graph, which can be searched for cycles only after the last of
 * them. List sizes are compared before the loops that index by them.
 */
#include "certificate.hpp"

#include <algorithm>
#include <set>

#include "join_check.hpp"

#include "closure.hpp"
#include "preservation.hpp"
#include "format/reader.hpp"
#include "set_ops.hpp"

namespace fdpreserve {
namespace {

AttributeSet as_set(const Names& names) { return AttributeSet(names.begin(), names.end()); }

// Z grown from `start` by the pass-by-pass rule until nothing changes.
AttributeSet grown(const AttributeSetList& components, const AttributeSetList& dependencies, AttributeSet z) {
  // A component adds what the closure of its share of Z holds inside it. With components AB and BC
  // and dependencies A -> B and B -> C, {A} gains B through AB, then C through BC. Z only grows
  // and its names are finite, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (const AttributeSet& c : components) {
      const AttributeSet more = unio(z, inters(lez(dependencies, inters(z, c)), c));
      if (more != z) z = more, changed = true;
    }
  }
  return z;
}

// What a proof cites, as nodes of one graph: dependency k is node k,
// lemma l is node (number of dependencies) + l.
using Citations = std::vector<std::vector<std::size_t>>;

// Replays steps from `z`: each adds only what its component, the cited
// dependency or the cited lemma may add, once the citation's left side
// lies in Z. Notes the citations of node `from`.
std::string replay(const std::vector<DerivationStep>& steps, AttributeSet& z, const Explanation& e,
                   const AttributeSetList& components, const AttributeSetList& dependencies, std::size_t from,
                   Citations& cites) {
  const std::size_t count = e.dependencies.size();
  for (const DerivationStep& step : steps) {
    // An empty step would pass the inclusion tests below without proving anything.
    if (step.added.empty()) return "a step that adds nothing";
    const AttributeSet added = as_set(step.added);
    switch (step.by) {
      case DerivationStep::By::component: {
        if (step.source >= components.size()) return "a step through no component";
        const AttributeSet& c = components[step.source];
        // Computed from Z as it stood before this step, so a step cannot lean on what it adds
        // itself.
        if (!partof(added, inters(lez(dependencies, inters(z, c)), c))) return "a step that adds what it may not";
        break;
      }
      case DerivationStep::By::dependency: {
        const std::size_t j = step.source;
        // The citation may point to a dependency that comes later in the input; circular proofs
        // are left to has_cycle.
        if (j >= count || e.dependencies[j].status == Status::lost) return "a citation of a lost or no dependency";
        if (!partof(dependencies[2 * j], z)) return "a dependency cited before its left side is reached";
        if (!partof(added, dependencies[2 * j + 1])) return "a citation that adds more than its right side";
        cites[from].push_back(j);
        break;
      }
      case DerivationStep::By::lemma: {
        const std::size_t l = step.source;
        if (l >= e.lemmas.size()) return "a citation of no lemma";
        if (!partof(as_set(e.lemmas[l].left), z)) return "a lemma cited before its left side is reached";
        if (!partof(added, as_set(e.lemmas[l].right))) return "a citation that adds more than its lemma";
        // Lemma nodes follow the dependency nodes: with 5 dependencies, lemma 2 is node 7.
        cites[from].push_back(count + l);
        break;
      }
    }
    // Z is the caller's set, so after the last step the caller can test whether the right side was
    // reached.
    z = unio(z, added);
  }
  return {};
}

// Whether the citations form a cycle (a search that colours nodes).
bool has_cycle(const Citations& cites) {
  std::vector<int> colour(cites.size(), 0);  // 0 new, 1 on the path, 2 done
  for (std::size_t root = 0; root < cites.size(); ++root) {
    if (colour[root]) continue;
    // The path holds nodes with the index of their next citation, an explicit stack in place of
    // recursion, so a long chain of citations cannot exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> path = {{root, 0}};
    colour[root] = 1;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      if (next == cites[node].size()) {
        colour[node] = 2;
        path.pop_back();
        continue;
      }
      const std::size_t to = cites[node][next++];
      // Meeting a node on the current path closes a cycle. Meeting a finished one does not: two
      // proofs may cite the same lemma.
      if (colour[to] == 1) return true;
      // push_back may move the path's elements, so node and next must not be used after it; to is
      // a copy.
      if (colour[to] == 0) colour[to] = 1, path.push_back({to, 0});
    }
  }
  return false;
}

}  // namespace

// A component's keys and normal forms, against the definitions: every key
// and violation checked with the textbook closure, and on components of up
// to 8 names everything decided by trying every subset.
std::string normal_forms_fault(const AttributeSet& component, const AttributeSetList& dependencies,
                               const ComponentNormalForms& g) {
  // Names outside the component may help in the closure but are dropped from the result.
  const auto within = [&](const AttributeSet& x) { return inters(lez(dependencies, x), component); };
  const auto superkey = [&](const AttributeSet& x) { return partof(component, within(x)); };
  for (const Names& key : g.keys) {
    const AttributeSet k = as_set(key);
    if (!partof(k, component) || !superkey(k)) return "a key that is not a superkey";
    for (const std::string& a : k) {
      // Removing one name at a time is enough: if a smaller subset were a superkey, so would be a
      // set that contains it.
      AttributeSet less = k;
      less.erase(a);
      if (superkey(less)) return "a key that is not minimal";
    }
  }
  AttributeSet prime;
  for (const Names& key : g.keys) prime = unio(prime, as_set(key));
  // The sizes are compared too, because turning the list into a set would hide a repeated name.
  if (as_set(g.prime) != prime || g.prime.size() != prime.size()) return "the prime names are not those of the keys";
  // A violation X -> Y needs X inside the component and not a superkey, and a nonempty Y that X
  // determines there and that shares no name with X. For third normal form, Y must also have no
  // prime name.
  const auto violation = [&](const std::optional<NamedViolation>& v, bool third) -> std::string {
    if (!v) return "no violation given";
    const AttributeSet x = as_set(v->left), y = as_set(v->right);
    if (!partof(x, component) || superkey(x)) return "a violation whose left side is a superkey";
    if (y.empty() || !partof(y, within(x)) || !inters(x, y).empty()) return "a violation that does not hold";
    if (third && !inters(y, prime).empty()) return "a third-normal-form violation with a prime name";
    return "";
  };
  // The given dependencies that break each form, exactly, when the lists
  // say they are complete.
  if (g.violating_complete) {
    std::vector<std::size_t> bcnf_breaking, third_breaking;
    for (std::size_t k = 0; 2 * k + 1 < dependencies.size(); ++k) {
      const AttributeSet& x = dependencies[2 * k];
      const AttributeSet& y = dependencies[2 * k + 1];
      // Skips dependencies that cannot count: an empty left side, a side that leaves the
      // component, a right side already within the left, or a superkey on the left.
      if (x.empty() || !partof(x, component) || !partof(y, component) || partof(y, x) || superkey(x)) continue;
      bcnf_breaking.push_back(k);
      // One name that is neither on the left nor prime breaks third normal form, even if the other
      // names on the right are prime.
      if (std::any_of(y.begin(), y.end(), [&](const std::string& b) { return !x.count(b) && !prime.count(b); }))
        third_breaking.push_back(k);
    }
    // The vectors are compared as they are, so the report must list the indices in ascending
    // order.
    if (g.bcnf_violating != bcnf_breaking) return "not exactly the given dependencies that break BCNF";
    // With keys missing, the list is complete only because the component
    // is in third normal form: then it is empty.
    if (!g.keys_complete && (g.third != true || !g.third_violating.empty())) return "a 3NF list without every key";
    if (g.keys_complete && g.third_violating != third_breaking) return "not exactly the given dependencies that break 3NF";
  }
  // Of what holds, exactly those that break each form, when complete.
  if (g.holding_complete && g.holding_violating_complete) {
    // These are positions in g.holding, not indices of the given dependencies.
    std::vector<std::size_t> bcnf_held, third_held;
    for (std::size_t h = 0; h < g.holding.size(); ++h) {
      const AttributeSet x = as_set(g.holding[h].left), y = as_set(g.holding[h].right);
      if (superkey(x)) continue;
      bcnf_held.push_back(h);
      // Which names are prime is certain only with every key known. Otherwise third_held stays
      // empty, and so must the reported list.
      if (g.keys_complete && std::any_of(y.begin(), y.end(), [&](const std::string& b) { return !prime.count(b); }))
        third_held.push_back(h);
    }
    if (g.holding_bcnf != bcnf_held) return "not exactly what holds and breaks BCNF";
    if (g.holding_third != third_held) return "not exactly what holds and breaks 3NF";
    if (!g.keys_complete && g.third != true) return "what holds and breaks 3NF, without every key";
  }
  // Only a definite no owes an example; an undecided form passes here.
  if (g.bcnf == false)
    if (const std::string f = violation(g.bcnf_violation, false); !f.empty()) return "BCNF: " + f;
  if (g.third == false)
    if (const std::string f = violation(g.third_violation, true); !f.empty()) return "third: " + f;
  // The rest tries subsets, up to 256 of them for 8 names. Larger components have passed all the
  // checks made of them.
  if (component.size() > 8) return "";
  const std::vector<std::string> names(component.begin(), component.end());
  std::set<AttributeSet> keys;
  bool bcnf = true, third = true;
  std::vector<std::pair<AttributeSet, AttributeSet>> breaking;
  for (std::size_t mask = 0; mask < (std::size_t{1} << names.size()); ++mask) {
    AttributeSet x;
    // Bit i of the mask picks names[i], so mask 5 is the first and third names; mask 0 is the
    // empty set, which is tried as well.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (mask >> i & 1) x.insert(names[i]);
    if (superkey(x)) {
      // A superkey that loses that property whichever name is removed is a key. The empty set
      // qualifies if its closure covers the component.
      if (std::none_of(x.begin(), x.end(), [&](const std::string& a) {
            AttributeSet less = x;
            less.erase(a);
            return superkey(less);
          }))
        keys.insert(x);
      continue;
    }
    AttributeSet extra = within(x);
    for (const std::string& a : x) extra.erase(a);
    // A set that is no superkey yet determines a further name breaks BCNF. Third normal form has
    // to wait, since the prime names are known only after the last subset.
    if (!extra.empty()) bcnf = false, breaking.emplace_back(x, extra);
  }
  AttributeSet all_prime;
  for (const AttributeSet& k : keys) all_prime = unio(all_prime, k);
  for (const auto& [x, extra] : breaking)
    for (const std::string& a : extra)
      if (!all_prime.count(a)) third = false;
  // What holds here: a cover of exactly the dependencies that hold in the
  // component, none of them implied by the others, no left side or right
  // side with a name to spare.
  if (g.holding_complete) {
    AttributeSetList cover, without;
    for (const NamedViolation& h : g.holding) {
      cover.push_back(as_set(h.left));
      cover.push_back(as_set(h.right));
    }
    for (std::size_t mask = 0; mask < (std::size_t{1} << names.size()); ++mask) {
      AttributeSet x;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (mask >> i & 1) x.insert(names[i]);
      // Equal closures on every subset mean that the cover neither adds nor loses a dependency of
      // the component.
      if (inters(lez(cover, x), component) != within(x)) return "a cover of other dependencies than those that hold";
    }
    for (std::size_t h = 0; h < g.holding.size(); ++h) {
      const AttributeSet l = as_set(g.holding[h].left), r = as_set(g.holding[h].right);
      AttributeSetList others;
      for (std::size_t o = 0; o < g.holding.size(); ++o)
        if (o != h) others.push_back(as_set(g.holding[o].left)), others.push_back(as_set(g.holding[o].right));
      if (partof(r, lez(others, l))) return "a dependency of the cover that the others imply";
      for (const std::string& a : l) {
        AttributeSet less = l;
        less.erase(a);
        // The whole cover is used here, including this dependency: if the shorter left side still
        // reaches r, the removed name was not needed.
        if (partof(r, lez(cover, less))) return "a left side of the cover with a name to spare";
      }
      for (const std::string& b : r) {
        AttributeSetList reduced = others;
        AttributeSet fewer = r;
        fewer.erase(b);
        // The dependency is put back without b. If b still follows from l, then listing it on the
        // right was superfluous.
        reduced.push_back(l);
        reduced.push_back(fewer);
        if (lez(reduced, l).count(b)) return "a right side of the cover with a name to spare";
      }
    }
  }
  // The listed keys were shown to be minimal superkeys above, so what remains is to compare their
  // number with the search. A component this small must have its key list marked complete.
  if (!g.keys_complete || g.keys.size() != keys.size()) return "not every key";
  // An undecided answer equals neither true nor false, so it counts as a fault on a component this
  // small.
  if (g.bcnf != bcnf) return "BCNF wrong";
  if (g.third != third) return "third normal form wrong";
  return "";
}

std::string certificate_fault(std::string_view input, const Explanation& e) {
  const Schema schema = read_schema(input);
  // A report shows a lossy tableau of up to two cells per name occurrence
  // and 4096 more.
  std::size_t occurrences = schema.components.ids.size();
  for (const auto& side : dependency_sets(schema)) occurrences += side.size();
  // With 100 occurrences the limit is 4296 cells; it never exceeds 2^20.
  const std::size_t shown = std::min<std::size_t>(std::size_t{1} << 20, 2 * occurrences + 4096);
  if (const std::string fault = join_fault(schema, e.join, shown); !fault.empty()) return "the join: " + fault;
  if (const std::string fault = replay_fault(schema, e.join); !fault.empty()) return "the join's replay: " + fault;
  // The columns matter only when a tableau is given.
  if (!e.join.tableau.empty() && e.join_columns.size() != schema.names.size()) return "the join's columns are not every name";
  const AttributeSetList components = component_sets(schema), dependencies = dependency_sets(schema);
  if (e.components.size() != components.size()) return "another number of components";
  if (e.normal_forms.size() != components.size()) return "not a grade per component";
  for (std::size_t c = 0; c < components.size(); ++c)
    if (const std::string f = normal_forms_fault(components[c], dependencies, e.normal_forms[c]); !f.empty())
      return "component " + std::to_string(c) + ": " + f;
  for (std::size_t c = 0; c < components.size(); ++c)
    if (as_set(e.components[c]) != components[c]) return "component " + std::to_string(c) + " read otherwise";
  if (2 * e.dependencies.size() != dependencies.size()) return "another number of dependencies";
  bool lost_any = false;
  // One node per dependency, then one per lemma, as replay numbers them.
  Citations cites(e.dependencies.size() + e.lemmas.size());
  // A lemma starts from its own left side and must grow to contain its right side. Its citations
  // are recorded under its own node, after those of the dependencies.
  for (std::size_t l = 0; l < e.lemmas.size(); ++l) {
    AttributeSet z = as_set(e.lemmas[l].left);
    const std::string fault = replay(e.lemmas[l].steps, z, e, components, dependencies, e.dependencies.size() + l, cites);
    if (!fault.empty()) return "lemma " + std::to_string(l) + ": " + fault;
    if (!partof(as_set(e.lemmas[l].right), z)) return "a lemma whose proof does not reach its right side";
  }
  for (std::size_t k = 0; k < e.dependencies.size(); ++k) {
    const DependencyExplanation& d = e.dependencies[k];
    const AttributeSet& x = dependencies[2 * k];
    const AttributeSet& y = dependencies[2 * k + 1];
    if (d.index != k || as_set(d.left) != x || as_set(d.right) != y) return "dependency " + std::to_string(k) + " read otherwise";
    // Decided from the input alone, without the explanation's steps, so that the claimed status
    // can be held against it.
    const bool holds = partof(y, grown(components, dependencies, x));
    switch (d.status) {
      case Status::trivial:
        if (!partof(y, x)) return "a trivial dependency whose right side is not in its left";
        break;
      case Status::inside:
        // One component must contain both sides; its index is tested before it is used.
        if (d.component >= components.size() || !partof(unio(x, y), components[d.component]))
          return "an inside dependency outside its component";
        break;
      case Status::derived: {
        // Replayed on a copy, since x is a reference into the dependency list.
        AttributeSet z = x;
        const std::string fault = replay(d.steps, z, e, components, dependencies, k, cites);
        if (!fault.empty()) return "dependency " + std::to_string(k) + ": " + fault;
        if (!partof(y, z)) return "a derivation that does not reach the right side";
        break;
      }
      case Status::lost: {
        lost_any = true;
        // Without a listed closure, the missing names are compared directly with those that the
        // growth does not reach.
        if (!d.closure_listed) {
          // Past the report's allowance for closures: what is missing is
          // still given, and is what the growth misses.
          if (d.closure_of || !d.closure.empty()) return "a closure given where none is listed";
          const AttributeSet grown_z = grown(components, dependencies, x);
          AttributeSet missing;
          for (const std::string& name : y)
            if (!grown_z.count(name)) missing.insert(name);
          if (missing.empty() || as_set(d.missing) != missing) return "wrong missing attributes";
          break;
        }
        AttributeSet z = as_set(d.closure);
        if (d.closure_of) {
          const std::size_t j = *d.closure_of;
          // A shared closure must come from an earlier lost dependency with the same left side,
          // and this one must then list none of its own.
          if (j >= k || e.dependencies[j].status != Status::lost || dependencies[2 * j] != x || !d.closure.empty())
            return "a closure taken from another that is not an earlier one of the same left side";
          z = as_set(e.dependencies[j].closure);
        }
        if (!partof(x, z)) return "a closure without its left side";
        // A true closure is a fixed point: no component can add to it.
        for (const AttributeSet& c : components)
          if (!partof(inters(lez(dependencies, inters(z, c)), c), z)) return "a closure that a component adds to";
        // Being closed is not enough: the set of all names is closed too, but may hold more than
        // the left side can reach.
        if (z != grown(components, dependencies, x)) return "a closure other than the growth's";
        AttributeSet missing;
        for (const std::string& name : y)
          if (!z.count(name)) missing.insert(name);
        // A lost dependency must miss at least one name of its right side, and the report must
        // name exactly those.
        if (missing.empty() || as_set(d.missing) != missing) return "wrong missing attributes";
        break;
      }
    }
    // Lost and holding must be opposites: this catches a lost dependency that holds as well as a
    // kept one that does not.
    if ((d.status == Status::lost) == holds) return "dependency " + std::to_string(k) + " has the wrong status";
  }
  // In a cycle, results would prove one another with nothing beneath them, though each replay
  // passed by itself.
  if (has_cycle(cites)) return "citations that form a cycle";
  if (e.preserved() != !first_unpreserved_by_passes(components, dependencies)) return "the wrong verdict";
  // The repair: at most one component for each lost dependency, and with
  // them every dependency holds.
  std::size_t lost = 0;
  for (const DependencyExplanation& d : e.dependencies) lost += d.status == Status::lost;
  // With nothing lost the repair must be empty; with three lost dependencies it has one to three
  // components.
  if (e.repair.size() > lost || (lost_any && e.repair.empty())) return "a repair of the wrong size";
  AttributeSetList repaired = components;
  for (const Names& component : e.repair) repaired.push_back(as_set(component));
  {
    // The repair was appended after the original components, so skipping that many leaves only the
    // added ones. Sorting brings equal ones together for adjacent_find.
    AttributeSetList added(repaired.begin() + static_cast<std::ptrdiff_t>(components.size()), repaired.end());
    std::sort(added.begin(), added.end());
    if (std::adjacent_find(added.begin(), added.end()) != added.end()) return "a component twice in the repair";
  }
  // The original components stay in the list, so the repair is judged together with them.
  if (first_unpreserved_by_passes(repaired, dependencies)) return "a repair that does not repair";
  // Each repair component graded as a component of the file is.
  if (e.repair_normal_forms.size() != e.repair.size()) return "not a grade per repair component";
  // Graded against the dependencies of the input, as the original components were.
  for (std::size_t r = 0; r < e.repair.size(); ++r)
    if (const std::string f = normal_forms_fault(as_set(e.repair[r]), dependencies, e.repair_normal_forms[r]); !f.empty())
      return "repair component " + std::to_string(r) + ": " + f;
  return {};
}

}  // namespace fdpreserve
