#include "shapes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fdpreserve::bench {
namespace {

// Short names keep many attributes in a file of a given size.
std::string v(char prefix, std::size_t i) { return prefix + std::to_string(i); }


void dependency(std::string& out, const std::string& left, const std::string& right) {
  out += left;
  out += "->";
  out += right;
  out += '\n';
}

std::string join(std::initializer_list<std::string> names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

void line(std::string& out, std::initializer_list<std::string> names) { out += join(names) + '\n'; }

// a0->a1->...->a(n-1) over {ai, ai+1}, with `checks` listed before the
// chain's own dependencies.
template <class Checks>
std::string chain_checked(std::size_t n, Checks checks) {
  n = std::max<std::size_t>(n, 4);
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) line(out, {v('a', i), v('a', i + 1)});
  out += '\n';
  checks(out, n);
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('a', i), v('a', i + 1));
  return out;
}

// The chain with ai->a(n-1) for every i listed first: every check walks to
// the far end.
std::string chain_far_first(std::size_t n) {
  return chain_checked(n, [](std::string& out, std::size_t m) {
    for (std::size_t i = 0; i + 2 < m; ++i) dependency(out, v('a', i), v('a', m - 1));
  });
}

// Many distinct keys of nine names, each in a component with the head of a
// long chain, each determining both of its ends.
std::string chain_behind_keys(std::size_t n) {
  const std::size_t length = std::max<std::size_t>(n / 2, 4), keys = std::max<std::size_t>(n / 40, 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i) line(out, {v('c', i), v('c', i + 1)});
  std::vector<std::string> key(keys);
  for (std::size_t j = 0; j < keys; ++j) {
    for (std::size_t p = 0; p < 9; ++p) key[j] += (p ? "," : "") + v('k', 9 * j + p);
    out += key[j] + ",c0\n";
  }
  out += '\n';
  for (std::size_t j = 0; j < keys; ++j) dependency(out, key[j], join({"c0", v('c', length)}));
  for (std::size_t i = 0; i < length; ++i) dependency(out, v('c', i), v('c', i + 1));
  return out;
}

// A chain whose every step needs two attributes, and single attributes
// that lead to its head and are checked against its end.
std::string pair_chain(std::size_t n) {
  const std::size_t length = std::max<std::size_t>(n / 2, 4), entries = std::max<std::size_t>(n / 4, 1);
  std::string out;
  for (std::size_t i = 0; i < length; ++i)
    line(out, {v('c', i), v('d', i), v('c', i + 1), v('d', i + 1)});
  for (std::size_t j = 0; j < entries; ++j) line(out, {v('u', j), "c0", "d0"});
  out += '\n';
  for (std::size_t j = 0; j < entries; ++j) dependency(out, v('u', j), join({"c0", "d0", v('c', length)}));
  for (std::size_t i = 0; i < length; ++i)
    dependency(out, join({v('c', i), v('d', i)}), join({v('c', i + 1), v('d', i + 1)}));
  return out;
}

// Components {hub, xk} around one hub that every xk determines and that
// determines every xk; every xi is checked against the last one.
std::string star(std::size_t n, const std::string& hub) {
  n = std::max<std::size_t>(n, 3);
  std::string out;
  for (std::size_t k = 0; k < n; ++k) out += hub + "," + v('x', k) + "\n";
  out += '\n';
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('x', i), v('x', n - 1));
  for (std::size_t k = 0; k < n; ++k) {
    // A right side that is only the empty name is written as ",": an empty
    // right side would be the empty set.
    dependency(out, v('x', k), hub.empty() ? "," : hub);
    dependency(out, hub, v('x', k));
  }
  return out;
}

// As the star, with a hub of two attributes that only together determine
// each xk; spoke i is checked against spoke target(i, n).
template <class Target>
std::string pair_hub(std::size_t n, Target target) {
  n = std::max<std::size_t>(n, 3);
  std::string out;
  for (std::size_t k = 0; k < n; ++k) line(out, {"h", "g", v('x', k)});
  out += '\n';
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('x', i), v('x', target(i, n)));
  for (std::size_t k = 0; k < n; ++k) {
    dependency(out, v('x', k), "h,g");
    dependency(out, "h,g", v('x', k));
  }
  return out;
}

