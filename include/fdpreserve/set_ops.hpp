#pragma once
// Set algebra over attribute names. Every operation takes its operands by
// value semantics and returns a new value; none changes what the caller holds.

#include <iosfwd>

#include "attribute_set.hpp"

namespace fdpreserve {

// Every name that is in a or in b.
AttributeSet unio(const AttributeSet& a, const AttributeSet& b);

// Every name of a that is also in b.
AttributeSet inters(const AttributeSet& a, const AttributeSet& b);

// True when every name of p is in q.
bool partof(const AttributeSet& p, const AttributeSet& q);

// Diagnostic dump: each name followed by ",", then a line end; flushed.
void print(const AttributeSet& s);
void print(const AttributeSet& s, std::ostream& out);

}  // namespace fdpreserve
