#pragma once
// What the report formats share: how a report is gathered and handed on
// in pieces (Spilling), the words both formats use for the chase, and the
// table of formats that write_report chooses from.

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "explain.hpp"

namespace fdpreserve::reporting {

// A proof is written away every this many steps.
inline constexpr std::size_t kStepsAPiece = 256;

// Why a lossy join's chase stops where it does, in words: two halves, a
// line each in the text report.
inline constexpr std::string_view kChaseStops = "the chase stops: in every dependency, rows that agree on its left side agree on its right side already,";
inline constexpr std::string_view kNoRowWhole = "and no row is distinguished on every attribute of the components";

// What a step of the chase does, for the text report.
inline constexpr std::string_view kStepRule =
    "(in each, two rows agree on a dependency's left side and are made to agree on its right side";
inline constexpr std::string_view kGivingWay =
    "a value that gives way does so everywhere in its column, to \"a\" or else to the smaller number)";

// Whether the steps' changes are given: the replay was made, and the
// caller passes the columns they speak of.
inline bool is_replayed(const JoinResult& join, const Names& columns) {
  return join.replay.given && !columns.empty() && join.replay.changes.size() == join.steps.size();
}

// Both reports gather text and hand it to the stream whenever a good deal
// has gathered, so that a large report is never held whole.
class Spilling : public ExplanationSink {
 public:
  Spilling(std::ostream& stream, std::string_view file, const std::string* against = nullptr)
      : stream_(stream), file_(file), against_(against) {}
  bool preserved() const { return preserved_; }
  // The members a JSON object ends with, asked for at its end.
  void end_with(std::function<std::string()> members) { closing_members_ = std::move(members); }

 protected:
  // What the later sections need of the grading; the rest is written as
  // it comes (a large file's relation is every name it holds).
  void keep(const Grading& grading) {
    status_ = grading.status;
    uncovered_ = grading.uncovered;
  }
  void spill(bool all = false) {
    if (all || out_.size() > (1u << 16)) {
      stream_ << out_;
      out_.clear();
      // A piece written whole (a dependency's sides can hold every name of
      // the file) leaves room that later pieces never fill.
      if (out_.capacity() > (1u << 18)) std::string().swap(out_);
    }
  }
  const std::function<void()> piece_ = [this] { spill(); };
  std::ostream& stream_;
  std::string file_;
  const std::string* against_;  // the reference's file name, when graded against one
  FileStatus status_ = FileStatus::graded;
  Names uncovered_;
  std::string out_;
  bool preserved_ = true;
  std::function<std::string()> closing_members_;
};

// The formats: each makes the sink that writes it to `stream`, for `file`
// (graded against the reference file `against`, when given).
using MakeSink = std::unique_ptr<Spilling> (*)(std::ostream& stream, std::string_view file, const std::string* against);
std::unique_ptr<Spilling> make_json_sink(std::ostream& stream, std::string_view file, const std::string* against);
std::unique_ptr<Spilling> make_text_sink(std::ostream& stream, std::string_view file, const std::string* against);

}  // namespace fdpreserve::reporting
