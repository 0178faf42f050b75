// The pass-by-pass algorithm as a whole program, with the same output as
// fdpreserve: the baseline the benchmarks compare against.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "preservation.hpp"
#include "format/reader.hpp"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fdpreserve_reference INPUT OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const fdpreserve::Schema schema = fdpreserve::read_schema(text);
  const bool preserved = !fdpreserve::first_unpreserved_by_passes(
      fdpreserve::component_sets(schema), fdpreserve::dependency_sets(schema));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text << "\n\n" << fdpreserve::verdict_text(preserved) << '\n';
  return out ? 0 : 1;
}
