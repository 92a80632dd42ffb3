#pragma once
// The home view's pieces of the widget kit: lines of text at sizes that need not be whole
// logical pixels, each line in a band of a fixed height, in one of the theme's text colours;
// and tap targets under a hand pointer.
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

class QWidget;

namespace formloom {

class ElidedLabel;
class TapArea;

// `text` (lines split at line breaks) at `pixels` logical pixels with `weight` and
// `letterSpacing`, each line `lineHeight` times `pixels` high, drawn in the colour of `role`.
ElidedLabel* homeText(const QString& text, double pixels, double lineHeight, QPalette::ColorRole role, QWidget* parent,
                      QFont::Weight weight = QFont::Normal, double letterSpacing = 0.0);

// Makes `target` a tap target of the home view, `height` high under a hand pointer, running
// `onTap`; `name` finds it in tests and `label` names it to assistive tools.
void setUpHomeTarget(TapArea& target, const QString& name, const QString& label, int height,
                     std::function<void()> onTap);

} // namespace formloom
