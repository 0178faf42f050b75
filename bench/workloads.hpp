#pragma once
// Input files of known shapes for the benchmarks.

#include <cstddef>
#include <string>

namespace fdpreserve::bench {

// A1->A2, ..., A(n-1)->An, An->A1 over the components {Ai, Ai+1}: every
// dependency but the last lies in a component; the last is preserved only
// through all of them.
void write_ring(const std::string& path, std::size_t attributes);

// A chain A1->A2, ..., A(n-1)->An over the components {Ai, Ai+1}, and
// A1->An, preserved through all of them: closures that nest rather than
// coincide, as in a hierarchy of keys.
void write_chain(const std::string& path, std::size_t attributes);

// The chain (or, with `ring`, the ring) and besides each Ai->A(i+2), none
// of them inside a component: many dependencies, each needing a short walk.
void write_skips(const std::string& path, std::size_t attributes, bool ring);

// m dependencies (left sides of 1 to 3 names, right sides of 1 or 2) drawn
// at random over n attributes, and k components of about 2n/k attributes
// each that together cover all attributes.
void write_random(const std::string& path, std::size_t dependencies, std::size_t attributes,
                  std::size_t components, unsigned seed);

// As write_random, but every dependency lies inside one component.
void write_inside_components(const std::string& path, std::size_t dependencies,
                             std::size_t attributes, std::size_t components, unsigned seed);

// Dependencies inside components until the file holds about `bytes` bytes.
void write_trivial_of_size(const std::string& path, std::size_t bytes, unsigned seed);

// Few, very wide lines: components and dependencies of `width` names, each
// name `name_length` bytes long.
void write_wide(const std::string& path, std::size_t width, std::size_t name_length,
                unsigned seed);

}  // namespace fdpreserve::bench
