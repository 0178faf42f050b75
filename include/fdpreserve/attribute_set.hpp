#pragma once
// The value types the whole core speaks in: sets of attribute names.

#include <set>
#include <string>
#include <vector>

namespace fdpreserve {

// An attribute name is any run of bytes, possibly empty. std::string orders
// through std::char_traits<char>, which compares bytes as unsigned values and
// puts a prefix before every longer name it begins: exactly the order the
// sets are kept in.
using AttributeSet = std::set<std::string>;

// Components in input order, or dependencies as pairs: entry 2k is the left
// side and entry 2k+1 the right side of the k-th dependency.
using AttributeSetList = std::vector<AttributeSet>;

}  // namespace fdpreserve
