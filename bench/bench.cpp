// Runs fdpreserve on generated workloads and prints wall time and peak
// memory, beside the pass-by-pass reference (where it finishes in time) and
// beside cp of the same file, the floor for reading and writing it; then
// the explanation (--json) of the same file, and its time against the
// classic run's (the median ratio of paired runs).
//
//   fdpreserve_bench [--quick] [--runs N] [--reference-timeout SECONDS]

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "process.hpp"
#include "workloads.hpp"

namespace fs = std::filesystem;
using namespace fdpreserve::bench;

namespace {

// The median time, with the largest peak, of several runs.
Measure median_of(std::vector<Measure> all) {
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
  Measure median = all[all.size() / 2];
  for (const auto& m : all) median.peak_mb = std::max(median.peak_mb, m.peak_mb);
  return median;
}

// The median time and the largest peak over several runs, after one run to
// warm the caches; runs of a few milliseconds are repeated more, since the
// time to start a process alone varies by a millisecond.
Measure run(const std::vector<std::string>& argv, int runs, double timeout) {
  const Measure warm = run_once(argv, timeout);
  if (!warm.finished) return warm;
  if (warm.seconds < 0.05) runs = std::max(runs, 21);
  std::vector<Measure> all;
  for (int i = 0; i < runs; ++i) all.push_back(run_once(argv, timeout));
  return median_of(std::move(all));
}

// Command a measured in runs of a and b in turn: a's median time and
// largest peak, and the median of the ratio of a's time to b's. Pairing
// keeps the ratio steady when the machine's speed drifts (other work, the
// writeback of earlier runs' files) between runs.
struct Paired {
  Measure a;
  double ratio;
};

Paired run_paired(const std::vector<std::string>& a, const std::string& a_output,
                  const std::vector<std::string>& b, int runs, double timeout) {
  run_once(a, timeout, a_output), run_once(b, timeout);
  std::vector<Measure> all;
  std::vector<double> ratios;
  for (int i = 0; i < runs; ++i) {
    all.push_back(run_once(a, timeout, a_output));
    ratios.push_back(all.back().seconds / run_once(b, timeout).seconds);
  }
  std::sort(ratios.begin(), ratios.end());
  return {median_of(std::move(all)), ratios[ratios.size() / 2]};
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Workload {
  std::string name;
  std::function<void(const std::string&)> write;
  bool with_reference;
};

std::string cell(const Measure& m) {
  char text[64];
  if (!m.finished) {
    std::snprintf(text, sizeof text, "> %.0f s (stopped)", m.seconds);
  } else {
    std::snprintf(text, sizeof text, "%.4f s %7.1f MB", m.seconds, m.peak_mb);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  int runs = 3;
  double reference_timeout = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") quick = true;
    else if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--reference-timeout" && i + 1 < argc) reference_timeout = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: fdpreserve_bench [--quick] [--runs N] [--reference-timeout SECONDS]\n");
      return 2;
    }
  }

  std::vector<Workload> workloads = {
      {"ring of 30", [](auto& p) { write_ring(p, 30); }, true},
      {"ring of 40", [](auto& p) { write_ring(p, 40); }, true},
      {"200 deps, 60 attrs, 10 comps", [](auto& p) { write_random(p, 200, 60, 10, 1); }, true},
      {"2000 deps inside 10 comps, 60 attrs", [](auto& p) { write_inside_components(p, 2000, 60, 10, 2); }, true},
      {"ring of 5000", [](auto& p) { write_ring(p, 5000); }, false},
      {"ring of 10000", [](auto& p) { write_ring(p, 10000); }, false},
      {"ring of 20000", [](auto& p) { write_ring(p, 20000); }, false},
      {"chain of 20000", [](auto& p) { write_chain(p, 20000); }, false},
      {"chain of 20000 with skips", [](auto& p) { write_skips(p, 20000, false); }, false},
      {"ring of 20000 with skips", [](auto& p) { write_skips(p, 20000, true); }, false},
      {"10000 deps, 100 attrs, 20 comps", [](auto& p) { write_random(p, 10000, 100, 20, 3); }, false},
      {"100000 deps, 100 attrs, 20 comps", [](auto& p) { write_random(p, 100000, 100, 20, 4); }, false},
      {"100000 deps, 1000 attrs, 50 comps", [](auto& p) { write_random(p, 100000, 1000, 50, 5); }, false},
      {"80 MB of deps inside comps", [](auto& p) { write_trivial_of_size(p, 80u << 20, 6); }, false},
      {"wide: 20000 names of 100 bytes", [](auto& p) { write_wide(p, 20000, 100, 7); }, false},
  };
  if (quick) {
    workloads.erase(std::remove_if(workloads.begin(), workloads.end(),
                                   [](const Workload& w) {
                                     return w.name.find("20000") != std::string::npos ||
                                            w.name.find("80 MB") != std::string::npos ||
                                            w.name.find("ring of 40") != std::string::npos;
                                   }),
                    workloads.end());
    reference_timeout = std::min(reference_timeout, 10.0);
  }

  const fs::path dir = fs::temp_directory_path() / ("fdpreserve-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string input = (dir / "input").string(), ours = (dir / "ours").string(),
                    theirs = (dir / "reference").string(), copy = (dir / "copy").string(),
                    report = (dir / "report.json").string();

  std::printf("%-38s %9s | %-22s | %-22s | %-22s | %9s %7s %8s | %-22s %9s\n", "workload", "input MB",
              "fdpreserve", "reference", "cp", "ref/ours", "ours/cp", "peak/in", "fdpreserve --json", "json/ours");
  for (const Workload& w : workloads) {
    w.write(input);
    const double input_mb = static_cast<double>(fs::file_size(input)) / (1024.0 * 1024.0);
    const Measure m = run({FDPRESERVE_BIN, input, ours}, runs, 3600);
    const Measure c = run({"cp", input, copy}, runs, 3600);
    const Paired j = run_paired({FDPRESERVE_BIN, "--json", input}, report, {FDPRESERVE_BIN, input, ours},
                                std::max(runs, m.seconds < 0.2 ? 11 : 3), 3600);
    std::optional<Measure> r;
    if (w.with_reference) {
      r = run_once({FDPRESERVE_REFERENCE_BIN, input, theirs}, reference_timeout);
      if (r->finished && read_all(ours) != read_all(theirs)) {
        std::fprintf(stderr, "bench: outputs differ on %s\n", w.name.c_str());
        return 1;
      }
    }
    char ratio[32] = "-";
    if (r) std::snprintf(ratio, sizeof ratio, "%s%.0f", r->finished ? "" : ">", r->seconds / m.seconds);
    std::printf("%-38s %9.2f | %-22s | %-22s | %-22s | %9s %7.1f %8.2f | %-22s %9.1f\n", w.name.c_str(), input_mb,
                cell(m).c_str(), r ? cell(*r).c_str() : "-", cell(c).c_str(), ratio,
                m.seconds / c.seconds, m.peak_mb / input_mb, cell(j.a).c_str(), j.ratio);
    std::fflush(stdout);
    std::string verdict = read_all(ours);
    verdict = verdict.substr(verdict.rfind('\n', verdict.size() - 2) + 1);
    std::printf("%38s verdict: %s", "", verdict.c_str());
  }
  fs::remove_all(dir);
  return 0;
}