// The chain with its head checked against each of its attributes in turn,
// in a scattered order.
std::string chain_from_the_head(std::size_t n) {
  return chain_checked(n, [](std::string& out, std::size_t m) {
    for (std::size_t i = 0; i + 2 < m; ++i) dependency(out, "a0", v('a', 2 + (i * 7919) % (m - 2)));
  });
}

// R x R components {ra, cb}; each dependency ra->cb lies in exactly one of
// them, and each attribute is in R components.
std::string grid(std::size_t n) {
  std::size_t r = 2;
  while ((r + 1) * (r + 1) <= n) ++r;
  std::string out;
  for (std::size_t a = 0; a < r; ++a)
    for (std::size_t b = 0; b < r; ++b) line(out, {v('r', a), v('c', b)});
  out += '\n';
  for (std::size_t a = 0; a < r; ++a)
    for (std::size_t b = 0; b < r; ++b) dependency(out, v('r', a), v('c', b));
  return out;
}

// A chain over {ai, ai+1, zi} where nothing determines zi, so no closure
// ever covers a component; ai->a(i+2) checked from the end backwards.
std::string chain_with_extras(std::size_t n) {
  n = std::max<std::size_t>(n, 4);
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) line(out, {v('a', i), v('a', i + 1), v('z', i)});
  out += '\n';
  for (std::size_t i = n - 2; i-- > 0;) dependency(out, v('a', i), v('a', i + 2));
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('a', i), v('a', i + 1));
  return out;
}

// Composite keys (ci, di) along a chain, each component with an attribute
// nothing determines; each key checked against the key two steps on.
std::string composite_keys(std::size_t n) {
  n = std::max<std::size_t>(n / 2, 4);
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i)
    line(out, {v('c', i), v('d', i), v('c', i + 1), v('d', i + 1), v('w', i)});
  out += '\n';
  for (std::size_t i = n - 2; i-- > 0;)
    dependency(out, join({v('c', i), v('d', i)}), join({v('c', i + 2), v('d', i + 2)}));
  for (std::size_t i = 0; i + 1 < n; ++i) {
    dependency(out, join({v('c', i), v('d', i)}), v('c', i + 1));
    dependency(out, join({v('c', i), v('d', i)}), v('d', i + 1));
  }
  return out;
}

// A ring a0->a1->...->a0 seen through windows of eight attributes that
// overlap by half; each checked dependency goes half way round.
std::string ring_windows(std::size_t n) {
  n = std::max<std::size_t>(n / 4 * 4, 16);
  std::string out;
  for (std::size_t start = 0; start < n; start += 4) {
    for (std::size_t p = 0; p < 8; ++p) out += (p ? "," : "") + v('a', (start + p) % n);
    out += '\n';
  }
  out += '\n';
  for (std::size_t i = 0; i < n; i += 3) dependency(out, v('a', i), v('a', (i + n / 2) % n));
  for (std::size_t i = 0; i < n; ++i) dependency(out, v('a', i), v('a', (i + 1) % n));
  return out;
}

// A chain whose every link needs `width` names at once (groups Gi, each
// name of Gi+1 determined by all of Gi), entered from p and from q, with
// the checks alternating between the two toward the last group: wider
// than a learned rule once could hold.
std::string wide_chain(std::size_t n, std::size_t width) {
  const std::size_t length = std::max<std::size_t>(n / (2 * width), 4);
  const auto group = [&](std::size_t i) {
    std::string names;
    for (std::size_t k = 0; k < width; ++k) names += (k ? "," : "") + v('g', i * width + k);
    return names;
  };
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += group(i) + "," + group(i + 1) + "\n";
  line(out, {"p", group(0)});
  line(out, {"q", group(0)});
  out += '\n';
  for (std::size_t j = 0; j < length / 2; ++j)
    for (const char* from : {"p", "q"}) dependency(out, from, v('g', length * width + j % width));
  dependency(out, "p", group(0));
  dependency(out, "q", group(0));
  for (std::size_t i = 0; i < length; ++i) dependency(out, group(i), group(i + 1));
  return out;
}

