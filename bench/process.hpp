#pragma once
// Runs a command as a whole process and measures it.

#include <string>
#include <vector>

namespace fdpreserve::bench {

struct Measure {
  double seconds = 0;      // wall time
  double cpu_seconds = 0;  // user and system time
  double peak_mb = 0;      // peak resident memory
  bool finished = true;    // false when stopped at the time limit
};

// One run; exits the benchmark when the command fails. With `output`, the
// command's standard output goes to that file, and its status may also be 1
// (the --json and --explain modes' "not preserved"). With `errors`, its
// standard error goes to that file (the gradebook's summary line, say).
Measure run_once(const std::vector<std::string>& argv, double timeout, const std::string& output = {},
                 const std::string& errors = {});

}  // namespace fdpreserve::bench
