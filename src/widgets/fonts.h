#pragma once
// Fonts by logical pixels: sizes that need not be whole (12.5 logical pixels), and fonts made
// smaller until a text fits.
#include <QFont>
#include <QStringList>

class QWidget;

namespace formloom {

// Sets `font` to `pixels` logical pixels exactly, fractions kept (11.5 stays 11.5, where a
// pixel size would round it to 12).
void setLogicalPixelSize(QFont& font, double pixels);

// A font of `pixels` logical pixels, with `weight` and `letterSpacing` (pixels), based on
// `widget`'s font (the application's when there is no widget).
QFont logicalFont(const QWidget* widget, double pixels, QFont::Weight weight = QFont::Normal,
                  double letterSpacing = 0.0);

// `font` made smaller, down to `minimumScale` of its size, until every one of `lines` fits in
// `width`; narrow windows then show the whole text rather than cut it.
QFont fittedFont(const QFont& font, const QStringList& lines, double width, double minimumScale = 0.75);

} // namespace formloom
