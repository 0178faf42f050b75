#include "generate.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "closure.hpp"
#include "set_ops.hpp"

namespace fdpreserve::testing {
namespace {

std::string pick_name(std::mt19937& random, const Shape& shape) {
  std::uniform_int_distribution<int> which(0, shape.attributes - (shape.empty_names ? 0 : 1));
  const int n = which(random);
  if (n == shape.attributes) return "";
  return std::string(1, static_cast<char>('A' + n));
}

std::string names_line(std::mt19937& random, const Shape& shape, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += pick_name(random, shape);
  }
  return text;
}

}  // namespace

std::string random_input(std::mt19937& random, const Shape& shape) {
  std::uniform_int_distribution<int> components(0, shape.max_components);
  std::uniform_int_distribution<int> dependencies(0, shape.max_dependencies);
  std::uniform_int_distribution<int> side(0, shape.max_side);
  std::uniform_int_distribution<int> line(1, shape.attributes);
  std::string text;
  for (int c = components(random); c > 0; --c) {
    std::string names = names_line(random, shape, line(random));
    if (names.empty()) names = "A";  // an empty line would end the components
    text += names;
    text += '\n';
  }
  text += '\n';
  for (int d = dependencies(random); d > 0; --d) {
    const int left = side(random);
    if (left == 0) {
      text += '>';
    } else {
      text += names_line(random, shape, left);
      text += "->";
    }
    text += names_line(random, shape, side(random));
    text += '\n';
  }
  return text;
}

std::string random_chained_input(std::mt19937& random, int attributes) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<int> any(0, attributes - 1);
  const auto name = [](int i) { return "a" + std::to_string(i); };
  std::string text;
  for (int i = 0; i < attributes; ++i) {
    if (chance(random) < 0.4) continue;
    const int width = 2 + (chance(random) < 0.3);
    std::string line = name(i);
    for (int j = 1; j < width; ++j) line += "," + name((i + j) % attributes);
    text += line + "\n";
  }
  if (chance(random) < 0.2) text += name(any(random)) + "," + name(any(random)) + "," + name(any(random)) + "\n";
  text += "\n";
  for (int i = 0; i < attributes; ++i) {
    if (chance(random) < 0.75) text += name(i) + "->" + name((i + 1) % attributes) + "\n";
    if (chance(random) < 0.15) text += name(i) + "->" + name(any(random)) + "\n";
    if (chance(random) < 0.15) text += name(i) + "," + name(any(random)) + "->" + name(any(random)) + "\n";
    if (chance(random) < 0.1) text += name(any(random)) + "->" + name(i) + "," + name(any(random)) + "\n";
  }
  if (chance(random) < 0.1) text += ">" + name(any(random)) + "\n";
  return text;
}

