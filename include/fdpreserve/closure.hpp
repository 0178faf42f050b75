#pragma once
// Attribute closure under a dependency list, computed the textbook way.

#include "attribute_set.hpp"

namespace fdpreserve {

// The closure of start under list (entry 2k the left side, 2k+1 the right
// side of a dependency): every attribute the dependencies derive from start,
// start included. A trailing unpaired entry is ignored.
AttributeSet lez(AttributeSetList list, AttributeSet start);

}  // namespace fdpreserve
