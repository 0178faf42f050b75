// Whole runs of the real program: fixture files compared byte for byte, and
// every way a run can fail.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "report.hpp"
#include "support.hpp"

namespace fdpreserve {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_shell;
using testing::run_tool;
using testing::ScratchDir;
using testing::write_file;

// Two components, a blank line, then two dependencies. Each dependency lies inside one component,
// so the verdict is the positive one.
const char kBasic[] = "A,B\nB,C\n\nA->B\nB->C\n";
// The input byte for byte, then two line ends and the verdict line. As the input already ends in a
// line end, two blank lines show before the verdict.
const char kBasicOut[] = "A,B\nB,C\n\nA->B\nB->C\n\n\nfuggosegorzo\n";

// Each .in file is run into a fresh scratch folder and compared with the .out file of the same
// stem, so an output from one fixture can't pass for the next.
TEST(Run, FixturesGiveTheirExpectedOutputExactly) {
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDPRESERVE_RUNS_DIR)) {
    if (entry.path().extension() != ".in") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ScratchDir dir;
    fs::path expected = entry.path();
    // Changes only the copy: "x.in" becomes "x.out" in the same folder. If that file is absent,
    // read_file throws and the test fails.
    expected.replace_extension(".out");
    const auto result = run_tool({entry.path().string(), (dir / "out").string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(dir / "out"), read_file(expected));
    ++checked;
  }
  // Without this, a folder holding no .in files would pass with nothing tested.
  EXPECT_GT(checked, 0);
}

TEST(Run, ReplacesAnExistingOutputAndIgnoresExtraArguments) {
  ScratchDir dir;
  write_file(dir / "in", kBasic);
  // Far longer than the new output, so a write that did not cut the old content off would leave a
  // tail of x's and fail the comparison.
  write_file(dir / "out", std::string(10000, 'x'));
  const auto result = run_tool({(dir / "in").string(), (dir / "out").string(), "extra", "more"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir / "out"), kBasicOut);
}

TEST(Run, PipesAndStandardStreams) {
  ScratchDir dir;
  write_file(dir / "in", kBasic);
  // FDPRESERVE_BIN must be a string literal, since it is joined to its neighbours at compile time.
  // Input and output can't be seeked in a pipe, and the status of a pipeline is that of its last
  // command, here the tool.
  const auto piped = run_shell("cat '" + (dir / "in").string() + "' | " FDPRESERVE_BIN
                               " /dev/stdin /dev/stdout");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kBasicOut);
  EXPECT_EQ(piped.err, "");
  // Same device names, but now a regular file stands behind each: the input opened as descriptor 0
  // and the capture file as descriptor 1.
  const auto redirected = run_tool({"/dev/stdin", "/dev/stdout"}, (dir / "in").string());
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.out, kBasicOut);
}

// Standard output is written as the shell opened it: appending stays
// appending.
TEST(Run, StandardOutputOpenedForAppendingIsAppendedTo) {
  ScratchDir dir;
  write_file(dir / "in", kBasic);
  write_file(dir / "log", "earlier\n");
  // Three names for the same open descriptor. The log is not emptied between runs, so each run has
  // to add after the one before.
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    const auto result = run_shell(FDPRESERVE_BIN " '" + (dir / "in").string() + "' " + name +
                                  " >> '" + (dir / "log").string() + "'");
    EXPECT_EQ(result.status, 0) << name;
  }
  // Truncating on opening would lose "earlier" and the copies written before; the exact text rules
  // that out for all three names.
  EXPECT_EQ(read_file(dir / "log"), "earlier\n" + std::string(kBasicOut) + kBasicOut + kBasicOut);
}