std::string random_structured_input(std::mt19937& random) {
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto name = [](char kind, int i) { return std::string(1, kind) + std::to_string(i); };
  const auto join = [](const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
    return text;
  };
  // About half the files lose dependencies on purpose: links left out,
  // checks that run against a chain, random noise.
  const bool lossy = chance(random) < 0.5;
  const double keep = lossy ? 0.97 : 1.0;
  std::vector<std::string> components, dependencies;
  const auto add = [&](const std::vector<std::string>& left, const std::vector<std::string>& right) {
    // A right side that is only the empty name is written as ",".
    const std::string written = right.size() == 1 && right[0].empty() ? "," : join(right);
    dependencies.push_back((left.empty() ? ">" : join(left) + "->") + written);
  };

  // A chain of one-name steps over {ai, ai+1} or {ai, ai+1, zi}, checked
  // far ahead, some links missing.
  const int length = 40 + pick(60);
  for (int i = 0; i < length; ++i) {
    std::vector<std::string> window = {name('a', i), name('a', i + 1)};
    if (chance(random) < 0.3) window.push_back(name('z', i));
    components.push_back(join(window));
    if (chance(random) < keep) add({name('a', i)}, {name('a', i + 1)});
  }
  for (int c = 0; c < 15; ++c) {
    int from = pick(length), to = pick(length + 1);
    if (!lossy && to < from) std::swap(from, to);
    add({name('a', from)}, {name('a', to)});
  }
  // One attribute checked against many in a row: these lines stay together
  // whatever the order of the others.
  {
    const int from = pick(length / 2);
    std::string series;
    for (int c = 0; c < 12; ++c) {
      const int to = lossy ? pick(length + 1) : from + 1 + pick(length - from);
      series += (c ? "\n" : "") + name('a', from) + "->" + name('a', to);
    }
    dependencies.push_back(series);
  }
  // A chain of two-name steps, entered from single attributes.
  const int pairs = 20 + pick(30);
  for (int i = 0; i < pairs; ++i) {
    components.push_back(join({name('c', i), name('d', i), name('c', i + 1), name('d', i + 1)}));
    if (chance(random) < keep) add({name('c', i), name('d', i)}, {name('c', i + 1), name('d', i + 1)});
  }
  for (int j = 0; j < 10; ++j) {
    components.push_back(join({name('u', j), "c0", "d0"}));
    add({name('u', j)}, {"c0", "d0", name('c', pick(pairs + 1))});
  }
  // Hubs: one name (sometimes the empty name) or a pair.
  const std::string hub = chance(random) < 0.3 ? "" : "h";
  const int spokes = 20 + pick(40);
  for (int k = 0; k < spokes; ++k) {
    const bool pair = k % 3 == 0;
    components.push_back(pair ? join({"g", "f", name('x', k)}) : join({hub, name('x', k)}));
    if (chance(random) < keep) add({name('x', k)}, pair ? std::vector<std::string>{"g", "f"} : std::vector<std::string>{hub});
    if (chance(random) < keep) add(pair ? std::vector<std::string>{"g", "f"} : std::vector<std::string>{hub}, {name('x', k)});
  }
  if (lossy && chance(random) < 0.5) add({hub}, {"g"});
  for (int c = 0; c < 10; ++c) {
    // Among spokes of one kind the hub makes every check hold.
    const int from = 3 * pick(spokes / 3) + 1, to = lossy ? pick(spokes) : 3 * pick(spokes / 3) + 2;
    add({name('x', from)}, {name('x', to)});
    add({name('x', 3 * pick(spokes / 3))}, {name('x', 3 * pick(spokes / 3))});
  }
  // A ring in windows of four that overlap by two.
  const int ring = 4 * (4 + pick(8));
  for (int i = 0; i < ring; i += 2) {
    std::vector<std::string> window;
    for (int p = 0; p < 4; ++p) window.push_back(name('r', (i + p) % ring));
    components.push_back(join(window));
  }
  for (int i = 0; i < ring; ++i)
    if (chance(random) < 0.98) add({name('r', i)}, {name('r', (i + 1) % ring)});
  for (int c = 0; c < 8; ++c) add({name('r', pick(ring))}, {name('r', pick(ring))});
  // Keys of up to a dozen names, each in a component with a chain head.
  for (int j = 0; j < 8; ++j) {
    std::vector<std::string> key;
    const int width = 6 + pick(7);
    for (int p = 0; p < width; ++p) key.push_back(name('k', 12 * j + p));
    std::vector<std::string> component = key;
    const bool one_name_chain = chance(random) < 0.5;
    if (one_name_chain) {
      component.push_back("a0");
    } else {
      component.push_back("c0");
      component.push_back("d0");
    }
    components.push_back(join(component));
    if (one_name_chain) {
      add(key, {"a0", name('a', length)});
    } else {
      add(key, {"c0", "d0", name('c', pairs)});
    }
  }
  // A chain gated by three hub names that every link and left side holds,
  // checked from a few links behind: every start holds the hubs, so closures
  // are taken from the hubs' kept closure.
  {
    const std::vector<std::string> hubs = {"y0", "y1", "y2"};
    const int links = 15 + pick(20);
    const auto with_hubs = [&](std::vector<std::string> names) {
      names.insert(names.begin(), hubs.begin(), hubs.end());
      return names;
    };
    for (int i = 0; i < links; ++i) {
      components.push_back(join(with_hubs({name('b', i), name('b', i + 1)})));
      if (chance(random) < keep) add(with_hubs({name('b', i)}), {name('b', i + 1)});
    }
    for (int c = 0; c < 10; ++c) {
      const int from = pick(links - 4);
      add(with_hubs({name('b', from)}), {name('b', from + 1 + pick(4))});
    }
    if (lossy) add(hubs, {name('b', pick(links))});
  }
  // Two attributes that determine each other and share a component are one
  // unit; a check from both of them must count that unit once where a
  // rule learned from an earlier check needs it with another attribute.
  for (int j = 0; j < 3; ++j) {
    const std::string p = name('p', j), q = name('q', j), s = name('s', j), m = name('m', j),
                      t = name('t', j);
    components.push_back(join({p, q}));
    components.push_back(join({p, s, m}));
    components.push_back(join({m, t}));
    add({p}, {q});
    add({q}, {p});
    add({p, s}, {m});
    add({m}, {t});
    add({p, s, name('o', j)}, {t});
    if (!lossy || chance(random) < 0.5) {  // without it p, q -> t is lost
      components.push_back(join({q, s}));
      add({q}, {s});
    }
    add({p, q}, {t});
  }
  // A wide component of names that only start dependencies, each leading
  // into the chain, and a name that nothing makes: no visit of it adds
  // anything.
  {
    std::vector<std::string> wide;
    for (int i = 0; i < 12; ++i) {
      wide.push_back(name('w', i));
      components.push_back(join({name('w', i), "a0"}));
      add({name('w', i)}, {"a0"});
      add({name('w', i)}, {name('a', pick(length + 1))});
    }
    wide.push_back("n0");
    components.push_back(join(wide));
  }
  // A, B and C, every two of them together in components, all three in
  // none; AB -> C and the like are found through e0, f0 and g0 (or lost
  // without them), checked over and over.
  {
    for (int i = 0; i < 8; ++i) {
      components.push_back(join({"A", "B", name('e', i)}));
      components.push_back(join({"A", "C", name('f', i)}));
      components.push_back(join({"B", "C", name('g', i)}));
      add({"A", "B"}, {name('e', i)});
      add({"A", "C"}, {name('f', i)});
      add({"B", "C"}, {name('g', i)});
    }
    for (const auto& [from, to] : {std::pair{"e0", "C"}, std::pair{"f0", "B"}, std::pair{"g0", "A"}}) {
      if (lossy && chance(random) < 0.3) continue;
      components.push_back(join({from, to}));
      add({from}, {to});
    }
    for (int c = 0; c < 6; ++c) {
      add({"A", "B"}, {"C"});
      add({"A", "C"}, {"B"});
      add({"B", "C"}, {"A"});
    }
  }
  // A hub v whose spokes are named by many dependencies: a visit from the
  // hub finds the one-name maker among them by searching.
  {
    const int count = 16;
    for (int k = 0; k < count; ++k) {
      components.push_back(join({"v", name('l', k)}));
      if (chance(random) < keep) add({"v"}, {name('l', k)});
    }
    for (int j = 0; j < 8; ++j) {
      components.push_back(join({name('i', j), "v"}));
      add({name('i', j)}, {"v"});
      std::vector<std::string> wanted;
      for (int k = 0; k < 6; ++k) wanted.push_back(name('l', (j + 3 * k) % count));
      add({name('i', j)}, wanted);
    }
  }
  // Targets in components with a name that nothing makes, wanted from two
  // keys of a hub: lost checks that end at their goals.
  for (int j = 0; lossy && j < 6; ++j) {
    components.push_back(join({name('j', j), name('o', j + 10)}));
    add({j % 2 ? "h" : "x0"}, {name('j', j)});
  }
  // Links between the parts, empty left sides, noise.
  for (int c = 0; c < 6; ++c) {
    const std::string from = chance(random) < 0.5 ? name('a', pick(length)) : name('r', pick(ring));
    const std::string to = chance(random) < 0.5 ? name('x', pick(spokes)) : name('c', pick(pairs));
    components.push_back(join({from, to}));
    add({from}, {to});
  }
  if (chance(random) < 0.3) add({}, {name('a', pick(length))});
  for (int c = lossy ? 10 : 0; c > 0; --c) {
    std::vector<std::string> left, right;
    for (int p = 1 + pick(3); p > 0; --p) left.push_back(name("acdrx"[pick(5)], pick(30)));
    for (int p = 1 + pick(2); p > 0; --p) right.push_back(name("acdrx"[pick(5)], pick(30)));
    add(left, right);
  }

  std::shuffle(components.begin(), components.end(), random);
  // The dependencies in their order of building, or reversed, or shuffled.
  const double order = chance(random);
  if (order < 0.3) std::reverse(dependencies.begin(), dependencies.end());
  else if (order < 0.7) std::shuffle(dependencies.begin(), dependencies.end(), random);
  std::string text;
  for (const std::string& line : components) text += (line.empty() ? std::string(",") : line) + "\n";
  text += "\n";
  for (const std::string& line : dependencies) text += line + "\n";
  return text;
}

