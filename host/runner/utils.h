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

// Gives the program a private runtime folder when the session names none (XDG_RUNTIME_DIR
// unset or empty): "<base>/lumecarta-runtime-<user id>", made with access for its owner
// only, is put into the variable. A folder there that is not a real folder owned by this
// user is not used. Returns the runtime folder in effect, or empty when there is none.
std::string EnsurePrivateRuntimeFolder(const std::string& base = "/tmp");

// Held by the program's main thread for its whole run, where a platform with per-thread
// component apartments would enter one. This platform has none, so it does nothing.
class ComScope {
public:
    ComScope() = default;
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
};

} // namespace formloom::host