// Names the name table's fast hash sends to one slot: flipping the top bit
// of one eight-byte block flips bits 63 and 34 of the state after it, which
// the next block flips back. The chain over them is inside its components.
std::string colliding_names(std::size_t n) {
  std::size_t bits = 1;
  while ((std::size_t{1} << bits) < n) ++bits;
  const auto name = [&](std::size_t i) {
    std::string text(16 * bits, 'a');
    for (std::size_t b = 0; b < bits; ++b)
      if ((i >> b) & 1) {
        text[16 * b + 7] ^= '\x80';
        text[16 * b + 15] ^= '\x80';
        text[16 * b + 12] ^= 0x04;
      }
    return text;
  };
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) line(out, {name(i), name(i + 1)});
  out += '\n';
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, name(i), name(i + 1));
  return out;
}

// A chain whose every link and left side holds the same 8 hub names, each
// link checked from 50 links behind: every start holds the hubs, and a
// closure counts their uses (every dependency) unless their closure is
// kept.
std::string gated_chain(std::size_t n) {
  n = std::max<std::size_t>(n, 60);
  std::string hubs;
  for (int g = 0; g < 8; ++g) hubs += (g ? ",g" : "g") + std::to_string(g);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += hubs + "," + v('a', i) + "," + v('a', i + 1) + "\n";
  out += '\n';
  for (std::size_t i = 0; i < n; ++i) dependency(out, hubs + "," + v('a', i), v('a', i + 1));
  for (std::size_t i = 0; i + 50 < n; ++i) dependency(out, hubs + "," + v('a', i), v('a', i + 50));
  return out;
}

// One wide component W = {w0..wk, z} that no closure covers (nothing
// makes z), each wi leading into a long chain: every check wi->a(L)
// meets W, whose closure from wi walks the chain.
std::string wide_component_over_chain(std::size_t n) {
  const std::size_t members = std::max<std::size_t>(n / 8, 2), length = std::max<std::size_t>(n / 2, 4);
  std::string out;
  for (std::size_t i = 0; i < members; ++i) out += v('w', i) + ",";
  out += "z\n";
  for (std::size_t i = 0; i < members; ++i) line(out, {v('w', i), "a0"});
  for (std::size_t j = 0; j < length; ++j) line(out, {v('a', j), v('a', j + 1)});
  out += '\n';
  for (std::size_t i = 0; i < members; ++i) dependency(out, v('w', i), v('a', length));
  for (std::size_t i = 0; i < members; ++i) dependency(out, v('w', i), "a0");
  for (std::size_t j = 0; j < length; ++j) dependency(out, v('a', j), v('a', j + 1));
  return out;
}

// A spine s0->s1->... deeper than reachability labels once counted, that
// ends in a short branch to t and a long one; each si checked against t,
// scattered.
std::string deep_spine(std::size_t n) {
  const std::size_t depth = std::max<std::size_t>(n * 3 / 4, 4), branch = std::max<std::size_t>(n / 4, 2);
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) line(out, {v('s', i), v('s', i + 1)});
  line(out, {v('s', depth), "t"});
  line(out, {v('s', depth), "c0"});
  for (std::size_t j = 0; j + 1 < branch; ++j) line(out, {v('c', j), v('c', j + 1)});
  out += '\n';
  for (std::size_t i = 0; i < depth / 4; ++i) dependency(out, v('s', (i * 7919) % depth), "t");
  for (std::size_t i = 0; i < depth; ++i) dependency(out, v('s', i), v('s', i + 1));
  dependency(out, v('s', depth), "t");
  dependency(out, v('s', depth), "c0");
  for (std::size_t j = 0; j + 1 < branch; ++j) dependency(out, v('c', j), v('c', j + 1));
  return out;
}