std::optional<std::size_t> first_unpreserved_by_growth(const AttributeSetList& components,
                                                       const AttributeSetList& dependencies) {
  std::map<std::string, int> number;
  const auto numbered = [&](const AttributeSet& set) {
    std::vector<int> ids;
    for (const std::string& name : set) ids.push_back(number.emplace(name, static_cast<int>(number.size())).first->second);
    return ids;
  };
  std::vector<std::vector<int>> parts, sides;
  for (const AttributeSet& component : components) parts.push_back(numbered(component));
  for (const AttributeSet& side : dependencies) sides.push_back(numbered(side));
  const std::size_t n = number.size(), m = sides.size() / 2;
  std::vector<std::vector<int>> uses(n);
  for (std::size_t k = 0; k < m; ++k)
    for (int a : sides[2 * k]) uses[static_cast<std::size_t>(a)].push_back(static_cast<int>(k));
  // The closure of a set under every dependency, by counting.
  const auto closure = [&](const std::vector<char>& start) {
    std::vector<char> in = start;
    std::vector<int> missing(m), pending;
    for (std::size_t k = 0; k < m; ++k) missing[k] = static_cast<int>(sides[2 * k].size());
    const auto reach = [&](int a) {
      if (!in[static_cast<std::size_t>(a)]) in[static_cast<std::size_t>(a)] = 1, pending.push_back(a);
    };
    for (std::size_t a = 0; a < n; ++a)
      if (in[a]) pending.push_back(static_cast<int>(a));
    for (std::size_t k = 0; k < m; ++k)
      if (missing[k] == 0)
        for (int r : sides[2 * k + 1]) reach(r);
    while (!pending.empty()) {
      const int a = pending.back();
      pending.pop_back();
      for (int k : uses[static_cast<std::size_t>(a)])
        if (--missing[static_cast<std::size_t>(k)] == 0)
          for (int r : sides[2 * static_cast<std::size_t>(k) + 1]) reach(r);
    }
    return in;
  };
  for (std::size_t k = 0; k < m; ++k) {
    std::vector<char> z(n, 0);
    for (int a : sides[2 * k]) z[static_cast<std::size_t>(a)] = 1;
    const auto covered = [&] {
      return std::all_of(sides[2 * k + 1].begin(), sides[2 * k + 1].end(),
                         [&](int y) { return z[static_cast<std::size_t>(y)] != 0; });
    };
    // A component whose share of Z has not grown gives nothing new.
    std::vector<std::size_t> seen(parts.size(), SIZE_MAX);
    for (bool changed = true; changed && !covered();) {
      changed = false;
      for (std::size_t c = 0; c < parts.size(); ++c) {
        std::vector<char> start(n, 0);
        std::size_t share = 0;
        for (int a : parts[c]) share += (start[static_cast<std::size_t>(a)] = z[static_cast<std::size_t>(a)]);
        if (share == seen[c]) continue;
        seen[c] = share;
        const std::vector<char> reached = closure(start);
        for (int a : parts[c])
          if (reached[static_cast<std::size_t>(a)] && !z[static_cast<std::size_t>(a)]) z[static_cast<std::size_t>(a)] = 1, changed = true;
      }
    }
    if (!covered()) return k;
  }
  return std::nullopt;
}

std::optional<std::size_t> first_unpreserved_by_definition(
    const AttributeSetList& components, const AttributeSetList& dependencies) {
  AttributeSetList projected;
  for (const AttributeSet& component : components) {
    const std::vector<std::string> names(component.begin(), component.end());
    for (std::size_t mask = 0; mask < (std::size_t{1} << names.size()); ++mask) {
      AttributeSet subset;
      for (std::size_t i = 0; i < names.size(); ++i)
        if (mask & (std::size_t{1} << i)) subset.insert(names[i]);
      projected.push_back(subset);
      projected.push_back(inters(lez(dependencies, subset), component));
    }
  }
  for (std::size_t k = 0; 2 * k + 1 < dependencies.size(); ++k) {
    if (!partof(dependencies[2 * k + 1], lez(projected, dependencies[2 * k]))) return k;
  }
  return std::nullopt;
}

}  // namespace fdpreserve::testing
