// formloom-probe: the screen-free core on files, for checks from outside.
#include "core/failure_text.h"
#include "probe_command.h"

#include "core/number_format.h"
#include "core/user_error.h"

#include <QCoreApplication>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

namespace formloom::probe {

void printOut(const QByteArray& utf8)
{
    // Writes the bytes as they are, with no newline added, and flushes at once so the output is
    // complete before any later message on stderr.
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString& message)
{
    const QByteArray utf8 = message.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    // Unlike printOut, each message ends with a newline, so every error is one line of its own.
    std::fputc('\n', stderr);
}

QString takeOption(QStringList& args, const QString& name)
{
    // A missing option gives a null QString, which callers test with isNull to tell "absent" apart
    // from an empty value.
    const QStringList values = takeOptionValues(args, name, 1);
    return values.isEmpty() ? QString() : values.front();
}

bool takeFlag(QStringList& args, const QString& name)
{
    // removeAll drops every copy of the flag, so a flag given twice still counts once.
    return args.removeAll(name) > 0;
}

QStringList takeOptionValues(QStringList& args, const QString& name, int count)
{
    // Only the first occurrence is taken; a repeated option stays in args for the next call.
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return {};
    // The values must follow the name: for args ["IN", "--now"] with count 1, at is 1 and 1 + 1 >=
    // 2, so this throws.
    if (at + count >= args.size())
        throw UsageError("option needs more values");
    QStringList values = args.mid(at + 1, count);
    // The name and its values leave args, so what is left are the positional arguments.
    args.remove(at, count + 1);
    return values;
}

double numberArgument(const QString& text, const char* what)
{
    const std::optional<double> number = parseDecimal(text);
    if (!number)
        throw UsageError(std::string(what) + " needs a number");
    return *number;
}

} // namespace formloom::probe

using namespace formloom::probe;

static void printUsage()
{
    std::fputs("usage: formloom-probe COMMAND ARGS...\n", stderr);
    for (size_t i = 0; i < kCommandCount; ++i)
        std::fprintf(stderr, "  %s %s\n", kCommands[i]->name, kCommands[i]->usage);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program's own name.
    args.removeFirst();
    if (args.isEmpty()) {
        printUsage();
        return kExitUsage;
    }
    const QString name = args.takeFirst();
    for (size_t i = 0; i < kCommandCount; ++i) {
        if (name != QLatin1String(kCommands[i]->name))
            continue;
        try {
            // UsageError is caught before std::exception because it derives from
            // std::runtime_error and would otherwise be caught by the last handler.
            return kCommands[i]->run(args);
        } catch (const UsageError&) {
            std::fprintf(stderr, "usage: formloom-probe %s %s\n", kCommands[i]->name, kCommands[i]->usage);
            return kExitUsage;
        } catch (const formloom::UserError& error) {
            printError(error.message());
            return kExitFailed;
        } catch (const std::exception& error) {
            printError(formloom::failureText(error));
            return kExitFailed;
        }
    }
    // A name that matches no command gets the full usage list.
    printUsage();
    return kExitUsage;
}
