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

// One run; exits the benchmark when the command fails.
Measure run_once(const std::vector<std::string>& argv, double timeout);

}  // namespace fdpreserve::bench