TEST(Run, NewOutputGetsTheUsualModeAndAnOldOneKeepsItsMode) {
  ScratchDir dir;
  write_file(dir / "in", kBasic);
  // The umask is set in a shell so that it holds for the child alone and not for the test process.
  // A file asked for with 0666 under umask 027 becomes 0640.
  const auto created = run_shell("umask 027 && " FDPRESERVE_BIN " '" + (dir / "in").string() +
                                 "' '" + (dir / "new").string() + "'");
  ASSERT_EQ(created.status, 0);
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission and
  // set-id bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // The file gets the unusual mode 0604 before the run, so a newly created replacement with a
  // default mode would be noticed.
  write_file(dir / "old", "old");
  ::chmod((dir / "old").c_str(), 0604);
  ASSERT_EQ(run_tool({(dir / "in").string(), (dir / "old").string()}).status, 0);
  ASSERT_EQ(::stat((dir / "old").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // Nothing but the outputs is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 3);
}

TEST(Run, WritesThroughSymbolicLinksAndHardLinks) {
  ScratchDir dir;
  write_file(dir / "in", kBasic);
  write_file(dir / "target", "old");
  fs::create_symlink(dir / "target", dir / "link");
  // A second name for the same inode. If the tool put a new file in place of "target", this name
  // would still show "old".
  fs::create_hard_link(dir / "target", dir / "second-name");
  ASSERT_EQ(run_tool({(dir / "in").string(), (dir / "link").string()}).status, 0);
  // The link itself has to survive; a rename onto its path would have turned it into a regular
  // file.
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(read_file(dir / "target"), kBasicOut);
  EXPECT_EQ(read_file(dir / "second-name"), kBasicOut);
}

TEST(Run, CommandLineUsageHelpAndVersion) {
  // No argument and one argument are both too few for INPUT OUTPUT, and both must give the usage
  // text on standard error with status 2.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"only-one"}}) {
    const auto result = run_tool(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // rfind with start 0 can only match at the beginning, so a result of 0 means "starts with".
    // The same idiom is used for messages throughout these tests.
    EXPECT_EQ(result.err.rfind("usage: fdpreserve INPUT OUTPUT", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  }
  const auto help = run_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: fdpreserve INPUT OUTPUT"), std::string::npos);
  // The help names the JSON layout that --json writes.
  EXPECT_NE(help.out.find("(format " + std::to_string(kJsonFormat) + ")"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const auto version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the prefix is compared, so the version number may change without touching this test.
  EXPECT_EQ(version.out.rfind("fdpreserve ", 0), 0u);
}

// The option modes read their options as a Unix tool does: "--" ends
// them, an unknown one or a second mode is a usage error, and a first
// argument that looks like an option is a file only when such a file exists.
TEST(Run, OptionsAreReadAsOptions) {
  ScratchDir dir;
  const std::string in = (dir / "in.txt").string();
  write_file(dir / "in.txt", kBasic);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err_begins;  // "" for no message
  };
  // Every case has at least one argument, which the loop relies on when it prints args[0]. Only
  // the case that begins with "--" and names two files writes the "out" file checked after the
  // loop.
  const Case cases[] = {
      {{"--frobnicate", in, (dir / "out").string()}, 2, "fdpreserve: cannot use '--frobnicate': unknown option\n"},
      {{"--json", "--explain", in}, 2, "fdpreserve: cannot use --explain: --json is given already"},
      {{"--explain", "--bogus", in}, 2, "fdpreserve: cannot use '--bogus': unknown option\n"},
      {{"--explain"}, 2, "usage: "},
      {{"--explain", "--"}, 2, "usage: "},
      {{"--explain", "--", in}, 0, ""},
      {{"--json", in, "--", in}, 0, ""},
      {{"--", in, (dir / "out").string()}, 0, ""},
      {{"--explain", in, (dir / "out.txt").string()}, 2,
       "fdpreserve: cannot read '"},
      {{"--design", "--json", in}, 0, ""},
      {{"--json", "--design", in}, 0, ""},
      {{"--closure", "A,B", "--json", in}, 0, ""},
      {{"--closure"}, 2, "fdpreserve: cannot use --closure: it needs NAMES"},
      {{"--design", "--table", in}, 2, "fdpreserve: cannot use --table: --design is given already"},
      {{"--table", "--json", in}, 2, "fdpreserve: cannot use --json: --table is given already"},
      {{"--closure", "A", "--against", in, in}, 2, "fdpreserve: cannot use --against with --closure"},
      {{"--keys", "--json", in}, 0, ""},
      {{"--keys", "--design", in}, 2, "fdpreserve: cannot use --design: --keys is given already"},
  };
  for (const Case& c : cases) {
    const auto result = run_tool(c.args);
    EXPECT_EQ(result.status, c.status) << c.args[0] << " " << result.err;
    EXPECT_EQ(result.err.rfind(c.err_begins, 0), 0u) << result.err;
    // An empty prefix matches any text, so the check above proves nothing for these cases and
    // silence has to be tested on its own.
    if (*c.err_begins == '\0') {
      EXPECT_EQ(result.err, "");
    }
  }
  // Shows that "--" followed by two names ran the classic mode and wrote the file, rather than
  // only returning 0.
  EXPECT_EQ(read_file(dir / "out"), kBasicOut);
  // The report modes' usual slip, INPUT OUTPUT after --explain, is named.
  const auto slip = run_tool({"--explain", in, (dir / "out.txt").string()});
  // The table above checks just the start of this message; the hint comes after the path, so it is
  // searched for here.
  EXPECT_NE(slip.err.find("the report is written to standard output"), std::string::npos) << slip.err;
  // A file whose name begins with "--" is still an input in the classic mode.
  write_file(dir / "--odd", kBasic);
  // The shell changes folder so that the argument is the bare name "--odd"; with a folder in front
  // it would not look like an option. FDPRESERVE_BIN therefore has to be an absolute path.
  const auto odd = run_shell("cd '" + dir.path.string() + "' && '" FDPRESERVE_BIN "' --odd out2");
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_EQ(read_file(dir / "out2"), kBasicOut);
}

// One way for a run to fail. The prepare step is a plain function pointer, so the lambdas can't
// capture anything and get their folder as the argument.
struct FailureCase {
  const char* name;
  // Prepares the scratch folder; returns {input, output} paths.
  std::pair<std::string, std::string> (*prepare)(const ScratchDir&);
  // May hold {in} or {out}, because the scratch paths differ from run to run; with_paths fills
  // them in.
  const char* message;  // the expected standard error
};

// Gives a std::string so that std::pair in the lambdas deduces two strings. The lambda's return
// type must match exactly or it won't convert to the function pointer.
std::string path(const ScratchDir& dir, const char* name) { return (dir / name).string(); }

const FailureCase kFailures[] = {
    {"missing input",
     [](const ScratchDir& d) { return std::pair{path(d, "absent"), path(d, "out")}; },
     "fdpreserve: cannot read input '{in}': No such file or directory\n"},
    {"input is a folder",
     [](const ScratchDir& d) {
       fs::create_directory(d / "folder");
       return std::pair{path(d, "folder"), path(d, "out")};
     },
     "fdpreserve: cannot read input '{in}': Is a directory\n"},
    {"output folder missing",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       // The parent folder "absent" is not created, so opening the output can't succeed: the tool
       // is expected to report that, not to make the folder.
       return std::pair{path(d, "in"), path(d, "absent/out")};
     },
     "fdpreserve: cannot write output '{out}': No such file or directory\n"},
    {"output is a folder",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       fs::create_directory(d / "folder");
       return std::pair{path(d, "in"), path(d, "folder")};
     },
     "fdpreserve: cannot write output '{out}': Is a directory\n"},
    {"disk full",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       // The device /dev/full opens normally and fails each write with "no space left". The
       // explicit std::string keeps the pair's type right.
       return std::pair{path(d, "in"), std::string("/dev/full")};
     },
     "fdpreserve: cannot write output '{out}': No space left on device\n"},
    {"same path twice",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       return std::pair{path(d, "in"), path(d, "in")};
     },
     "fdpreserve: cannot write output '{out}': it is the input file\n"},
    {"same file through a symbolic link",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       fs::create_symlink(d / "in", d / "link");
       // The two path texts differ here, so comparing the arguments as strings would miss that
       // they name one file.
       return std::pair{path(d, "in"), path(d, "link")};
     },
     "fdpreserve: cannot write output '{out}': it is the input file\n"},
    {"same file through a hard link",
     [](const ScratchDir& d) {
       write_file(d / "in", kBasic);
       fs::create_hard_link(d / "in", d / "hard");
       // Neither name is a link to the other, so even fully resolved paths differ; only the
       // identity of the file itself shows that they are the same.
       return std::pair{path(d, "hard"), path(d, "in")};
     },
     "fdpreserve: cannot write output '{out}': it is the input file\n"},
};

