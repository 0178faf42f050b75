/*
 * Renders a finished Explanation either as one line of JSON for programs or as a text report for
 * people. Each writer gathers its output in a local string, hands it to the stream between
 * dependencies once it has grown large, and writes the rest at the end; the string-returning forms
 * run the same writers over a string stream. Attribute names go through json_string in the JSON
 * and through readable in the text. The JSON keeps dependency and component indices zero-based,
 * while the text adds one to them.
 */
#include "report.hpp"

#include <cstdio>
#include <ostream>
#include <sstream>

#include "preservation.hpp"

namespace fdpreserve {
namespace {

// The length of the valid UTF-8 sequence at p, or 0.
std::size_t utf8_length(const unsigned char* p, std::size_t left) {
  // Reads a byte before looking at left, so the caller must have at least one; json_string calls
  // it inside a loop that runs while left > 0.
  const unsigned char c = p[0];
  std::size_t length;
  unsigned min;
  if (c < 0x80) return 1;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII, and 0xf5 and
  // up because they would pass 0x10ffff. min is the smallest code point that needs the length.
  if (c >= 0xc2 && c <= 0xdf) length = 2, min = 0x80;
  else if (c >= 0xe0 && c <= 0xef) length = 3, min = 0x800;
  else if (c >= 0xf0 && c <= 0xf4) length = 4, min = 0x10000;
  else return 0;
  // Must come before the loop, which would otherwise read past the end when the input stops in the
  // middle of a sequence.
  if (left < length) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
  // for four. So 0xc3 0xa9 starts as 0x03 and ends as (0x03 << 6) | 0x29 = 0xe9.
  unsigned value = c & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xc0) != 0x80) return 0;
    value = (value << 6) | (p[i] & 0x3f);
  }
  if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  return length;
}

void append_hex4(std::string& out, unsigned value) {
  // A backslash, the u, four digits and the terminator take seven bytes; the values passed in stay
  // at or below 0xdcff, so four digits are enough.
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", value);
  out += text;
}

std::string json_names(const Names& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ',';
    out += json_string(names[i]);
  }
  return out + "]";
}

// A name as people read it: as it is when it is plain, quoted with escapes
// when spaces, separators, control bytes or emptiness would hide it.
std::string readable(std::string_view name) {
  // The emptiness test has to stand first, since front() and back() are undefined on an empty
  // view.
  bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ';
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == ',' || c == '"' || c == '{' || c == '}') plain = false;
  if (plain) return std::string(name);
  std::string out = "\"";
  // The unsigned type makes bytes from 0x80 up compare as large values, so they reach the last
  // branch and UTF-8 names stay whole. Backslashes are doubled here although one alone does not
  // cause quoting: a\b is printed as it is.
  for (const unsigned char c : name) {
    if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char text[8];
      std::snprintf(text, sizeof text, "\\x%02x", c);
      out += text;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string listed(const Names& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) out += (i ? ", " : "") + readable(names[i]);
  return out;
}

std::string braced(const Names& names) { return "{" + listed(names) + "}"; }

std::string where(const Position& at) {
  return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

std::string dependency_text(const DependencyExplanation& d) {
  return braced(d.left) + " -> " + braced(d.right);
}

}  // namespace

std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t length = utf8_length(p, left);
    if (length == 0) {
      append_hex4(out, 0xdc00u + *p);
      ++p, --left;
      continue;
    }
    if (length == 1) {
      const unsigned char c = *p;
      if (c == '"') out += "\\\"";
      else if (c == '\\') out += "\\\\";
      else if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7f) append_hex4(out, c);
      else out += static_cast<char>(c);
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
    }
    p += length;
    left -= length;
  }
  return out + "\"";
}

// Opens with the same format and file members as write_json_report; the error member tells the two
// kinds of line apart.
std::string json_error(std::string_view file, std::string_view error) {
  return "{\"format\":" + std::to_string(kJsonFormat) + ",\"file\":" + json_string(file) +
         ",\"error\":" + json_string(error) + "}\n";
}

void write_json_report(std::ostream& stream, std::string_view file, const Explanation& e) {
  // Written out whenever a good deal has gathered.
  std::string out;
  // Runs after a whole dependency, so the string can pass 65536 bytes by the size of one entry,
  // and anything below the mark waits for the final write.
  const auto spill = [&] {
    if (out.size() > (1u << 16)) stream << out, out.clear();
  };
  out += "{\"format\":" + std::to_string(kJsonFormat) + ",\"file\":" + json_string(file);
  out += ",\"preserved\":";
  out += e.preserved() ? "true" : "false";
  // Taken from the same preserved() as the boolean before it, so the two members agree.
  out += ",\"verdict\":" + json_string(verdict_text(e.preserved()));
  out += ",\"components\":[";
  for (std::size_t c = 0; c < e.components.size(); ++c) out += (c ? "," : "") + json_names(e.components[c]);
  out += "],\"dependencies\":[";
  for (std::size_t k = 0; k < e.dependencies.size(); ++k) {
    const DependencyExplanation& d = e.dependencies[k];
    if (k) out += ',';
    out += "{\"index\":" + std::to_string(d.index) + ",\"line\":" + std::to_string(d.at.line) +
           ",\"column\":" + std::to_string(d.at.column) + ",\"left\":" + json_names(d.left) +
           ",\"right\":" + json_names(d.right) + ",\"status\":\"" + std::string(status_name(d.status)) + "\"";
    // The members that follow depend on the status: component for inside, steps for derived,
    // closure and missing for lost, and none for trivial. A reader has to look at status first.
    if (d.status == Status::inside) out += ",\"component\":" + std::to_string(d.component);
    if (d.status == Status::derived) {
      out += ",\"steps\":[";
      // The std::string is needed because two character pointers can't be added.
      for (std::size_t s = 0; s < d.steps.size(); ++s)
        out += std::string(s ? "," : "") + "{\"component\":" + std::to_string(d.steps[s].component) +
               ",\"added\":" + json_names(d.steps[s].added) + "}";
      out += "]";
    }
    if (d.status == Status::lost) out += ",\"closure\":" + json_names(d.closure) + ",\"missing\":" + json_names(d.missing);
    out += "}";
    spill();
  }
  out += "],\"repair\":[";
  for (std::size_t r = 0; r < e.repair.size(); ++r) out += (r ? "," : "") + json_names(e.repair[r]);
  out += "],\"warnings\":[";
  for (std::size_t w = 0; w < e.warnings.size(); ++w) {
    const Warning& warning = e.warnings[w];
    out += std::string(w ? "," : "") + "{\"line\":" + std::to_string(warning.at.line) +
           ",\"column\":" + std::to_string(warning.at.column) + ",\"kind\":" + json_string(warning.kind) +
           ",\"message\":" + json_string(warning.message) + "}";
  }
  out += "]}\n";
  stream << out;
}

