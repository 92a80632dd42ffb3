#pragma once
// Small helpers of the program's start-up.
#include <string>
#include <vector>

namespace formloom::host {

// The UTF-8 form of a UTF-16 text that ends at its first zero unit, read no further than
// its first 32,767 units. Empty for a null text, and for a text whose units up to that
// point are not valid UTF-16 (an unpaired surrogate, also one left by the cut).
std::string WideToUtf8(const char16_t* text);

// The arguments after the program's name as UTF-8 texts, each through WideToUtf8: one
// whose bytes are not valid UTF-8 becomes the empty text in its place.
std::vector<std::string> CommandLineArgumentsAsUtf8(int argc, char** argv);

// Held by the program's main thread for its whole run, where a platform with per-thread
// component apartments would enter one. This platform has none, so it does nothing.
class ComScope {
public:
    ComScope() = default;
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

} // namespace formloom::host
