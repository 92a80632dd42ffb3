#pragma once
// The map view options that several sub-commands share: --zoom Z (default 1), --pan PX PY
// (default 0 0) and --web-mercator.
#include "probe_command.h"

#include <QPointF>

#include <vector>

namespace formloom::probe {

struct ViewOptions {
    double zoom = 1.0;
    QPointF pan;
    bool webMercator = false;
};

// Takes the options out of `args`.
inline ViewOptions takeViewOptions(QStringList& args)
{
    ViewOptions options;
    options.webMercator = takeFlag(args, QStringLiteral("--web-mercator"));
    const QString zoom = takeOption(args, QStringLiteral("--zoom"));
    if (!zoom.isNull())
        options.zoom = numberArgument(zoom, "--zoom");
    const QStringList pan = takeOptionValues(args, QStringLiteral("--pan"), 2);
    if (!pan.isEmpty())
        options.pan = QPointF(numberArgument(pan.at(0), "--pan"), numberArgument(pan.at(1), "--pan"));
    return options;
}

// Four numbers of `args` from `first` on: an extent or a rectangle, minX minY maxX maxY.
inline std::vector<double> fourNumbers(const QStringList& args, qsizetype first, const char* what)
{
    std::vector<double> numbers;
    for (qsizetype i = first; i < first + 4; ++i)
        numbers.push_back(numberArgument(args.at(i), what));
    return numbers;
}

} // namespace formloom::probe