// Replaces the first {in} and the first {out}, and leaves a text without them as it is. With out
// "/tmp/x", "output '{out}': ..." becomes "output '/tmp/x': ...".
std::string with_paths(std::string text, const std::string& in, const std::string& out) {
  for (auto [key, value] : {std::pair{std::string("{in}"), in}, std::pair{std::string("{out}"), out}}) {
    const std::size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), value);
  }
  return text;
}

// Every failure: status 1, one message, and no file created or changed.
TEST(Run, FailuresReportAndTouchNothing) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const auto [in, out] = c.prepare(dir);
    // Must be asked before the run. It is false for the absent input and for the folder, which
    // read_file can't be used on afterwards.
    const bool input_is_file = fs::is_regular_file(in);
    const auto before = fs::recursive_directory_iterator(dir.path);
    // Counts entries at every depth. Counting uses the iterator up, so it must not be used again;
    // the count after the run starts a new one.
    const std::size_t entries_before = std::distance(before, fs::recursive_directory_iterator());
    const auto result = run_tool({in, out});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, with_paths(c.message, in, out));
    if (input_is_file) {
      // Each case with a regular input file wrote kBasic to it. Where input and output are the
      // same file, this shows that it was not truncated before the failure was found.
      EXPECT_EQ(read_file(in), kBasic);
    }
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path),
                            fs::recursive_directory_iterator()),
              entries_before);
  }
}

