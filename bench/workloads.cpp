/*
 * Generates text files of attribute components and dependencies for the benchmarks. Each file
 * lists its components one per line, then an empty line, then its dependencies as left->right, so
 * components must be written before the first dependency. The ring, chain and skip files are fixed
 * by their size alone. The random ones pass a single seeded engine through every draw, so adding
 * or reordering a draw changes everything after it. Except for the wide files, output goes through
 * Writer, which turns attribute indices into names.
 */
#include "workloads.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

namespace fdpreserve::bench {
namespace {

// Column-like names of a realistic length: col_0000, col_0001, ...
std::string name_of(std::size_t i) {
  // Four digits is a minimum width: index 10000 becomes col_10000, so names stay distinct but
  // lines get longer.
  char text[32];
  std::snprintf(text, sizeof text, "col_%04zu", i);
  return text;
}

// Opens the file in binary mode so that a newline is one byte everywhere, and throws if the file
// cannot be opened.
struct Writer {
  explicit Writer(const std::string& path) : out(path, std::ios::binary | std::ios::trunc) {
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  void names(const std::vector<std::size_t>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i > 0) out << ',';
      out << name_of(ids[i]);
    }
  }
  void dependency(const std::vector<std::size_t>& left, const std::vector<std::size_t>& right) {
    names(left);
    out << "->";
    names(right);
    out << '\n';
  }
  std::ofstream out;
};

// Draws distinct positions, at most as many as `from` holds. std::sample keeps the source order
// here, so without the shuffle the left side of a dependency would always get the earlier names.
std::vector<std::size_t> sample(std::mt19937& random, const std::vector<std::size_t>& from,
                                std::size_t count) {
  std::vector<std::size_t> picked;
  std::sample(from.begin(), from.end(), std::back_inserter(picked),
              std::min(count, from.size()), random);
  std::shuffle(picked.begin(), picked.end(), random);
  return picked;
}

std::vector<std::vector<std::size_t>> random_components(std::mt19937& random,
                                                        std::size_t attributes,
                                                        std::size_t count) {
  std::vector<std::size_t> all(attributes);
  std::iota(all.begin(), all.end(), 0);
  std::vector<std::vector<std::size_t>> components(count);
  // Every attribute in one component, then each component filled up to
  // about 2n/k attributes.
  std::vector<std::size_t> order = all;
  std::shuffle(order.begin(), order.end(), random);
  // Dealing in turn covers every attribute and keeps the shares within one of each other; `count`
  // must not be zero.
  for (std::size_t i = 0; i < order.size(); ++i) components[i % count].push_back(order[i]);
  const std::size_t target = std::max<std::size_t>(2, 2 * attributes / count);
  for (auto& component : components) {
    // Drawing `target` distinct attributes is enough even if some are already present. With 200
    // attributes and 20 components, each starts with 10 and aims for 20; at most 10 of the 20
    // drawn are repeats, so at least 10 are new.
    for (std::size_t extra : sample(random, all, target)) {
      if (component.size() >= target) break;
      if (std::find(component.begin(), component.end(), extra) == component.end())
        component.push_back(extra);
    }
  }
  return components;
}

void write_components(Writer& writer, const std::vector<std::vector<std::size_t>>& components) {
  for (const auto& component : components) {
    writer.names(component);
    writer.out << '\n';
  }
  writer.out << '\n';
}

// One dependency over `pool`: 1 to 3 names on the left, 1 or 2 on the right.
void random_dependency(Writer& writer, std::mt19937& random, const std::vector<std::size_t>& pool) {
  std::uniform_int_distribution<std::size_t> left_size(1, 3), right_size(1, 2);
  const auto names = sample(random, pool, left_size(random) + right_size(random));
  // Only the sum of the two sizes matters: 2, 3, 4 or 5 names split 1+1, 1+2, 2+2 or 3+2. The pool
  // needs at least two names for both sides to get one, and no name lands on both sides.
  const std::size_t split = std::max<std::size_t>(1, names.size() * 3 / 5);
  writer.dependency({names.begin(), names.begin() + static_cast<std::ptrdiff_t>(split)},
                    {names.begin() + static_cast<std::ptrdiff_t>(split), names.end()});
}

// The components {Ai, Ai+1} of a chain, and the empty line after them.
void write_pairs(Writer& writer, std::size_t attributes) {
  // Written as i + 1 < attributes because attributes - 1 would wrap around at zero.
  for (std::size_t i = 0; i + 1 < attributes; ++i) {
    writer.names({i, i + 1});
    writer.out << '\n';
  }
  writer.out << '\n';
}

}  // namespace

