#pragma once
// Checks shared by the fuzz targets.
#include <cstdlib>

namespace formloom::fuzz {

// Stops the run (a finding) when a property of the reader's result does not hold.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace formloom::fuzz
