#pragma once
// The program's window icon, drawn by code so no icon theme is needed.
#include <QIcon>

namespace formloom::host {

// The icon in eight sizes, from 16 to 256 pixels.
QIcon AppIcon();

} // namespace formloom::host
