#pragma once
// One sub-command of formloom-probe.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <stdexcept>

namespace formloom::probe {

// Exit codes: 0 success, 3 the operation failed with a message of the system, 2 usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailed = 3;

// Thrown by a sub-command for wrong arguments; main prints the usage line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ProbeCommand {
    const char* name;
    const char* usage;
    // Runs with the arguments after the sub-command's name; returns the exit code.
    int (*run)(const QStringList& args);
};

// Sub-commands, in the order the usage text lists them (commands.cpp).
extern const ProbeCommand* const kCommands[];
extern const size_t kCommandCount;

// Writes UTF-8 text to stdout / stderr.
void printOut(const QByteArray& utf8);
void printError(const QString& message);

// Splits `--name VALUE` options out of `args`; what remains are the positional arguments.
QString takeOption(QStringList& args, const QString& name);
bool takeFlag(QStringList& args, const QString& name);
// Takes the first `--name V1 ... Vn` of `count` values out of `args`; empty when absent.
// Call again for an option that may repeat.
QStringList takeOptionValues(QStringList& args, const QString& name, int count);

// A number argument as the core reads decimals; a UsageError names `what` otherwise.
double numberArgument(const QString& text, const char* what);

} // namespace formloom::probe
