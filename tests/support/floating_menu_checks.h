#pragma once
// Checks shared by the tests of the program's floating menus, run through the window: a
// click on an entry chooses it, Escape closes the menu, and a press on the menu's card never
// reaches what lies under it.
#include "support/window_input.h"
#include "widgets/menu_panel.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

namespace formloom::test {

// Records every widget a mouse press is delivered to while it lives: the widget under the
// pointer and each parent the press travels up to when a widget leaves it unhandled.
class PressWitness : public QObject {
public:
    PressWitness() { qApp->installEventFilter(this); }
    ~PressWitness() override { qApp->removeEventFilter(this); }

    // Whether the press went to no widget but `widget` and those inside it.
    bool staysWithin(const QWidget* widget) const
    {
        for (const QPointer<QWidget>& receiver : receivers_)
            if (receiver && receiver != widget && !widget->isAncestorOf(receiver))
                return false;
        return !receivers_.isEmpty();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            receivers_.append(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QList<QPointer<QWidget>> receivers_;
};

// One floating menu of the program: how a person opens it, the entry they click and how the
// choice shows.
struct FloatingMenuCase {
    const char* name;
    std::function<MenuPanel*()> open;
    QString entry;
    std::function<bool()> chosen;
};

// Opens the menu of `c` through the window as often as needed: a press on its card above the
// first entry stays with the open menu, Escape closes it, a click on the entry chooses it.
inline void checkFloatingMenu(const FloatingMenuCase& c, const QWidget* context)
{
    SCOPED_TRACE(c.name);
    // Menus made for one opening go once they close.
    QPointer<MenuPanel> menu = c.open();
    ASSERT_TRUE(menu && menu->isOpen());
    ASSERT_FALSE(menu->entries().isEmpty());
    {
        // At the window's point: a menu that closes on the press may be gone by the release.
        const QWidget* window = menu->window();
        const QPoint card = windowPoint(menu, QPoint(menu->width() / 2, menu->entries().first()->y() - 2));
        PressWitness witness;
        pressOn(window, card);
        releaseOn(window, card);
        EXPECT_TRUE(menu && witness.staysWithin(menu));
        EXPECT_TRUE(menu && menu->isOpen());
    }

    if (!menu || !menu->isOpen())
        menu = c.open();
    ASSERT_TRUE(menu && menu->isOpen());
    keyClick(context, Qt::Key_Escape);
    EXPECT_FALSE(menu && menu->isOpen());

    menu = c.open();
    ASSERT_TRUE(menu && menu->isOpen());
    MenuEntry* entry = menu->entry(c.entry);
    ASSERT_NE(entry, nullptr) << c.entry.toStdString();
    clickOn(entry);
    EXPECT_TRUE(waitFor(c.chosen, 2000)) << c.entry.toStdString();
}

} // namespace formloom::test