// Keys p and q share a component with a hub h that determines many names;
// the checks alternate between p and q toward targets tj that nothing
// makes, each in a component with a name nothing makes either. Every check
// is lost (the classic run stops at the first; the explanation decides
// them all).
std::string two_keys_many_targets(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n / 2, 2), targets = std::max<std::size_t>(n / 8, 2);
  std::string out;
  line(out, {"p", "q", "h"});
  for (std::size_t i = 0; i < spokes; ++i) line(out, {"h", v('y', i)});
  for (std::size_t j = 0; j < targets; ++j) line(out, {v('t', j), v('u', j)});
  out += '\n';
  for (std::size_t j = 0; j < targets; ++j) dependency(out, j % 2 ? "q" : "p", v('t', j));
  dependency(out, "p", "h");
  dependency(out, "q", "h");
  for (std::size_t i = 0; i < spokes; ++i) dependency(out, "h", v('y', i));
  return out;
}

// Components {A,B,xi}, {A,C,yi} and {B,C,zi}: A, B and C are each in two
// thirds of them, every two together in a third, all three in none. Each
// of AB->C, AC->B and BC->A is in no component and is checked over and
// over (x0 makes C, y0 makes B, z0 makes A).
std::string shared_names(std::size_t n) {
  const std::size_t each = std::max<std::size_t>(n / 6, 2);
  std::string out;
  for (std::size_t i = 0; i < each; ++i) line(out, {"A", "B", v('x', i)});
  for (std::size_t i = 0; i < each; ++i) line(out, {"A", "C", v('y', i)});
  for (std::size_t i = 0; i < each; ++i) line(out, {"B", "C", v('z', i)});
  line(out, {"x0", "C"});
  line(out, {"y0", "B"});
  line(out, {"z0", "A"});
  out += '\n';
  const char* const checks[][2] = {{"A,B", "C"}, {"A,C", "B"}, {"B,C", "A"}};
  for (std::size_t i = 0; i < each; ++i) {
    dependency(out, "A,B", v('x', i));
    dependency(out, "A,C", v('y', i));
    dependency(out, "B,C", v('z', i));
    dependency(out, checks[i % 3][0], checks[i % 3][1]);
  }
  dependency(out, "x0", "C");
  dependency(out, "y0", "B");
  dependency(out, "z0", "A");
  return out;
}

// A hub h in components {h, si}; each check xj->... wants 33 spokes spread
// over the hub's list, more than the goal components once held.
std::string hub_many_spokes(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n / 2, 66), checks = std::max<std::size_t>(n / 40, 1);
  std::string out;
  for (std::size_t i = 0; i < spokes; ++i) line(out, {"h", v('s', i)});
  for (std::size_t j = 0; j < checks; ++j) line(out, {v('x', j), "h"});
  out += '\n';
  for (std::size_t j = 0; j < checks; ++j) {
    out += v('x', j) + "->";
    for (std::size_t k = 0; k < 33; ++k) out += (k ? "," : "") + v('s', (j * 7919 + k * (spokes / 33)) % spokes);
    out += '\n';
  }
  for (std::size_t j = 0; j < checks; ++j) dependency(out, v('x', j), "h");
  for (std::size_t i = 0; i < spokes; ++i) dependency(out, "h", v('s', i));
  return out;
}

// A hub with many spokes and, listed after them, the path to the target;
// the checks alternate between two left sides p and q that lead to the
// hub.
std::string star_path_after(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n / 2, 2), length = std::max<std::size_t>(n / 4, 4),
                    checks = std::max<std::size_t>(n / 8, 2);
  std::string out;
  line(out, {"p", "h"});
  line(out, {"q", "h"});
  for (std::size_t i = 0; i < spokes; ++i) line(out, {"h", v('s', i)});
  line(out, {"h", "a0"});
  for (std::size_t j = 0; j < length; ++j) line(out, {v('a', j), v('a', j + 1)});
  out += '\n';
  for (std::size_t j = 0; j < checks; ++j) dependency(out, j % 2 ? "q" : "p", v('a', length - j % 3));
  dependency(out, "p", "h");
  dependency(out, "q", "h");
  for (std::size_t i = 0; i < spokes; ++i) dependency(out, "h", v('s', i));
  dependency(out, "h", "a0");
  for (std::size_t j = 0; j < length; ++j) dependency(out, v('a', j), v('a', j + 1));
  return out;
}

