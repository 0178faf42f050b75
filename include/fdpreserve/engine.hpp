#pragma once
// The fast preservation engine. It gives the same verdict as the
// pass-by-pass test on every input, on dense attribute ids, with work that
// is shared between dependencies wherever the theory allows (see
// engine.cpp for the method and its bound).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "schema.hpp"

namespace fdpreserve {

// The engine's mechanisms, each of which a test can turn off. Each is exact
// on its own, so the verdicts stay the same with any of them off; only the
// time changes. A cross-check that fails with one mechanism on and passes
// with it off points at that mechanism.
struct EngineMechanisms {
  bool units = true;             // G-equivalent attributes merged; F-class members met in a component
  bool labels = true;            // reachability labels rule out what cannot lead to the target
  bool goals = true;             // the components of the targets visited as Z grows, in proportion to the work
  bool one_step = true;          // targets a dependency gives straight from a visit's start
  bool learned_rules = true;     // rules cut from successful checks
  bool shared_runs = true;       // checks of one left side in a row share one growth
  bool resumed_closures = true;  // a closure from the same start taken up where it stopped
  bool kept_closures = true;     // the closure of the left side's names in a start, kept for others
  bool sparse_components = true;  // a component asked first about the members a right side holds
  bool projection = true;         // names that no dependency holds left out of the components
  bool sink_components = true;    // components that add only names no left side holds visited only for a target
  bool check_bounds = true;       // a long check fires the dependencies components hold, and bounds its visits
};

// Every switch of EngineMechanisms with its name, for tests and tools that
// turn them off one by one or in sets.
struct EngineMechanismSwitch {
  const char* name;
  bool EngineMechanisms::*on;
};
inline constexpr EngineMechanismSwitch kEngineMechanismSwitches[] = {
    {"units", &EngineMechanisms::units},
    {"labels", &EngineMechanisms::labels},
    {"goals", &EngineMechanisms::goals},
    {"one-step targets", &EngineMechanisms::one_step},
    {"learned rules", &EngineMechanisms::learned_rules},
    {"shared runs", &EngineMechanisms::shared_runs},
    {"resumed closures", &EngineMechanisms::resumed_closures},
    {"kept closures", &EngineMechanisms::kept_closures},
    {"sparse components", &EngineMechanisms::sparse_components},
    {"projection", &EngineMechanisms::projection},
    {"sink components", &EngineMechanisms::sink_components},
    {"check bounds", &EngineMechanisms::check_bounds},
};

struct EngineLimits {
  // Memory for what one check learns for the next ones; the engine also
  // keeps it within a few bytes per name of the input. Past it, checks
  // learn nothing more (the verdicts are the same, only slower).
  std::size_t cache_bytes = std::size_t{256} << 20;
  EngineMechanisms mechanisms;
  // The work after which a check starts its bounds (check bounds); SIZE_MAX
  // is the engine's own, about one closure under every dependency. Tests
  // set 0 to start them in every check.
  std::size_t check_bounds_after = SIZE_MAX;
};

// Index (0-based, in input order) of the first dependency that the
// decomposition does not preserve, or nothing when it preserves them all.
// `settled` leading dependencies are taken as already known to be
// preserved.
std::optional<std::size_t> first_unpreserved(const Schema& schema,
                                             const EngineLimits& limits = {},
                                             std::size_t settled = 0);

// Whether each dependency is preserved, in input order: every one is
// decided, none is skipped after a loss.
std::vector<bool> preserved_each(const Schema& schema, const EngineLimits& limits = {});

// The same for dependencies given apart, lefts[k] -> rights[k] (sorted id
// sets over the schema's names); the schema's own are not read.
std::vector<bool> preserved_each(const Schema& schema, IdSetList lefts, IdSetList rights,
                                 const EngineLimits& limits = {});

}  // namespace fdpreserve