TEST(Run, AnUnreadableInputLeavesTheOutputAlone) {
  ScratchDir dir;
  write_file(dir / "out", "keep me");
  // The failure is on the input side, yet the existing output must keep its content, so it can't
  // be emptied before the input is known to be readable.
  auto result = run_tool({(dir / "absent").string(), (dir / "out").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(read_file(dir / "out"), "keep me");

  // Opens, then fails on reading: the output is already open by then.
  result = run_tool({"/proc/self/mem", (dir / "out").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "fdpreserve: cannot read input '/proc/self/mem': Input/output error\n");
  EXPECT_EQ(read_file(dir / "out"), "keep me");
  result = run_tool({"/proc/self/mem", (dir / "new").string()});
  EXPECT_EQ(result.status, 1);
  // The one entry is "out" from before: "new" must not stay behind after the failed read.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// Root reads and writes everything, so as root the tool runs as nobody.
testing::ToolResult run_unprivileged(const std::string& in, const std::string& out) {
  // An ordinary user is already subject to permission checks, so no change of user is needed.
  if (::geteuid() != 0) return run_tool({in, out});
  // The supplementary groups are cleared too, since groups kept from root could still grant
  // access.
  return run_shell("setpriv --reuid=65534 --regid=65534 --clear-groups " FDPRESERVE_BIN " '" +
                   in + "' '" + out + "'");
}

TEST(Run, PermissionDenied) {
  // Only root needs setpriv, so the test is skipped only when it runs as root without that
  // program.
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  // mkdtemp makes the folder with mode 0700; the 0755 set next lets the other user reach the files
  // in it.
  ScratchDir dir;
  ::chmod(dir.path.c_str(), 0755);
  write_file(dir / "in", kBasic);
  ::chmod((dir / "in").c_str(), 0);
  auto result = run_unprivileged((dir / "in").string(), (dir / "out").string());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "fdpreserve: cannot read input '" + (dir / "in").string() +
                            "': Permission denied\n");
  EXPECT_FALSE(fs::exists(dir / "out"));

  ::chmod((dir / "in").c_str(), 0644);
  fs::create_directory(dir / "locked");
  // Has to be written before the folder gets mode 0555, after which an ordinary user could create
  // nothing in it.
  write_file(dir / "locked" / "writable", "old");
  ::chmod((dir / "locked" / "writable").c_str(), 0666);
  ::chmod((dir / "locked").c_str(), 0555);
  const std::string locked_out = (dir / "locked" / "out").string();
  // The input is readable again, so the only obstacle left is creating a new entry in the locked
  // folder.
  result = run_unprivileged((dir / "in").string(), locked_out);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "fdpreserve: cannot write output '" + locked_out + "': Permission denied\n");
  EXPECT_FALSE(fs::exists(locked_out));

  // A file the user may not write is not replaced, even in a folder the
  // user may write to.
  fs::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0777);
  const std::string read_only = (dir / "open" / "read-only").string();
  write_file(read_only, "keep me");
  ::chmod(read_only.c_str(), 0444);
  result = run_unprivileged((dir / "in").string(), read_only);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "fdpreserve: cannot write output '" + read_only + "': Permission denied\n");
  EXPECT_EQ(read_file(read_only), "keep me");
  // Also no helper file may be left next to the refused output.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "open"), fs::directory_iterator()), 1);

  // A writable file in a folder that is not is still overwritten, in place.
  const std::string writable = (dir / "locked" / "writable").string();
  // Mode 0555 on the folder forbids new entries but not writing to an existing 0666 file, so this
  // succeeds only if the tool needs no second file beside it.
  result = run_unprivileged((dir / "in").string(), writable);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(writable), kBasicOut);
}

}  // namespace
}  // namespace fdpreserve

namespace fdpreserve {
namespace {

// The bundled examples and the verdicts the README lists for them.
TEST(Run, ExamplesGiveTheVerdictsTheReadmeLists) {
  // Both verdicts occur in the list, so a tool that gave one fixed answer would fail.
  const std::pair<const char*, const char*> examples[] = {
      {"chain.txt", "fuggosegorzo"},          {"cycle.txt", "fuggosegorzo"},
      {"employee.txt", "fuggosegorzo"},       {"timetable.txt", "fuggosegorzo"},
      {"lost-dependency.txt", "nem fuggosegorzo"}, {"address.txt", "nem fuggosegorzo"},
      {"university.txt", "fuggosegorzo"},     {"university-cover.txt", "fuggosegorzo"},
  };
  for (const auto& [name, verdict] : examples) {
    SCOPED_TRACE(name);
    testing::ScratchDir dir;
    const std::string input = std::string(FDPRESERVE_EXAMPLES_DIR) + "/" + name;
    // ASSERT ends the whole test at the first failed run, as there might be no output to read.
    ASSERT_EQ(testing::run_tool({input, (dir / "out").string()}).status, 0);
    // The expected output is built from the input itself: its bytes unchanged, two line ends, then
    // the verdict line.
    EXPECT_EQ(testing::read_file(dir / "out"),
              testing::read_file(input) + "\n\n" + verdict + "\n");
  }
}

}  // namespace
}  // namespace fdpreserve