// Two wide components {a0, a1, ...} and {b0, b1, ...}; each ai and bi is
// also in 33 small components of its own, so every name is in more
// components than the inside-one-component test scans unaided, and each
// check ai->bi (made through ci) has a pivot of its own. Once the partner
// index's budget is spent, each new pivot is refused: that must cost the
// pivot's list of components, not a scan of the wide one.
std::string busy_pivots_in_wide_components(std::size_t n) {
  const std::size_t k = std::max<std::size_t>(n / 70, 2);
  std::string out;
  for (char wide : {'a', 'b'}) {
    for (std::size_t i = 0; i < k; ++i) out += (i ? "," : "") + v(wide, i);
    out += '\n';
  }
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j < 33; ++j) {
      line(out, {v('a', i), v('s', i * 33 + j)});
      line(out, {v('b', i), v('t', i * 33 + j)});
    }
  for (std::size_t i = 0; i < k; ++i) {
    line(out, {v('a', i), v('c', i)});
    line(out, {v('c', i), v('b', i)});
  }
  out += '\n';
  for (std::size_t i = 0; i < k; ++i) dependency(out, v('a', i), v('b', i));
  for (std::size_t i = 0; i < k; ++i) {
    dependency(out, v('a', i), v('c', i));
    dependency(out, v('c', i), v('b', i));
  }
  return out;
}

// The comparison: components {ai, bi}, and ai->bi inside each.
std::string plain(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) line(out, {v('a', i), v('b', i)});
  out += '\n';
  for (std::size_t i = 0; i < n; ++i) dependency(out, v('a', i), v('b', i));
  return out;
}

// The chase: rows {h, ai, zi} that one dependency h -> a0, a1, ... unites
// on every ai, so that one look makes a cell per row and per name. (With
// an empty left side in place of h, the empty name would be in no
// component and the join lossy without a chase.)
std::string rows_united_on_every_name(std::size_t n) {
  n = std::max<std::size_t>(n / 2, 2);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) line(out, {"h", v('a', i), v('z', i)});
  out += "\nh->";
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + v('a', i);
  out += '\n';
  return out;
}

// A lossless chain whose links are listed from the far end: each link's
// name reaches the head row only after every later one.
std::string chain_listed_backwards(std::size_t n) {
  n = std::max<std::size_t>(n, 4);
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) line(out, {v('a', i), v('a', i + 1)});
  out += '\n';
  for (std::size_t i = n - 1; i-- > 0;) dependency(out, v('a', i), v('a', i + 1));
  return out;
}

// A lossy join of one-name components: the tableau has n^2 cells.
std::string one_name_components(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) line(out, {v('a', i)});
  out += '\n';
  dependency(out, "a0", "a1");
  return out;
}

// Components of 16 names with no dependency among them, one wide component
// {x0..}, and a dependency with an empty left side for each xi: every
// closure the normal forms take starts from all the xi.
std::string empty_left_sides(std::size_t n) {
  const std::size_t e = std::max<std::size_t>(n / 2, 2);
  std::string out;
  for (std::size_t c = 0; c < 64; ++c) {
    for (std::size_t i = 0; i < 16; ++i) out += (i ? "," : "") + v('g', 16 * c + i);
    out += '\n';
  }
  for (std::size_t i = 0; i < e; ++i) out += (i ? "," : "") + v('x', i);
  out += "\n\n";
  // '>' alone: a left side with no name ('->' would make it the empty name).
  for (std::size_t i = 0; i < e; ++i) out += ">" + v('x', i) + "\n";
  return out;
}

// Components of 64 names and more, and dependencies that each lie inside
// one: the normal forms look at every pair.
std::string wide_components(std::size_t n) {
  const std::size_t width = 80, count = std::max<std::size_t>(n / 160, 1);
  std::string out;
  for (std::size_t c = 0; c < count; ++c) {
    for (std::size_t i = 0; i < width; ++i) out += (i ? "," : "") + v('w', width * c + i);
    out += '\n';
  }
  out += '\n';
  for (std::size_t c = 0; c < count; ++c)
    for (std::size_t i = 0; i + 1 < width; ++i) dependency(out, v('w', width * c + i), v('w', width * c + i + 1));
  return out;
}

