// What a run leaves behind when it is stopped or starved: a terminating
// signal removes the temporary output, running out of memory is reported
// like any failure, and a finished output reaches the disk before it
// replaces the old one.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/held_output.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

bool has_temporary(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(".fdpreserve-", 0) == 0) return true;
  return false;
}

// The input is a FIFO that a test holds open, so that the run is caught
// while it is still reading, with its temporary output in place.
TEST(Durability, ATerminatingSignalRemovesTheTemporaryOutput) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir dir;
    const std::string in = (dir / "in").string(), out = (dir / "out").string();
    ASSERT_EQ(::mkfifo(in.c_str(), 0600), 0);
    write_file(dir / "out", "old output");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(FDPRESERVE_BIN, FDPRESERVE_BIN, in.c_str(), out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const int writer = ::open(in.c_str(), O_WRONLY);  // waits for the run to open it
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "A,B\n", 4), 4);
    for (int i = 0; i < 500 && !has_temporary(dir.path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(has_temporary(dir.path));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(has_temporary(dir.path));
    EXPECT_EQ(read_file(dir / "out"), "old output");
  }
}

// Why a run cannot be held to a memory limit here, or nullptr when it can.
const char* why_memory_cannot_be_limited() {
#ifdef FDPRESERVE_SANITIZED
  return "a sanitized build reserves more address space than the limit";
#else
  return ::access("/usr/bin/prlimit", X_OK) != 0 ? "prlimit is not installed" : nullptr;
#endif
}

TEST(Durability, RunningOutOfMemoryIsAFailureLikeAnyOther) {
  if (const char* why = why_memory_cannot_be_limited()) GTEST_SKIP() << why;
  ScratchDir dir;
  {
    // Forty megabytes of distinct names take far more than 96 MB to hold.
    std::ofstream big(dir / "in", std::ios::binary);
    for (int i = 0; i < 4000000; ++i) big << 'n' << i << (i % 8 == 7 ? '\n' : ',');
    big << "\n";
  }
  write_file(dir / "out", "old output");
  const auto result = testing::run_shell("prlimit --as=100663296 '" + std::string(FDPRESERVE_BIN) + "' '" +
                                         (dir / "in").string() + "' '" + (dir / "out").string() + "'");
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err, "fdpreserve: cannot check '" + (dir / "in").string() + "': not enough memory\n");
  EXPECT_EQ(read_file(dir / "out"), "old output");
  EXPECT_FALSE(has_temporary(dir.path));
}

// A JSON report that runs out of memory midway leaves one line, its error
// object, and no cut-off object before it (the report of this file is
// many megabytes before the memory runs out).
TEST(Durability, AJsonLineIsWholeOrAbsent) {
  if (const char* why = why_memory_cannot_be_limited()) GTEST_SKIP() << why;
  ScratchDir dir;
  {
    std::ofstream big(dir / "in", std::ios::binary);
    const int n = 400000;
    for (int i = 0; i < n; ++i) big << 'a' << i << ",b" << i << '\n';
    big << '\n';
    for (int i = 0; i < n; ++i) big << 'a' << i << "->b" << i << '\n';
    for (int i = 0; i + 1 < n; i += 2) big << 'b' << i << "->a" << i + 1 << '\n';
  }
  const auto result = testing::run_shell("prlimit --as=120000000 '" + std::string(FDPRESERVE_BIN) + "' --json '" +
                                         (dir / "in").string() + "'");
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(result.out, "{\"format\":7,\"file\":" + std::string("\"") + (dir / "in").string() +
                            "\",\"status\":\"unreadable\",\"error\":\"cannot explain: not enough memory\"}\n");
}

// Held output past what is kept in memory goes through a temporary file
// and comes back whole and in order; nothing reaches the stream before.
TEST(Durability, HeldOutputComesBackWhole) {
  std::string expected;
  fdpreserve::HeldOutput held;
  for (std::size_t i = 0; expected.size() < 3 * fdpreserve::HeldOutput::kInMemory + 5; ++i) {
    const std::string piece = std::to_string(i) + (i % 7 ? "," : "\n");
    held << piece;
    expected += piece;
  }
  held.put('!');
  expected += '!';
  std::ostringstream out;
  ASSERT_TRUE(out.str().empty());
  ASSERT_TRUE(held.commit(out));
  EXPECT_TRUE(out.str() == expected);
}

TEST(Durability, TheOutputIsSyncedBeforeItsRenameAndTheFolderAfter) {
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  ScratchDir dir;
  write_file(dir / "in", "A,B\n\nA->B\n");
  const auto result = testing::run_shell("strace -f -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 -o '" +
                                         (dir / "trace").string() + "' '" + FDPRESERVE_BIN + "' '" +
                                         (dir / "in").string() + "' '" + (dir / "out").string() + "'");
  if (result.status != 0 && result.err.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << result.err;
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string trace = read_file(dir / "trace");
  const std::size_t rename = trace.find("rename");
  ASSERT_NE(rename, std::string::npos) << trace;
  EXPECT_NE(trace.rfind("fsync(", rename), std::string::npos) << "no fsync before the rename:\n" << trace;
  EXPECT_NE(trace.find("fsync(", rename), std::string::npos) << "no fsync after the rename:\n" << trace;
}

}  // namespace
}  // namespace fdpreserve
