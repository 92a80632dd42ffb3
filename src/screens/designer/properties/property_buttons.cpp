/*
 * Builds the pane's AppButtons and wires each click to the caller's callback through withClick,
 * which both makers share.
 */
#include "screens/designer/properties/property_buttons.h"

#include "widgets/app_button.h"

namespace formloom {

namespace {

QAbstractButton* withClick(AppButton* button, std::function<void()> onClick)
{
    // The button itself is the connection's context, so the connection goes with it; an empty
    // callback is skipped, since calling an empty std::function throws.
    QObject::connect(button, &AppButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

} // namespace

QAbstractButton* makePropertyTextButton(const QString& text, bool plus, bool outlined, std::function<void()> onClick,
                                        QWidget* parent)
{
    const AppButton::Style style = outlined ? AppButton::Style::outlined : AppButton::Style::text;
    // Without plus the button gets no icon at all.
    auto* button = new AppButton(text, plus ? std::optional(Icon::plus) : std::nullopt, style, parent);
    return withClick(button, std::move(onClick));
}

QAbstractButton* makePropertyIconButton(Icon icon, const QString& tooltip, std::function<void()> onClick,
                                        QWidget* parent)
{
    return withClick(new AppButton(tooltip, icon, AppButton::Style::icon, parent), std::move(onClick));
}

} // namespace formloom
