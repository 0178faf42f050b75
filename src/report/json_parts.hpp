#pragma once
// The pieces every JSON object of the tool is written with, each appended
// to a string: names, numbers, a dependency's place and sides, and a
// difference between two lists of dependencies.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "explain.hpp"

namespace fdpreserve::reporting {

void append_json_string(std::string& out, std::string_view bytes);
void append_json_names(std::string& out, const Names& names);
// The same, a long list handed on in pieces: `piece` is called between
// them (it may take what `out` holds so far).
void append_json_names_in_pieces(std::string& out, const Names& names, const std::function<void()>& piece);
void append_number(std::string& out, std::size_t value);
// {"index":..,"line":..,"column":..,"left":[..],"right":[..] — left open
// for the members that follow.
void append_json_placed(std::string& out, std::size_t index, const Position& at, const Names& left,
                        const Names& right, const std::function<void()>& piece = {});
// One element of "file_only" or "reference_only".
void append_json_difference(std::string& out, const Difference& d);
// {"format":N,"file":"..." — the opening of every object a line, left open.
void append_json_opening(std::string& out, std::string_view file);

// [item,item,...], each written by write(out, item).
template <class Items, class Write>
void append_json_array(std::string& out, const Items& items, Write write) {
  out += '[';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ',';
    first = false;
    write(out, item);
  }
  out += ']';
}

}  // namespace fdpreserve::reporting
