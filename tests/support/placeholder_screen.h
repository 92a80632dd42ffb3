#pragma once
// A plain screen that names a mode, standing in tests where a real screen goes.
#include <QString>
#include <QWidget>

namespace formloom {

class PlaceholderScreen : public QWidget {
public:
    // Shows `mode` large and `detail` (when not empty) below it, centred.
    PlaceholderScreen(const QString& mode, const QString& detail, QWidget* parent = nullptr);
};

} // namespace formloom