void write_ring(const std::string& path, std::size_t attributes) {
  Writer writer(path);
  write_pairs(writer, attributes);
  // With 4 attributes this gives 0->1, 1->2, 2->3 and the closing 3->0, whose ends share no pair.
  for (std::size_t i = 0; i < attributes; ++i) writer.dependency({i}, {(i + 1) % attributes});
}

void write_chain(const std::string& path, std::size_t attributes) {
  Writer writer(path);
  write_pairs(writer, attributes);
  for (std::size_t i = 0; i + 1 < attributes; ++i) writer.dependency({i}, {i + 1});
  writer.dependency({0}, {attributes - 1});
}

void write_skips(const std::string& path, std::size_t attributes, bool ring) {
  Writer writer(path);
  write_pairs(writer, attributes);
  const std::size_t last = ring ? attributes : attributes - 1;
  for (std::size_t i = 0; i < last; ++i) writer.dependency({i}, {(i + 1) % attributes});
  // With 5 attributes the chain gets 0->2, 1->3 and 2->4; the ring adds 3->0 and 4->1 through the
  // modulo.
  for (std::size_t i = 0; i + (ring ? 0 : 2) < attributes; ++i)
    writer.dependency({i}, {(i + 2) % attributes});
}

void write_random(const std::string& path, std::size_t dependencies, std::size_t attributes,
                  std::size_t components, unsigned seed) {
  std::mt19937 random(seed);
  Writer writer(path);
  write_components(writer, random_components(random, attributes, components));
  std::vector<std::size_t> all(attributes);
  std::iota(all.begin(), all.end(), 0);
  for (std::size_t d = 0; d < dependencies; ++d) random_dependency(writer, random, all);
}

void write_inside_components(const std::string& path, std::size_t dependencies,
                             std::size_t attributes, std::size_t components, unsigned seed) {
  std::mt19937 random(seed);
  Writer writer(path);
  const auto parts = random_components(random, attributes, components);
  write_components(writer, parts);
  // Needs at least one component, as the upper bound would wrap around otherwise.
  std::uniform_int_distribution<std::size_t> which(0, parts.size() - 1);
  for (std::size_t d = 0; d < dependencies; ++d) random_dependency(writer, random, parts[which(random)]);
}

void write_trivial_of_size(const std::string& path, std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  Writer writer(path);
  const auto parts = random_components(random, 200, 20);
  write_components(writer, parts);
  std::uniform_int_distribution<std::size_t> which(0, parts.size() - 1);
  // The size is tested before each dependency, so the file may pass `bytes` by part of one line,
  // and gets no dependencies if the components already fill it. A failed stream reports -1, which
  // becomes a huge unsigned value and ends the loop.
  while (static_cast<std::size_t>(writer.out.tellp()) < bytes)
    random_dependency(writer, random, parts[which(random)]);
}

void write_wide(const std::string& path, std::size_t width, std::size_t name_length,
                unsigned seed) {
  std::mt19937 random(seed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Drawn as int because the standard does not allow char as the distribution's type. Names are
  // not checked for repeats, so `name_length` must be large enough to make them unlikely.
  std::uniform_int_distribution<int> letter('a', 'z');
  std::vector<std::string> names(2 * width);
  for (auto& name : names) {
    name.resize(name_length);
    for (char& c : name) c = static_cast<char>(letter(random));
  }
  const auto line = [&](std::size_t from, std::size_t count, const char* end) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out << ',';
      out << names[from + i];
    }
    out << end;
  };
  line(0, width, "\n");           // {n0 .. n(w-1)}
  line(width / 2, width, "\n\n");  // overlapping half of it
  // With width 4 the components are n0..n3 and n2..n5. The first dependency, n0,n1->n2,n3, lies
  // inside the first component; the second, n2..n5->n0,n1, lies in neither. A width below 2 would
  // leave the halves empty.
  line(0, width / 2, "->");
  line(width / 2, width / 2, "\n");
  line(width / 2, width, "->");
  line(0, width / 2, "\n");
}

}  // namespace fdpreserve::bench
