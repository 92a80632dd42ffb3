// The table of formloom-probe's sub-commands. Each lives in a file of its own and is
// listed here.
#include "probe_command.h"

#include <iterator>

namespace formloom::probe {

const ProbeCommand* const kCommands[] = {
    nullptr,
};
const size_t kCommandCount = 0;

} // namespace formloom::probe