// A chain {ai, ai+1} with ai -> ai+1, and ai -> z for every i, where z
// has a component of its own: every ai -> z is lost, each with its own
// left side, whose closure runs to the chain's end.
std::string lost_with_long_closures(std::size_t n) {
  n = std::max<std::size_t>(n / 2, 4);
  std::string out;
  for (std::size_t i = 0; i + 1 < n; ++i) line(out, {v('a', i), v('a', i + 1)});
  out += "z\n\n";
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('a', i), v('a', i + 1));
  for (std::size_t i = 0; i + 1 < n; ++i) dependency(out, v('a', i), "z");
  return out;
}

// Components that each lack one name of a long left side: every candidate
// component of the test whether one component holds a dependency fails,
// on average halfway through the dependency's names. m is about the root
// of n, and the dependency is repeated to fill the file.
std::string long_dependencies(std::size_t n) {
  std::size_t m = 8;
  while (m * m < n) ++m;
  std::string left;
  for (std::size_t i = 0; i < m; ++i) left += (i ? "," : "") + v('a', i);
  std::string out;
  for (std::size_t j = 0; j < m; ++j) {
    std::string component;
    for (std::size_t i = 0; i < m; ++i)
      if (i != j) component += (component.empty() ? "" : ",") + v('a', i);
    out += component + ",b\n";
  }
  out += '\n';
  for (std::size_t d = 0; d < m; ++d) dependency(out, left, "b");
  return out;
}

// Components of 16 names in 8 pairs that determine each other: 256 keys
// each, every name prime (3NF, not BCNF). The keys are listed within the
// listings' allowance; every component is still decided.
std::string many_keys(std::size_t n) {
  const std::size_t count = std::max<std::size_t>(n / 16, 1);
  std::string out, dependencies;
  for (std::size_t c = 0; c < count; ++c) {
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string a = v('a', 8 * c + i), b = v('b', 8 * c + i);
      out += (i ? "," : "") + a + "," + b;
      dependency(dependencies, a, b);
      dependency(dependencies, b, a);
    }
    out += '\n';
  }
  return out + "\n" + dependencies;
}

// What holds in a component that takes 2^14 dependencies to write: the
// component {c, ai, bi} with ai -> oi and bi -> oi for i < 14, and
// o0..o13 -> c, the oi in a component of their own. The cover of each
// gives up at its allowance and the subset search takes over.
std::string blown_up_covers(std::size_t n) {
  const std::size_t count = std::max<std::size_t>(n / 120, 1);
  std::string out, dependencies;
  for (std::size_t c = 0; c < count; ++c) {
    std::string component = v('c', c), outside, all;
    for (std::size_t i = 0; i < 14; ++i) {
      const std::string a = v('a', 14 * c + i), b = v('b', 14 * c + i), o = v('o', 14 * c + i);
      component += "," + a + "," + b;
      outside += (i ? "," : "") + o;
      dependency(dependencies, a, o);
      dependency(dependencies, b, o);
    }
    dependency(dependencies, outside, v('c', c));
    out += component + "\n" + outside + "\n";
  }
  return out + "\n" + dependencies;
}

// A star: {p,s}, {q,s}, K spokes {s,bk}, then the path {s,a1}, {a1,t};
// checks p->t and q->t listed first, then p->s, q->s, s->a1, a1->t and
// s->bk for each spoke. Each check must find a1 among the spokes.
std::string star_path_last(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n / 2, 2), checks = std::max<std::size_t>(n / 2, 2);
  std::string out = "p,s\nq,s\n";
  for (std::size_t k = 0; k < spokes; ++k) line(out, {"s", v('b', k)});
  out += "s,a1\na1,t\n\n";
  for (std::size_t i = 0; i < checks; ++i) dependency(out, i % 2 ? "q" : "p", "t");
  out += "p->s\nq->s\ns->a1\na1->t\n";
  for (std::size_t k = 0; k < spokes; ++k) dependency(out, "s", v('b', k));
  return out;
}

