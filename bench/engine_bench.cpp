// In-process timing of the decision alone, without starting a process or
// copying a file: the fast engine beside the pass-by-pass algorithm on the
// same parsed inputs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine.hpp"
#include "preservation.hpp"
#include "format/reader.hpp"
#include "workloads.hpp"

namespace {

using namespace fdpreserve;

// The workload writers take a path, so the text goes through a temporary file and is fully in
// memory before that file is removed.
Schema schema_of(void (*write)(const std::string&)) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "fdpreserve-engine-bench.txt").string();
  write(path);
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return read_schema(text);
}

// A template argument must be a function of just the path, so these wrappers fix the sizes and
// give both benchmarks of a pair the same input.
void ring30(const std::string& p) { bench::write_ring(p, 30); }
void random200(const std::string& p) { bench::write_random(p, 200, 60, 10, 1); }

template <void (*Write)(const std::string&)>
void engine(benchmark::State& state) {
  const Schema schema = schema_of(Write);
  // Keeps the result observable, so the optimizer cannot drop the call.
  for (auto _ : state) benchmark::DoNotOptimize(first_unpreserved(schema));
}

template <void (*Write)(const std::string&)>
void passes(benchmark::State& state) {
  const Schema schema = schema_of(Write);
  // Converted before the timed loop, so only the passes are counted, while engine also pays for
  // whatever first_unpreserved prepares from the schema.
  const AttributeSetList components = component_sets(schema);
  const AttributeSetList dependencies = dependency_sets(schema);
  for (auto _ : state) benchmark::DoNotOptimize(first_unpreserved_by_passes(components, dependencies));
}

BENCHMARK(engine<ring30>)->Name("engine/ring of 30");
// One iteration replaces the library's repetition up to a minimum time, so the figure is a single
// sample.
BENCHMARK(passes<ring30>)->Name("passes/ring of 30")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(engine<random200>)->Name("engine/200 deps, 60 attrs, 10 comps");
BENCHMARK(passes<random200>)->Name("passes/200 deps, 60 attrs, 10 comps")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
