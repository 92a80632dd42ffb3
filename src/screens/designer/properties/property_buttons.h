#pragma once
// The buttons of the properties pane, made in one place so they all look alike.
#include "widgets/icons.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace formloom {

// A text button; with `plus`, a plus sign before the text; `outlined` draws its outline.
QAbstractButton* makePropertyTextButton(const QString& text, bool plus, bool outlined, std::function<void()> onClick,
                                        QWidget* parent);
// A small button showing only `icon`, with `tooltip`.
QAbstractButton* makePropertyIconButton(Icon icon, const QString& tooltip, std::function<void()> onClick,
                                        QWidget* parent);

} // namespace formloom
