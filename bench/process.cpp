/*
 * Forks a child that redirects its streams and executes the command, while the parent polls until
 * it exits or passes the limit, then turns the kernel's usage record into a Measure. A timeout is
 * returned as a result, but a failed command ends the whole benchmark.
 */
#include "process.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace fdpreserve::bench {

Measure run_once(const std::vector<std::string>& argv, double timeout, const std::string& output,
                 const std::string& errors) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> raw;
    for (const auto& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    for (const auto& [path, to] : {std::pair{&output, 1}, std::pair{&errors, 2}}) {
      if (path->empty()) continue;
      const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, to) < 0) std::_Exit(127);
      ::close(fd);
    }
    ::execvp(raw[0], raw.data());
    // Reached only when execvp fails; _Exit skips flushing stdio buffers inherited from the
    // parent, which would print their contents twice.
    std::_Exit(127);
  }
  Measure measure;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done == pid) {
      measure.seconds = elapsed;
      break;
    }
    // Tested after the wait, so a child already done counts as finished even past the limit. The
    // blocking wait after the kill reaps it and fills usage.
    if (elapsed > timeout) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      measure.seconds = elapsed;
      measure.finished = false;
      break;
    }
    // Short runs need fine polling: 50 us early on, then 2 ms, at most about 2% of 0.1 s.
    std::this_thread::sleep_for(std::chrono::microseconds(elapsed < 0.1 ? 50 : 2000));
  }
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  measure.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  measure.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const bool ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (!output.empty() && WEXITSTATUS(status) == 1));
  // A child killed at the limit also fails ok, so only finished runs are judged.
  if (measure.finished && !ok) {
    std::fprintf(stderr, "bench: %s failed\n", argv[0].c_str());
    std::exit(1);
  }
  return measure;
}

}  // namespace fdpreserve::bench
