#pragma once
// The home view's lines of text: labels at sizes that need not be whole logical pixels,
// each line in a band of a fixed height, in one of the theme's text colours.
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace formloom {

class ElidedLabel;

// `text` (lines split at line breaks) at `pixels` logical pixels with `weight` and
// `letterSpacing`, each line `lineHeight` times `pixels` high, drawn in the colour of `role`.
ElidedLabel* homeText(const QString& text, double pixels, double lineHeight, QPalette::ColorRole role, QWidget* parent,
                      QFont::Weight weight = QFont::Normal, double letterSpacing = 0.0);

} // namespace formloom