// One component {g0..gM, k}, one {k,t}; gj->t for every j, then gj->k for
// every j, then k->t. Only k is made in the wide component.
std::string wide_with_one_makeable(std::size_t n) {
  const std::size_t m = std::max<std::size_t>(n / 3, 2);
  std::string out;
  for (std::size_t j = 0; j < m; ++j) out += v('g', j) + ",";
  out += "k\nk,t\n\n";
  for (std::size_t j = 0; j < m; ++j) dependency(out, v('g', j), "t");
  for (std::size_t j = 0; j < m; ++j) dependency(out, v('g', j), "k");
  out += "k->t\n";
  return out;
}

// One component {g0..gM, k, z} (z underivable) over a chain: {k,h},
// {h,c0}, {ci,ci+1}; gj->k, k->h, h->c0, ci->ci+1, then the checks gj->h.
std::string wide_never_covered_over_chain(std::size_t n) {
  const std::size_t m = std::max<std::size_t>(n / 4, 2), length = std::max<std::size_t>(n / 4, 2);
  std::string out;
  for (std::size_t j = 0; j < m; ++j) out += v('g', j) + ",";
  out += "k,z\nk,h\nh,c0\n";
  for (std::size_t i = 0; i < length; ++i) line(out, {v('c', i), v('c', i + 1)});
  out += '\n';
  for (std::size_t j = 0; j < m; ++j) dependency(out, v('g', j), "k");
  out += "k->h\nh->c0\n";
  for (std::size_t i = 0; i < length; ++i) dependency(out, v('c', i), v('c', i + 1));
  for (std::size_t j = 0; j < m; ++j) dependency(out, v('g', j), "h");
  return out;
}

// A hub h with K spokes {h,xk} and entries {e1,h}, {e2,h} (e1->h, e2->h,
// h->xk), and, listed first, checks alternating e1 and e2 that each want
// 32 spokes among the last 128: each such spoke has many makers.
std::string spokes_with_many_makers(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n / 2, 256), checks = std::max<std::size_t>(n / 48, 4);
  std::string out;
  for (std::size_t k = 0; k < spokes; ++k) line(out, {"h", v('x', k)});
  out += "e1,h\ne2,h\n\n";
  for (std::size_t i = 0; i < checks; ++i) {
    out += i % 2 ? "e2->" : "e1->";
    for (std::size_t w = 0; w < 32; ++w) out += (w ? "," : "") + v('x', spokes - 128 + (i * 37 + w * 4) % 128);
    out += '\n';
  }
  out += "e1->h\ne2->h\n";
  for (std::size_t k = 0; k < spokes; ++k) dependency(out, "h", v('x', k));
  return out;
}

// A hub's spokes in one wide component {h, s0..sM} (h -> sk for each), and
// the hub with its M/20 entries in another {h, x0..}; each entry xi -> h and
// 33 spokes: every check wants a few spokes of a component that makes them
// all.
std::string wide_hub_of_sinks(std::size_t n) {
  const std::size_t spokes = std::max<std::size_t>(n, 64), entries = std::max<std::size_t>(spokes / 20, 2);
  std::string out = "h";
  for (std::size_t k = 0; k < spokes; ++k) out += "," + v('s', k);
  out += "\nh";
  for (std::size_t i = 0; i < entries; ++i) out += "," + v('x', i);
  out += "\n\n";
  for (std::size_t k = 0; k < spokes; ++k) dependency(out, "h", v('s', k));
  for (std::size_t i = 0; i < entries; ++i) {
    out += v('x', i) + "->h";
    for (std::size_t w = 0; w < 33; ++w) out += "," + v('s', (i * 7919 + w * 104729) % spokes);
    out += '\n';
  }
  return out;
}

