#pragma once
// A text button that opens a menu of texts under itself on click; choosing an item closes
// the menu and hands its text to the callback. A second click closes the open menu.
#include "widgets/app_button.h"

#include <QStringList>

#include <functional>

namespace formloom {

class MenuPanel;

class MenuButton : public AppButton {
public:
    // The menu floats over `screen`; `parent` holds the button.
    MenuButton(const QString& label, const QStringList& items, std::function<void(const QString&)> onSelected,
               QWidget* screen, QWidget* parent = nullptr);

    MenuPanel* menu() const { return menu_; }

private:
    MenuPanel* menu_;
};

} // namespace formloom
