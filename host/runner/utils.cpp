#include "host/runner/utils.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace formloom::host {

std::vector<std::string> CommandLineArgumentsAsUtf8(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const QByteArrayView bytes(argv[i]);
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        // The decoder works when its result is converted, so the text is taken even though
        // only the error flag counts.
        const QString decoded = decoder.decode(bytes);
        Q_UNUSED(decoded);
        arguments.push_back(decoder.hasError() ? std::string() : std::string(bytes.data(), bytes.size()));
    }
    return arguments;
}

} // namespace formloom::host
