#pragma once
// Helpers shared by the tests: building sets from literals, running the
// real program, and scratch folders.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "attribute_set.hpp"

namespace fdpreserve::testing {

AttributeSet set_of(std::initializer_list<const char*> names);

// "A,B,C" style rendering; an empty set is "{}", the empty name shows as "''".
std::string show(const AttributeSet& set);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A fresh folder under the system's temporary folder, removed on destruction.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path path;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

struct ToolResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs the fdpreserve binary with the given arguments (no shell involved),
// standard input from stdin_path when given.
ToolResult run_tool(const std::vector<std::string>& args, const std::string& stdin_path = "");

// Runs a shell command line; for pipes.
ToolResult run_shell(const std::string& command);

}  // namespace fdpreserve::testing
