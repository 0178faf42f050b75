#include "cli/run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <iostream>
#include <csignal>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "cli/design_modes.hpp"
#include "cli/files.hpp"
#include "core/held_output.hpp"
#include "design.hpp"
#include "explain.hpp"
#include "fdpreserve.hpp"
#include "format/writer.hpp"
#include "report.hpp"
#include "report/table.hpp"
#include "cli/score_modes.hpp"
#include "rubric.hpp"
#include "verdict.hpp"

namespace fdpreserve {
using namespace cli;

namespace {

constexpr std::string_view kUsage =
    "usage: fdpreserve INPUT OUTPUT | {--explain | --json | --table | --gradescope | --prairielearn | --design | --keys | --closure NAMES} [--json] [--against REFERENCE] [--rubric RUBRIC] [--read-as-meant] FILE...  (fdpreserve --help for more)\n";

constexpr std::string_view kHelp =
    "usage: fdpreserve INPUT OUTPUT\n"
    "       fdpreserve --explain FILE...\n"
    "       fdpreserve --json FILE...\n"
    "       fdpreserve --table FILE...\n"
    "       fdpreserve {--gradescope | --prairielearn} --rubric RUBRIC FILE...\n"
    "       fdpreserve --design [--json] FILE...\n"
    "       fdpreserve --keys [--json] FILE...\n"
    "       fdpreserve --closure NAMES [--json] FILE...\n"
    "\n"
    "Decides whether a decomposition preserves a set of functional\n"
    "dependencies. OUTPUT receives a copy of INPUT, two line ends and the\n"
    "verdict line \"fuggosegorzo\" (preserved) or \"nem fuggosegorzo\".\n"
    "\n"
    "--explain  a report on standard output for each FILE: what was read,\n"
    "           warnings, every dependency with its proof, the lost ones\n"
    "           with a counterexample, a repair, whether the join is\n"
    "           lossless, each component's keys and normal forms, and the\n"
    "           verdict\n"
    "--json     the same as one JSON object per FILE and line (format 7)\n"
    "--table    one tab-separated line per FILE for a gradebook: file,\n"
    "           status, preserved, lost, lossless, bcnf, third,\n"
    "           dependencies, warnings, reasons, error; a summary on\n"
    "           standard error\n"
    "--rubric RUBRIC  with --table or --json: each FILE scored by points per\n"
    "           criterion (preserves, lossless, bcnf, third, dependencies;\n"
    "           \"per dependency\" or \"per component\" for partial credit), with\n"
    "           feedback; a FILE that needs a look by hand scores nothing\n"
    "--gradescope, --prairielearn  with --rubric: each FILE's score as that\n"
    "           autograder's results object, one per line\n"
    "--design   for each FILE, of the relation it names under its\n"
    "           dependencies: a minimal cover with its steps, a 3NF\n"
    "           synthesis and a BCNF decomposition, each graded by the\n"
    "           checks above and written back in the input format, and the\n"
    "           dependencies BCNF loses; with --json, one object per FILE;\n"
    "           with --against REFERENCE, the FILE's own dependencies judged\n"
    "           as a cover of REFERENCE's (equivalent, none redundant, no\n"
    "           name extraneous)\n"
    "--keys     the keys of each FILE's relation; with --against REFERENCE,\n"
    "           each FILE's component lines judged as the keys of\n"
    "           REFERENCE's relation (a key, no superkey, not minimal, a\n"
    "           name outside it; the keys not listed)\n"
    "--closure NAMES  the closure of NAMES (separated by \",\") under each\n"
    "           FILE's dependencies, step by step; with --json, one object\n"
    "           per FILE\n"
    "--against REFERENCE  with a mode (first alone: --explain): each FILE's\n"
    "           components checked with REFERENCE's dependencies in place of\n"
    "           its own, against the relation REFERENCE names; the report\n"
    "           says whether its own are the same, equivalent or changed.\n"
    "           A REFERENCE with no dependency, or one not read as meant\n"
    "           (CR LF line ends, a heading line, spaces in names, ...),\n"
    "           stops the run with status 2 before any FILE is graded\n"
    "--read-as-meant  with a mode: read each FILE (and REFERENCE) as surely\n"
    "           meant: CR LF as line ends, spaces around names dropped, a\n"
    "           heading R(A,B,C) as the relation, -->, => and \xe2\x86\x92 as ->, empty\n"
    "           lines among the dependencies skipped; the report lists\n"
    "           each such reading\n"
    "A FILE of \"-\" is standard input; \"--\" ends the options.\n"
    "-h, --help     this text;  -V, --version  the version\n"
    "\n"
    "INPUT: one component per line, attribute names separated by \",\";\n"
    "an empty line; then one dependency per line, X->Y with X and Y names\n"
    "separated by \",\". Every byte but a separator is part of a name,\n"
    "spaces included.\n"
    "\n"
    "Exit status, INPUT OUTPUT: 0 verdict written, 1 input or output failed,\n"
    "2 wrong command line. --explain, --json, --table, --gradescope,\n"
    "--prairielearn: 0 every FILE preserves its dependencies, 1 some FILE does\n"
    "not, 2 a FILE could not be read, the REFERENCE cannot be graded against,\n"
    "the RUBRIC cannot be used, or the command line is wrong.\n"
    "--design, --keys and --closure: 0 done, 2 as above; with --against, 1\n"
    "some FILE's cover (--design) or keys (--keys) are not right.\n"
    "\n"
    "Example: fdpreserve --explain examples/lost-dependency.txt\n";



int report(std::ostream& err, std::string_view what, int error) {
  complain(err, what, std::strerror(error));
  return kExitFailure;
}


// Where the output goes. A plain file, or one that does not exist yet, is
// written under a temporary name in its folder and renamed over the output
// only once the whole run has succeeded: a run that fails leaves an existing
// output as it was and creates none. Anything else (a standard stream, a
// device, a pipe, a symbolic link, a file with several links) is written in
// place, as the user named it.
struct Output {
  int fd = -1;
  std::string path;
  std::string temp_path;
};

// A terminating signal (Ctrl-C, a time limit, a closed terminal) must not
// leave the temporary file behind. The handler may only do what is safe in
// a signal handler: it removes the file named here, then lets the signal
// end the process as it would have, so the status is 128 + the signal.
// This is the one piece of process-wide state of a run.
char g_temporary[4096];
volatile std::sig_atomic_t g_have_temporary = 0;

extern "C" void remove_temporary_and_die(int signal) {
  if (g_have_temporary) ::unlink(g_temporary);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void guard_temporary(const std::string& path) {
  if (path.empty() || path.size() >= sizeof g_temporary) return;
  std::memcpy(g_temporary, path.c_str(), path.size() + 1);
  g_have_temporary = 1;
  // SIGABRT too: a failure that ends in std::terminate still cleans up.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_die;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void unguard_temporary() { g_have_temporary = 0; }

mode_t creation_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool open_in_place(Output& output) {
  output.fd = ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return output.fd >= 0;
}

bool open_output(Output& output) {
  if (const int fd = standard_stream(output.path); fd == 1 || fd == 2) {
    output.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return output.fd >= 0;
  }
  struct stat link {};
  const bool exists = ::lstat(output.path.c_str(), &link) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && (!S_ISREG(link.st_mode) || link.st_nlink > 1)) return open_in_place(output);
  // A file the user may not write stays refused, as opening it would be.
  if (exists && ::access(output.path.c_str(), W_OK) != 0) return false;

  const std::size_t slash = output.path.rfind('/');
  std::string temp = slash == std::string::npos ? std::string() : output.path.substr(0, slash + 1);
  temp += ".fdpreserve-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    // A writable file in a folder we may not write to can still be
    // overwritten in place.
    if (exists && errno == EACCES) return open_in_place(output);
    return false;
  }
  if (exists) {
    ::fchmod(fd, link.st_mode & 07777);
    [[maybe_unused]] const int ignored = ::fchown(fd, link.st_uid, link.st_gid);
  } else {
    ::fchmod(fd, creation_mode());
  }
  output.fd = fd;
  output.temp_path = std::move(temp);
  guard_temporary(output.temp_path);
  return true;
}

void discard_output(Output& output) {
  if (output.fd >= 0) ::close(output.fd);
  output.fd = -1;
  if (!output.temp_path.empty()) ::unlink(output.temp_path.c_str());
  unguard_temporary();
}

// The folder that holds a path, for syncing a rename in it.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The new output replaces the old one only once its bytes are on the disk,
// and the rename itself is made durable by syncing the folder: after a
// power loss the output is either the old file or the whole new one.
bool commit_output(Output& output) {
  const int fd = output.fd;
  output.fd = -1;
  if (!output.temp_path.empty() && ::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  if (::close(fd) != 0) return false;
  if (output.temp_path.empty()) return true;
  if (::rename(output.temp_path.c_str(), output.path.c_str()) != 0) return false;
  output.temp_path.clear();
  unguard_temporary();
  const int folder = ::open(folder_of(output.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // Some file systems cannot sync a folder; the rename is done all the same.
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}


bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int check_files(const std::string& input_path, const std::string& output_path,
                std::ostream& err) {
  const std::string cannot_read = "cannot read input " + quoted(input_path);
  const std::string cannot_write = "cannot write output " + quoted(output_path);

  const int in = open_input(input_path);
  if (in < 0) return report(err, cannot_read, errno);
  struct stat in_stat {};
  if (::fstat(in, &in_stat) != 0) {
    const int error = errno;
    ::close(in);
    return report(err, cannot_read, error);
  }
  if (S_ISDIR(in_stat.st_mode)) {
    ::close(in);
    return report(err, cannot_read, EISDIR);
  }
  // Opening the output would empty the input before a byte of it is read.
  struct stat out_stat {};
  if (S_ISREG(in_stat.st_mode) && ::stat(output_path.c_str(), &out_stat) == 0 &&
      same_file(in_stat, out_stat)) {
    ::close(in);
    complain(err, cannot_write, "it is the input file");
    return kExitFailure;
  }

  Output output{.fd = -1, .path = output_path, .temp_path = {}};
  if (!open_output(output)) {
    const int error = errno;
    ::close(in);
    return report(err, cannot_write, error);
  }

  std::optional<TransferFailure> failure;
  try {
    failure = copy_and_check(in, output.fd);
  } catch (const std::exception& e) {
    ::close(in);
    discard_output(output);
    complain(err, "cannot check " + quoted(input_path), why_it_failed(e));
    return kExitFailure;
  }
  ::close(in);
  int error = failure ? failure->error : 0;
  if (error == 0 && !commit_output(output)) error = errno;
  if (error != 0) {
    discard_output(output);
    return report(err, failure && failure->reading ? cannot_read : cannot_write, error);
  }
  return kExitOk;
}


// On work that takes more than a second, a line on standard error that
// says how far the dependencies have got, rewritten in place, and erased
// when the file is done. Only when standard error is the process's own and
// a terminal: never into a log, a pipe or a test's stream.
class Progress {
 public:
  Progress(std::ostream& err, const std::string& file)
      : err_(err), file_(file), shown_(&err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
        start_(std::chrono::steady_clock::now()) {}
  ~Progress() {
    if (written_) err_ << "\r\033[K" << std::flush;
  }
  bool shown() const { return shown_; }
  std::function<void(std::size_t, std::size_t)> callback() {
    return [this](std::size_t decided, std::size_t total) { tell(decided, total); };
  }

 private:
  void tell(std::size_t decided, std::size_t total) {
    // The clock is read every 1024 dependencies: a file has millions.
    if (decided % 1024 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    written_ = true;
    err_ << "\rfdpreserve: " << file_ << ": " << decided << " of " << total << " dependencies decided" << std::flush;
  }

  std::ostream& err_;
  const std::string& file_;
  bool shown_, written_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};



// --explain and --json: every file's report, one after the other.
int explain_files(const std::vector<std::string>& files, bool json, const Assigned& assignment, const Rubric* rubric,
                  std::ostream& out, std::ostream& err) {
  const auto grade = [&](const std::string& file, std::string& text) {
    Progress progress(err, file);
    // A JSON line is whole or absent: it is held until the file is
    // explained to the end. The text report streams.
    std::optional<HeldOutput> held;
    if (json) held.emplace();
    std::ostream& to = held ? static_cast<std::ostream&>(*held) : out;
    const auto told = progress.shown() ? progress.callback() : nullptr;
    // With a rubric, the JSON object ends with the file's score.
    std::optional<Scorer> scorer;
    ReportExtras extras;
    if (rubric) {
      scorer.emplace(*rubric);
      extras = {&*scorer, [&] { return json_score_member(scorer->score()); }, {}};
    }
    extras.read = [&text] { std::string().swap(text); };
    const bool preserved =
        assignment.file ? write_report(to, file, text, json, *assignment.reference, *assignment.file, told, extras)
                        : write_report(to, file, text, json, told, assignment.read, extras);
    if (held && !held->commit(out)) throw std::runtime_error("cannot hold the report in a temporary file");
    if (!json && &file != &files.back()) out << '\n';
    return preserved;
  };
  const auto failed = [&](const std::string& file, const std::string& what, const std::string& why, int error) {
    complain(err, what + " " + quoted(file), why);
    // The classic mode's INPUT OUTPUT given to a report mode: the report
    // goes to standard output, and says so.
    if (error == ENOENT && files.size() == 2 && &file == &files.back())
      complain(err, "the report is written to standard output; to keep it in a file",
               std::string("fdpreserve ") + (json ? "--json " : "--explain ") + quoted(files.front()) + " > " +
                   quoted(file));
    if (json) out << json_error(file, what + ": " + why);
  };
  const int status = each_file(files, grade, failed);
  return written(out, err, status, "the report");
}

// --table: the gradebook on standard output, a summary on standard error.
int table_files(const std::vector<std::string>& files, const Assigned& assignment, const Rubric* rubric,
                std::ostream& out, std::ostream& err) {
  std::size_t preserved_count = 0, unreadable = 0;
  out << table_header(rubric) << '\n';
  const auto grade = [&](const std::string& file, std::string& text) {
    bool preserved = true;
    // The text goes once it is read, as for the reports.
    out << table_line(file, text, assignment.reference ? &*assignment.reference : nullptr, assignment.read, preserved,
                      rubric, [&text] { std::string().swap(text); })
        << '\n';
    preserved_count += preserved;
    return preserved;
  };
  const auto failed = [&](const std::string& file, const std::string& what, const std::string& why, int) {
    out << table_error_line(file, what + ": " + why, rubric) << '\n';
    ++unreadable;
  };
  const int status = each_file(files, grade, failed);
  complain(err, std::to_string(files.size()) + (files.size() == 1 ? " file" : " files"),
           std::to_string(preserved_count) + " preserved, " + std::to_string(files.size() - preserved_count - unreadable) +
               " not, " + std::to_string(unreadable) + " unreadable");
  return written(out, err, status, "the table");
}

}  // namespace

std::optional<TransferFailure> copy_and_check(int in, int out) {
  Checker checker;
  int read_error = 0;
  {
    // The copy is written on a second thread while the input is read.
    ChunkWriter writer(out, std::size_t{1} << 18, 4);
    for (;;) {
      std::vector<char> chunk = writer.buffer();
      const ssize_t got = read_some(in, chunk.data(), chunk.size());
      if (got <= 0) {
        if (got < 0) read_error = errno;
        break;
      }
      const auto size = static_cast<std::size_t>(got);
      checker.feed(std::string_view(chunk.data(), size));
      writer.write(std::move(chunk), size);
      if (writer.error() != 0) break;
    }
    if (const int write_error = writer.finish(); write_error != 0)
      return TransferFailure{false, write_error};
  }
  if (read_error != 0) return TransferFailure{true, read_error};

  std::string tail = "\n\n";
  tail += verdict_text(checker.decide().preserved());
  tail += '\n';
  if (const int error = write_all(out, tail.data(), tail.size()); error != 0)
    return TransferFailure{false, error};
  return std::nullopt;
}

namespace {

bool is_mode(std::string_view arg) {
  return arg == "--explain" || arg == "--json" || arg == "--table" || arg == "--design" || arg == "--closure" ||
         arg == "--keys" || arg == "--gradescope" || arg == "--prairielearn";
}

// A first argument that begins with "--" is an option unless a file of that
// name exists: the classic mode has always taken any two paths.
bool taken_as_option(std::string_view arg) {
  if (arg.size() < 2 || arg.substr(0, 2) != "--") return false;
  struct stat info;
  return ::stat(std::string(arg).c_str(), &info) != 0;
}

// The options of a run that is not the classic one: one mode (--explain,
// --table, --design, --keys, --closure NAMES; --json alone is the JSON
// report, and with the design modes their JSON), then --against, --read-as-meant
// and the FILEs. "--" ends the options; any other option is a mistake,
// said as such rather than taken for a file.
int option_mode(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  std::optional<std::string_view> mode;  // --explain, --table, --design or --closure
  std::optional<Names> start;            // --closure's names
  bool json = false;
  std::vector<std::string> files;
  std::optional<std::string> reference, rubric_file;
  ReadOptions read;
  bool options_done = false;
  const auto usage = [&](const std::string& what, std::string_view why) {
    complain(err, what, why);
    err << kUsage;
    return kExitUsage;
  };
  // --json goes with --design and --closure; any other two modes do not.
  const auto clashes = [&](std::string_view arg) -> std::optional<std::string> {
    const bool with_json = arg == "--design" || arg == "--closure" || arg == "--keys";
    if (arg == "--json") {
      if (json) return std::string("--json");
      if (mode && *mode != "--design" && *mode != "--closure" && *mode != "--keys") return std::string(*mode);
      return std::nullopt;
    }
    if (mode) return std::string(*mode);
    if (json && !with_json) return std::string("--json");
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_done && is_mode(arg)) {
      if (const auto given = clashes(arg))
        return usage("cannot use " + std::string(arg), *given + " is given already, and a run has one mode");
      if (arg == "--json") json = true;
      else mode = arg;
      if (arg == "--closure") {
        if (i + 1 == args.size()) return usage("cannot use --closure", "it needs NAMES, separated by \",\"");
        start = names_of_list(args[++i]);
      }
    } else if (!options_done && arg == "--against") {
      if (reference || i + 1 == args.size())
        return usage("cannot use --against", reference ? "it is given already" : "it needs a REFERENCE");
      reference.emplace(args[++i]);
    } else if (!options_done && arg == "--rubric") {
      if (rubric_file || i + 1 == args.size())
        return usage("cannot use --rubric", rubric_file ? "it is given already" : "it needs a RUBRIC");
      rubric_file.emplace(args[++i]);
    } else if (!options_done && arg == "--read-as-meant") {
      read.as_meant = true;
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 2 && arg.substr(0, 2) == "--") {
      return usage("cannot use " + quoted(arg), "unknown option");
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    err << kUsage;
    return kExitUsage;
  }
  if (reference && mode == "--closure")
    return usage("cannot use --against with --closure", "a closure is taken under each FILE's own dependencies");
  const bool autograder = mode == "--gradescope" || mode == "--prairielearn";
  if (autograder && !rubric_file) return usage("cannot use " + std::string(*mode), "it needs --rubric RUBRIC");
  if (rubric_file && !autograder && mode != "--table" && !(json && !mode))
    return usage("cannot use --rubric with " + std::string(mode ? *mode : "--explain"),
                 "a score is given by --json, --table, --gradescope and --prairielearn");
  if (start) return closure_files(files, *start, json, read, out, err);
  std::optional<Rubric> rubric;
  if (rubric_file && !(rubric = rubric_for(*rubric_file, reference.has_value(), err))) return kTrouble;
  Assigned assignment;
  assignment.read = read;
  if (reference) {
    std::string reference_text;
    if (const int error = read_whole(*reference, reference_text); error != 0) {
      complain(err, "cannot read the reference " + quoted(*reference), std::strerror(error));
      return kTrouble;
    }
    assignment.file = &*reference;
    assignment.reference.emplace(reference_text, read);
    // Nothing is graded against a reference that was not read as it was
    // surely meant: every file would get the grade of that slip.
    if (const auto& problems = assignment.reference->problems(); !problems.empty()) {
      complain(err, "cannot grade against " + quoted(*reference),
               "it was not read as it must have been meant, so no file was graded; fix it and run again:");
      for (const std::string& problem : problems) complain(err, quoted(*reference), problem);
      return kTrouble;
    }
  }
  if (mode == "--design") return design_files(files, json, assignment, out, err);
  if (mode == "--keys") return keys_files(files, json, assignment, out, err);
  const Rubric* scored = rubric ? &*rubric : nullptr;
  if (autograder)
    return score_files(files, mode == "--gradescope" ? Autograder::gradescope : Autograder::prairielearn, *rubric,
                       assignment, out, err);
  if (mode == "--table") return table_files(files, assignment, scored, out, err);
  return explain_files(files, json, assignment, scored, out, err);
}

}  // namespace

int run_command_line(int argc, const char* const* argv, std::ostream& out,
                     std::ostream& err) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const std::string_view first = args.empty() ? std::string_view() : args[0];
  const bool option = taken_as_option(first);
  if ((first == "-h" && args.size() == 1) || (option && first == "--help")) {
    out << kHelp;
    return kExitOk;
  }
  if ((first == "-V" && args.size() == 1) || (option && first == "--version")) {
    out << "fdpreserve " << version() << '\n';
    return kExitOk;
  }
  if (option && (is_mode(first) || first == "--against" || first == "--rubric")) return option_mode(args, out, err);
  std::size_t input = 0;
  if (option && first == "--") {
    input = 1;
  } else if (option) {
    complain(err, "cannot use " + quoted(first), "unknown option");
    err << kUsage;
    return kExitUsage;
  }
  if (args.size() < input + 2) {
    err << kUsage;
    return kExitUsage;
  }
  // Arguments past the second are ignored, as they always have been.
  return check_files(std::string(args[input]), std::string(args[input + 1]), err);
}

}  // namespace fdpreserve
