/*
 * Wires a text button to a `MenuPanel` floating over the screen: clicks toggle the panel beneath
 * the button, and a chosen entry's text goes to the callback.
 */
#include "widgets/menu_button.h"

#include "widgets/menu_panel.h"

namespace formloom {

MenuButton::MenuButton(const QString& label, const QStringList& items, std::function<void(const QString&)> onSelected,
                       QWidget* screen, QWidget* parent)
    : AppButton(label, std::nullopt, Style::text, parent), menu_(new MenuPanel(screen))
{
    // The panel's parent is `screen`, not the button, so it is deleted along with the button by
    // this connection.
    connect(this, &QObject::destroyed, menu_, [menu = menu_] { delete menu; });
    menu_->setAnchor(this);
    for (const QString& item : items)
        menu_->addEntry(item);
    connect(menu_, &MenuPanel::entryChosen, this, [onSelected = std::move(onSelected)](MenuEntry* entry) {
        if (onSelected)
            onSelected(entry->text());
    });
    // Each click opens the closed menu below the button or closes the open one.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (menu_->isOpen())
            menu_->close();
        else
            menu_->openBelow(this);
    });
}

} // namespace formloom
