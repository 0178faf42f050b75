// Times fdpreserve on the worst-case shapes at doubling sizes and prints,
// for each, CPU time, peak memory, the growth per doubling, and how the
// 2 MB file compares with a plain 2 MB file of dependencies that each lie
// inside one component.
//
//   fdpreserve_worst_case [--sizes KB,KB,...] [--timeout SECONDS] [--only TEXT] [--tool PATH]
//                         [--write DIR] [--classic-only] [--design]
//
// Beside each shape's classic row, a row for the explanation: the time of
// --json, its ratio to the classic run, the report's bytes per input byte,
// --json's peak over the memory aim below, and the peak of --explain over
// that of --json (--classic-only leaves these out). The aim: --json within 4 times the classic run, at most 32
// bytes of report per input byte, and --explain's peak within 1.5 times
// --json's. Then a row for the gradebook: the time and peak of --table,
// with its growth per doubling, its time over the plain file's --table at
// 2 MB, and its peak over the memory aim.
//
// --write leaves the files in DIR (named after the shape and size) and
// times nothing, for a closer look with a profiler.
//
// --tool times another build of fdpreserve (an older one, say) on the same
// files.
//
// --design times --design --json instead (a minimal cover, a 3NF synthesis
// and a BCNF decomposition of each shape), with its peak and its report's
// bytes per input byte, and says which parts the budgets cut.
//
// The aim for every shape: at most about x2.3 per doubling from 1 MB on,
// at most 25 times the plain file at 2 MB, and a peak of at most 8 MB plus
// four times the input.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "process.hpp"
#include "shapes.hpp"

namespace fs = std::filesystem;
using namespace fdpreserve::bench;

namespace {

// The better of a few runs: the machine's noise only ever adds time.
Measure best_of(const std::vector<std::string>& argv, double timeout, int runs, const std::string& output = {},
                const std::string& errors = {}) {
  Measure best = run_once(argv, timeout, output, errors);
  for (int i = 1; i < runs && best.finished && best.cpu_seconds < 1; ++i) {
    const Measure next = run_once(argv, timeout, output, errors);
    if (next.cpu_seconds < best.cpu_seconds) best = next;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes_kb = {512, 1024, 2048, 4096, 8192};
  double timeout = 120;
  std::string only, tool = FDPRESERVE_BIN, write_to;
  bool reports = true, design = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes_kb.clear();
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) sizes_kb.push_back(std::stoul(item));
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = std::atof(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--tool" && i + 1 < argc) {
      tool = argv[++i];
    } else if (arg == "--write" && i + 1 < argc) {
      write_to = argv[++i];
    } else if (arg == "--classic-only") {
      reports = false;
    } else if (arg == "--design") {
      design = true;
    } else {
      std::fprintf(stderr,
                   "usage: fdpreserve_worst_case [--sizes KB,KB,...] [--timeout SECONDS] [--only TEXT] [--tool PATH]"
                   " [--write DIR] [--classic-only] [--design]\n");
      return 2;
    }
  }

  std::vector<Shape> shapes = {plain_shape()};
  for (Shape& s : worst_case_shapes()) shapes.push_back(std::move(s));
  const auto chosen = [&](const Shape& shape) {
    return only.empty() || shape.name.find(only) != std::string::npos || shape.name.find("plain") == 0;
  };

  if (!write_to.empty()) {
    fs::create_directories(write_to);
    for (const Shape& shape : shapes) {
      if (!chosen(shape)) continue;
      std::string stem = shape.name;
      for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
      for (std::size_t kb : sizes_kb) {
        const fs::path file = fs::path(write_to) / (stem + "-" + std::to_string(kb) + "k.txt");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << shape.text(scale_for(shape, kb << 10));
        std::printf("%s\n", file.c_str());
      }
    }
    return 0;
  }

