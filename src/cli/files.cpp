// What every mode of a run shares: messages, reading a whole file, and
// the reasons a file could not be graded.

#include "cli/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <ostream>

namespace fdpreserve::cli {

std::string quoted(std::string_view path) {
  std::string text;
  text.reserve(path.size() + 2);
  text += '\'';
  text += path;
  text += '\'';
  return text;
}

// Every message of the tool: "fdpreserve: <what failed>: <why>".
void complain(std::ostream& err, std::string_view what, std::string_view why) {
  err << "fdpreserve: " << what << ": " << why << '\n';
}

ssize_t read_some(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// The descriptor a path names when it is one of the process's own standard
// streams, or -1. Those are used as they are: opening /dev/stdout again
// would empty a file that the shell opened for appending (>>), and cannot
// be done at all for a socket.
int standard_stream(std::string_view path) {
  for (int fd = 0; fd <= 2; ++fd) {
    static constexpr std::string_view kNames[3][3] = {
        {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"},
        {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"},
        {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"}};
    for (std::string_view name : kNames[fd])
      if (path == name) return fd;
  }
  return -1;
}

int open_input(const std::string& path) {
  if (standard_stream(path) == 0) return ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// What an exception says to the user: running out of memory, a list past
// 2^32 names, no thread to be had.
std::string why_it_failed(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "not enough memory";
  return e.what();
}

int written(std::ostream& out, std::ostream& err, int status, std::string_view what) {
  out.flush();
  if (out) return status;
  complain(err, "cannot write " + std::string(what), std::strerror(errno != 0 ? errno : EIO));
  return kTrouble;
}

// The whole of a file, or standard input for "-"; an errno value on failure.
int read_whole(const std::string& path, std::string& text) {
  const int fd = path == "-" ? ::fcntl(0, F_DUPFD_CLOEXEC, 3) : open_input(path);
  if (fd < 0) return errno;
  // A file's size, known beforehand, spares the copies of a growing string.
  struct stat status;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read_some(fd, buffer, sizeof buffer);
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return 0;
}


}  // namespace fdpreserve::cli
