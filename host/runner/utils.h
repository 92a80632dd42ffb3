#pragma once
// Small helpers of the program's start-up.
#include <string>
#include <vector>

namespace formloom::host {

// The arguments after the program's name as UTF-8 texts; one that is not valid UTF-8
// becomes the empty text in its place.
std::vector<std::string> CommandLineArgumentsAsUtf8(int argc, char** argv);

} // namespace formloom::host
