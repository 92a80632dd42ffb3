#pragma once
// Fast reading of the plain decimals that coordinates are written as: a sign, whole digits,
// a point and fraction digits, as the shortest round-trip text of a double comes out.
#include <cstddef>

namespace formloom {

// Reads a number of the form -?(0|[1-9][0-9]*)\.[0-9]+ at `first` that has at most 19 digits
// and no exponent after it. Gives the double nearest to it,
// ties to even, which is what std::from_chars gives, and returns the end of the number.
// Returns nullptr, leaving `value` unset, for any other text, which is then to be read the
// general way.
const char* readShortDecimal(const char* first, const char* last, double& value);

} // namespace formloom