// Holds the whole report in memory, which write_json_report avoids by spilling.
std::string json_report(std::string_view file, const Explanation& e) {
  std::ostringstream out;
  write_json_report(out, file, e);
  return out.str();
}

void write_text_report(std::ostream& stream, std::string_view file, const Explanation& e) {
  std::string out = std::string(file) + "\n\n";
  const auto spill = [&] {
    if (out.size() > (1u << 16)) stream << out, out.clear();
  };
  out += "Components (" + std::to_string(e.components.size()) + "):\n";
  for (std::size_t c = 0; c < e.components.size(); ++c)
    out += "  #" + std::to_string(c + 1) + "  " + braced(e.components[c]) + "\n";

  if (!e.warnings.empty()) {
    out += "\nWarnings (" + std::to_string(e.warnings.size()) + "):\n";
    for (const Warning& w : e.warnings)
      out += "  " + (w.at.line == 0 ? std::string("...") : where(w.at)) + ": " + w.kind + ": " + w.message + "\n";
  }

  out += "\nDependencies (" + std::to_string(e.dependencies.size()) + "):\n";
  for (const DependencyExplanation& d : e.dependencies) {
    out += "  " + std::to_string(d.index + 1) + ". " + dependency_text(d) + "   (" + where(d.at) + ")\n";
    switch (d.status) {
      case Status::trivial:
        out += "     trivial: the right side lies in the left side\n";
        break;
      case Status::inside:
        out += "     inside component #" + std::to_string(d.component + 1) + "\n";
        break;
      case Status::derived:
        out += "     derived:\n";
        for (const DerivationStep& step : d.steps)
          out += "       component #" + std::to_string(step.component + 1) + " adds " + listed(step.added) + "\n";
        break;
      case Status::lost:
        out += "     LOST: missing " + listed(d.missing) + "\n";
        break;
    }
    spill();
  }

  // A second pass gives the details of the lost dependencies after the full list. The heading is
  // written with the first one found, so it is absent when nothing is lost.
  bool any_lost = false;
  for (const DependencyExplanation& d : e.dependencies) {
    if (d.status != Status::lost) continue;
    if (!any_lost) out += "\nLost dependencies:\n";
    any_lost = true;
    out += "  " + std::to_string(d.index + 1) + ". " + dependency_text(d) + "\n";
    out += "     closure of the left side through the components: " + braced(d.closure) + "\n";
    out += "     missing: " + listed(d.missing) + "\n";
    // Two rows that agree on exactly the closure: each component's
    // dependencies hold in them, and this one does not.
    Names columns = d.left;
    // The missing names go after the left side, so that an index below d.left.size() tells a left
    // column from a missing one when the rows are written.
    for (const std::string& name : d.missing) columns.push_back(name);
    out += "     counterexample, two rows that agree on exactly the closure:\n       ";
    for (const std::string& name : columns) out += " " + readable(name);
    out += "   (every other attribute in the closure: equal; outside it: different)\n";
    for (int row = 0; row < 2; ++row) {
      out += "       ";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        // The first row is all zeros and the second differs in the missing columns: with left A
        // and missing C the rows are 0 0 and 0 1, which agree on A and break A -> C.
        const std::string cell = i < d.left.size() || row == 0 ? "0" : "1";
        // Pads the digit to end under the last character of its heading: a five-character name
        // gets four spaces. The width is that of the readable form, since quoting makes a name
        // longer.
        out += " " + std::string(readable(columns[i]).size() > 1 ? readable(columns[i]).size() - 1 : 0, ' ') + cell;
      }
      out += "\n";
    }
  }
  // Without a repair the section is left out, where the JSON writes an empty array.
  if (!e.repair.empty()) {
    out += "\nRepair: adding these components preserves every dependency:\n";
    for (const Names& component : e.repair) out += "  " + braced(component) + "\n";
  }
  out += "\nVerdict: " + std::string(verdict_text(e.preserved())) + "\n";
  stream << out;
}

std::string text_report(std::string_view file, const Explanation& e) {
  std::ostringstream out;
  write_text_report(out, file, e);
  return out.str();
}

}  // namespace fdpreserve