  const fs::path dir = fs::temp_directory_path() / ("fdpreserve-worst-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string input = (dir / "input").string(), output = (dir / "output").string(),
                    errors = (dir / "errors").string();

  // The explanation of the input last measured: --json's time, its report's
  // bytes per input byte, and --explain's peak over --json's.
  struct Report {
    Measure json, table;
    double bytes_per_byte = 0, explain_peak_ratio = 0, peak_of_aim = 0;
  };
  std::vector<Report> report_row;
  std::size_t input_bytes = 0;
  const auto measure = [&](const Shape& shape, std::size_t kb) {
    {
      // Freed before the run: a forked child's peak would count it.
      const std::string text = shape.text(scale_for(shape, kb << 10));
      std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
      input_bytes = text.size();
    }
    ::malloc_trim(0);
    const Measure m = best_of({tool, input, output}, timeout, 3);
    return std::pair{m, static_cast<double>(input_bytes) / (1 << 20)};
  };
  const auto measure_report = [&] {
    Report r;
    r.json = run_once({tool, "--json", input}, timeout, output);
    for (int i = 1; i < 3 && r.json.finished && r.json.cpu_seconds < 1; ++i) {
      const Measure next = run_once({tool, "--json", input}, timeout, output);
      if (next.cpu_seconds < r.json.cpu_seconds) r.json = next;
    }
    if (!r.json.finished) return r;
    r.bytes_per_byte = static_cast<double>(fs::file_size(output)) / static_cast<double>(input_bytes);
    r.peak_of_aim = r.json.peak_mb / (8 + 4 * static_cast<double>(input_bytes) / (1 << 20));
    const Measure text = run_once({tool, "--explain", input}, timeout, output);
    r.explain_peak_ratio = text.finished && r.json.peak_mb > 0 ? text.peak_mb / r.json.peak_mb : 0;
    r.table = best_of({tool, "--table", input}, timeout, 3, output, errors);
    return r;
  };

  if (design) {
    // CPU seconds, peak MB and report bytes per input byte at each size;
    // the growth per doubling from 1 MB on; the parts cut at the largest.
    std::printf("%-32s", "--design --json (s, MB, B/B)");
    for (std::size_t kb : sizes_kb) std::printf(" | %7.1f MB             ", static_cast<double>(kb) / 1024);
    std::printf(" | per doubling | cut at the largest\n");
    for (const Shape& shape : shapes) {
      if (!chosen(shape)) continue;
      std::printf("%-32s", shape.name.c_str());
      double previous = 0, worst_growth = 0;
      std::string cut = "-";
      for (std::size_t kb : sizes_kb) {
        std::size_t bytes = 0;
        {
          const std::string text = shape.text(scale_for(shape, kb << 10));
          std::ofstream(input, std::ios::binary | std::ios::trunc) << text;
          bytes = text.size();
        }
        ::malloc_trim(0);
        const Measure m = run_once({tool, "--design", "--json", input}, timeout, output);
        if (!m.finished) {
          std::printf(" | > %-6.0f (stopped)      ", m.seconds);
          break;
        }
        std::printf(" | %7.3f s %6.1f MB %4.1f", m.cpu_seconds, m.peak_mb,
                    static_cast<double>(fs::file_size(output)) / static_cast<double>(bytes));
        std::fflush(stdout);
        if (kb >= 2048 && previous > 0.005) worst_growth = std::max(worst_growth, m.cpu_seconds / previous);
        previous = m.cpu_seconds;
        std::ifstream report(output);
        const std::string line((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
        cut.clear();
        for (const char* part : {"cover", "synthesis", "bcnf"})
          if (line.find("\"" + std::string(part) + "_complete\":false") != std::string::npos)
            cut += (cut.empty() ? "" : ",") + std::string(part);
        if (cut.empty()) cut = "-";
      }
      char growth[32] = "-";
      if (worst_growth > 0) std::snprintf(growth, sizeof growth, "x%.2f", worst_growth);
      std::printf(" | %12s | %s\n", growth, cut.c_str());
    }
    fs::remove_all(dir);
    return 0;
  }

  std::printf("%-32s", "shape (CPU s, peak MB)");
  for (std::size_t kb : sizes_kb) std::printf(" | %7.1f MB        ", static_cast<double>(kb) / 1024);
  std::printf(" | per doubling | vs plain at 2 MB | worst peak/(8 MB + 4 x input)\n");

  double plain_at_2mb = 0, plain_table_at_2mb = 0;
  for (const Shape& shape : shapes) {
    if (!chosen(shape)) continue;
    std::printf("%-32s", shape.name.c_str());
    std::fflush(stdout);
    double previous = 0, worst_growth = 0, at_2mb = 0, worst_peak_ratio = 0;
    bool stopped = false;
    std::vector<double> classic_seconds;
    report_row.clear();
    for (std::size_t kb : sizes_kb) {
      if (stopped) {
        std::printf(" | %-18s", "-");
        continue;
      }
      const auto [m, mb] = measure(shape, kb);
      if (!m.finished) {
        std::printf(" | > %-6.0f (stopped) ", m.seconds);
        stopped = true;
        continue;
      }
      std::printf(" | %7.3f s %6.1f MB", m.cpu_seconds, m.peak_mb);
      std::fflush(stdout);
      if (reports) {
        classic_seconds.push_back(m.cpu_seconds);
        report_row.push_back(measure_report());
      }
      // Growth is read from 1 MB on, and only where times are large enough
      // to be measured.
      if (kb >= 2048 && previous > 0.005) worst_growth = std::max(worst_growth, m.cpu_seconds / previous);
      previous = m.cpu_seconds;
      if (kb == 2048) at_2mb = m.cpu_seconds;
      worst_peak_ratio = std::max(worst_peak_ratio, m.peak_mb / (8 + 4 * mb));
    }
    if (shape.name.find("plain") == 0) plain_at_2mb = at_2mb;
    char growth[32] = "-", versus[32] = "-";
    if (worst_growth > 0) std::snprintf(growth, sizeof growth, "x%.2f", worst_growth);
    if (at_2mb > 0 && plain_at_2mb > 0) std::snprintf(versus, sizeof versus, "%.1f", at_2mb / plain_at_2mb);
    std::printf(" | %12s | %16s | %.2f\n", stopped ? "stopped" : growth, versus, worst_peak_ratio);
    if (!reports) continue;
    // The explanation's row: --json seconds, its ratio to the classic run
    // (times under 10 ms are too small to divide), bytes per input byte.
    std::printf("%-32s", "  --json (s, x classic, B/B)");
    double worst_ratio = 0, worst_bytes = 0, worst_text_peak = 0, worst_json_peak = 0;
    bool report_stopped = false;
    for (std::size_t i = 0; i < sizes_kb.size(); ++i) {
      if (i >= report_row.size()) {
        std::printf(" | %-18s", "-");
        continue;
      }
      const Report& r = report_row[i];
      if (!r.json.finished) {
        std::printf(" | > %-6.0f (stopped) ", r.json.seconds);
        report_stopped = true;
        continue;
      }
      const double ratio = classic_seconds[i] > 0.01 ? r.json.cpu_seconds / classic_seconds[i] : 0;
      std::printf(" | %6.3f x%-4.1f %5.1f", r.json.cpu_seconds, ratio, r.bytes_per_byte);
      worst_ratio = std::max(worst_ratio, ratio);
      worst_bytes = std::max(worst_bytes, r.bytes_per_byte);
      worst_text_peak = std::max(worst_text_peak, r.explain_peak_ratio);
      worst_json_peak = std::max(worst_json_peak, r.peak_of_aim);
    }
    if (report_stopped)
      std::printf(" | stopped\n");
    else
      std::printf(" | worst x%.1f, %.1f B/B, --json peak %.2f of the aim, --explain peak %.2f x --json's\n",
                  worst_ratio, worst_bytes, worst_json_peak, worst_text_peak);
    // The gradebook's row: --table seconds and peak, its growth per
    // doubling from 1 MB on, and its peak over the aim.
    std::printf("%-32s", "  --table (s, MB)");
    double table_previous = 0, table_growth = 0, table_peak = 0, table_at_2mb = 0;
    bool table_stopped = false;
    for (std::size_t i = 0; i < sizes_kb.size(); ++i) {
      if (i >= report_row.size() || table_stopped) {
        std::printf(" | %-18s", "-");
        continue;
      }
      const Measure& t = report_row[i].table;
      if (!t.finished) {
        std::printf(" | > %-6.0f (stopped) ", t.seconds);
        table_stopped = true;
        continue;
      }
      std::printf(" | %7.3f s %6.1f MB", t.cpu_seconds, t.peak_mb);
      if (sizes_kb[i] >= 2048 && table_previous > 0.005)
        table_growth = std::max(table_growth, t.cpu_seconds / table_previous);
      table_previous = t.cpu_seconds;
      if (sizes_kb[i] == 2048) table_at_2mb = t.cpu_seconds;
      const double mb = static_cast<double>(sizes_kb[i]) / 1024;
      table_peak = std::max(table_peak, t.peak_mb / (8 + 4 * mb));
    }
    if (shape.name.find("plain") == 0) plain_table_at_2mb = table_at_2mb;
    char table_versus[32] = "-";
    if (table_at_2mb > 0 && plain_table_at_2mb > 0)
      std::snprintf(table_versus, sizeof table_versus, "%.1f", table_at_2mb / plain_table_at_2mb);
    if (table_stopped)
      std::printf(" | stopped\n");
    else
      std::printf(" | worst x%.2f per doubling, %s x plain at 2 MB, --table peak %.2f of the aim\n", table_growth,
                  table_versus, table_peak);
  }
  fs::remove_all(dir);
  return 0;
}