// Orthogonal vectors: N vectors a and N vectors b of 32 bits, drawn from a
// fixed generator. Component {ai} + {ck : ai has no bit k} with ai -> those
// ck; component {ck : bj has bit k} + {g} with those ck -> g; the checks
// ai -> g, listed first. ai -> g is preserved exactly when some bj has no
// bit in common with ai, so no engine is known to decide the file in less
// than about N^2 (the orthogonal vectors conjecture): the shape's aim is
// quadratic, not linear.
std::string orthogonal_vectors(std::size_t n) {
  constexpr unsigned kBits = 32;
  const std::size_t count = std::max<std::size_t>(n / 8, 2);
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto draw = [&] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return static_cast<std::uint32_t>(state >> 11);
  };
  std::vector<std::uint32_t> a(count), b(count);
  for (auto& x : a) x = draw();
  for (auto& x : b) x = draw();
  const auto coordinates = [](std::uint32_t bits, bool set) {
    std::string out;
    for (unsigned k = 0; k < kBits; ++k)
      if (((bits >> k) & 1u) == static_cast<unsigned>(set)) out += (out.empty() ? "" : ",") + v('c', k);
    return out;
  };
  std::string out, dependencies;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string zeros = coordinates(a[i], false);
    out += v('a', i) + (zeros.empty() ? "" : "," + zeros) + "\n";
    if (!zeros.empty()) dependency(dependencies, v('a', i), zeros);
  }
  for (std::size_t j = 0; j < count; ++j) {
    const std::string ones = coordinates(b[j], true);
    out += (ones.empty() ? "" : ones + ",") + "g\n";
    if (!ones.empty()) dependency(dependencies, ones, "g");
  }
  out += "\n";
  for (std::size_t i = 0; i < count; ++i) dependency(out, v('a', i), "g");
  return out + dependencies;
}

}  // namespace

std::vector<Shape> worst_case_shapes() {
  return {
      {"chain, far dependencies first", chain_far_first},
      {"chain behind 9-name keys", chain_behind_keys},
      {"chain of pairs", pair_chain},
      {"star", [](std::size_t n) { return star(n, "h"); }},
      {"star around the empty name", [](std::size_t n) { return star(n, ""); }},
      {"star around a pair", [](std::size_t n) { return pair_hub(n, [](std::size_t, std::size_t m) { return m - 1; }); }},
      {"star around a pair, scattered checks",
       [](std::size_t n) { return pair_hub(n, [](std::size_t i, std::size_t m) { return (i * 7919 + m / 2) % m; }); }},
      {"chain checked from its head", chain_from_the_head},
      {"grid of R x R components", grid},
      {"chain with underivable extras", chain_with_extras},
      {"composite keys, never covered", composite_keys},
      {"ring in overlapping windows", ring_windows},
      {"names made to collide in the name table", colliding_names},
      {"chain of 5-name links, checked from two left sides", [](std::size_t n) { return wide_chain(n, 5); }},
      {"chain gated by 8 hub names, checked 50 links ahead", gated_chain},
      {"chain of 4-name links, checked from two left sides", [](std::size_t n) { return wide_chain(n, 4); }},
      {"wide component over a chain", wide_component_over_chain},
      {"spine deeper than 65535, two branches", deep_spine},
      {"two keys, many targets nothing makes", two_keys_many_targets},
      {"three names shared by all components", shared_names},
      {"hub, checks wanting 33 spokes", hub_many_spokes},
      {"star with the path listed last", star_path_after},
      {"busy pivots in wide components", busy_pivots_in_wide_components},
      {"chase: rows united on every name by a hub", rows_united_on_every_name},
      {"chase: lossless chain listed backwards", chain_listed_backwards},
      {"lossy tableau of one-name components", one_name_components},
      {"normal forms: empty left sides", empty_left_sides},
      {"normal forms: wide components", wide_components},
      {"lost dependencies with long closures", lost_with_long_closures},
      {"long dependencies no component holds", long_dependencies},
      {"star, checks listed before the path", star_path_last},
      {"wide component with one makeable member", wide_with_one_makeable},
      {"wide component never covered, over a chain", wide_never_covered_over_chain},
      {"spokes with many makers", spokes_with_many_makers},
      {"normal forms: 256 keys a component", many_keys},
      {"normal forms: covers that blow up", blown_up_covers},
      {"one wide component of sinks, checks wanting a few", wide_hub_of_sinks},
      {"orthogonal vectors (quadratic by nature)", orthogonal_vectors},
  };
}

Shape plain_shape() { return {"plain: each inside a component", plain}; }

std::size_t scale_for(const Shape& shape, std::size_t bytes) {
  constexpr std::size_t kProbe = 4096;
  const std::size_t probe = shape.text(kProbe).size();
  return std::max<std::size_t>(4, kProbe * bytes / probe);
}

}  // namespace fdpreserve::bench
