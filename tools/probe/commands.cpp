// The table of formloom-probe's sub-commands. Each lives in a file of its own and is
// listed here.
#include "probe_command.h"

#include <iterator>

namespace formloom::probe {

extern const ProbeCommand kKvfRoundtripCommand;

const ProbeCommand* const kCommands[] = {
    &kKvfRoundtripCommand,
};
const size_t kCommandCount = std::size(kCommands);

} // namespace formloom::probe
