// The table of formloom-probe's sub-commands. Each lives in a file of its own and is
// listed here.
#include "probe_command.h"

#include <iterator>

namespace formloom::probe {

extern const ProbeCommand kKvfRoundtripCommand;
extern const ProbeCommand kEvaluateCommand;
extern const ProbeCommand kCompileCommand;
extern const ProbeCommand kReadKvxCommand;
extern const ProbeCommand kPackCommand;
extern const ProbeCommand kReadLcn1Command;
extern const ProbeCommand kTransformCommand;
extern const ProbeCommand kQueryCommand;
extern const ProbeCommand kHitCommand;
extern const ProbeCommand kRenderCommand;

const ProbeCommand* const kCommands[] = {
    &kKvfRoundtripCommand, &kEvaluateCommand,  &kCompileCommand, &kReadKvxCommand, &kPackCommand,
    &kReadLcn1Command,     &kTransformCommand, &kQueryCommand,   &kHitCommand, &kRenderCommand,
};
const size_t kCommandCount = std::size(kCommands);

} // namespace formloom::probe
