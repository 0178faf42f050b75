/*
 * Runs the program under test as a child process and supplies small file and set helpers. run_tool
 * and run_shell each build an argument list and hand it to spawn, which sends the child's output
 * to files, waits, and reads them back. Trouble in the helpers throws, while a failure of the
 * child is reported in the result.
 */
#include "support.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fdpreserve::testing {

AttributeSet set_of(std::initializer_list<const char*> names) {
  AttributeSet set;
  for (const char* name : names) set.insert(name);
  return set;
}

// The empty set shows as {} and the empty name as '', so the two can be told apart in a trace.
std::string show(const AttributeSet& set) {
  if (set.empty()) return "{}";
  std::string text;
  for (const std::string& name : set) {
    if (!text.empty()) text += ',';
    text += name.empty() ? "''" : name;
  }
  return text;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fdpreserve-test-XXXXXX").string();
  // mkdtemp writes the final name into the string, so the path is taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchDir::~ScratchDir() {
  // Errors are ignored because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

namespace {

ToolResult spawn(const std::vector<std::string>& argv, const std::string& stdin_path) {
  // A folder of its own, so captures don't disturb tests that count their entries.
  ScratchDir capture;
  const std::string out_path = (capture / "stdout").string();
  const std::string err_path = (capture / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without a given input the child reads end of file at once instead of waiting.
  posix_spawn_file_actions_addopen(&actions, 0,
                                   stdin_path.empty() ? "/dev/null" : stdin_path.c_str(),
                                   O_RDONLY, 0);
  // Files, unlike pipes, can't fill up and block the child while the parent waits.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> raw;
  // These pointers lead into argv, which must outlive the call.
  for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  ToolResult result;
  // Death by signal 11 gives 139, so a crash can't pass for an expected exit status.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

}  // namespace

ToolResult run_tool(const std::vector<std::string>& args, const std::string& stdin_path) {
  std::vector<std::string> argv{FDPRESERVE_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  // No shell is involved, so arguments need no quoting.
  return spawn(argv, stdin_path);
}

ToolResult run_shell(const std::string& command) {
  return spawn({"/bin/sh", "-c", command}, "");
}

}  // namespace fdpreserve::testing
