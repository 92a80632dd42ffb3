#pragma once
// A menu that floats over a screen, inside the window: a column of entries (with an icon,
// a check mark or nothing in front, and an arrow when they open a submenu) and dividers.
// Being part of the window rather than a pop-up window that takes the pointer, it lets the
// widgets under the pointer see it come and go, which menus opened by hovering rely on.
// A press outside the open menus closes them (the press still reaches its target); a press
// on a menu stays with it. Escape closes the topmost one; Up and Down move its highlight and
// Enter or Return choose the highlighted entry, as a click does.
#include "widgets/icons.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace formloom {

class MenuPanel;

class MenuEntry : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;
    static constexpr int kLeadingWidth = 18;

    MenuEntry(const QString& text, std::optional<Icon> icon, QWidget* parent);

    const QString& text() const { return text_; }
    // A checkable entry keeps room for a check mark in front, drawn while it is checked.
    void setCheckable(bool checkable);
    bool isCheckable() const { return checkable_; }
    void setChecked(bool checked);
    bool isChecked() const { return checked_; }
    // Draws the check mark in the theme's primary colour instead of the text colour.
    void setPrimaryCheckMark(bool primary);
    // Whether the entry is highlighted: under the pointer or reached with the arrow keys.
    bool isHighlighted() const { return hovered_; }
    // The submenu this entry opens when hovered or clicked; null for none.
    MenuPanel* submenu() const { return submenu_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void entered();
    void left();
    // The entry was clicked (entries that open a submenu open it instead).
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class MenuPanel;

    QString text_;
    std::optional<Icon> icon_;
    bool checkable_ = false;
    bool checked_ = false;
    bool primaryCheckMark_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    QPointer<MenuPanel> submenu_;
};

class MenuPanel : public QWidget {
    Q_OBJECT
public:
    // A closed menu over `screen`; its submenus are made with addSubmenu.
    explicit MenuPanel(QWidget* screen);
    ~MenuPanel() override;

    // Appends an entry; `chosen` runs when it is clicked.
    MenuEntry* addEntry(const QString& text, std::optional<Icon> icon = std::nullopt);
    // Appends a divider line `height` high.
    void addDivider(int height = 1);
    // Appends an entry that opens the returned submenu.
    MenuPanel* addSubmenu(const QString& text, std::optional<Icon> icon = std::nullopt);

    // The entries in order (dividers left out).
    const QList<MenuEntry*>& entries() const { return entries_; }
    // The entry with `text`, or null.
    MenuEntry* entry(const QString& text) const;
    // The menu whose entry opened this one; null for a menu of its own.
    MenuPanel* parentMenu() const { return parentMenu_; }

    // Whether a choice closes the whole menu (true by default).
    void setClosesOnChoice(bool closes) { closesOnChoice_ = closes; }
    // A widget whose presses do not count as outside the menu (the button that opens it).
    void setAnchor(QWidget* anchor) { anchor_ = anchor; }

    // Opens the menu under `anchor`, its card's left edge (or with Qt::AlignRight its right
    // edge) on the anchor's, kept inside the screen.
    void openBelow(QWidget* anchor, Qt::AlignmentFlag edge = Qt::AlignLeft);
    // Opens the menu with its top left corner at `position` in the screen's coordinates.
    void openAt(const QPoint& position);
    // Closes the menu and its open submenu.
    void close();
    bool isOpen() const { return open_; }

Q_SIGNALS:
    // An entry of this menu was chosen.
    void entryChosen(MenuEntry* entry);
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Presses on the card between and around the entries stay with the menu.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    MenuPanel(QWidget* screen, MenuPanel* parentMenu);
    void place(QPoint topLeft);
    void openSubmenuOf(MenuEntry* entry);
    void closeSubmenu();
    // Highlights `entry` alone among this menu's entries (null: none).
    void highlight(MenuEntry* entry);
    // Moves the highlight `step` entries on, round the ends, skipping disabled entries.
    void moveHighlight(int step);
    // Chooses the highlighted entry as a click would; a submenu opens with its first entry
    // highlighted.
    void chooseHighlighted();
    // Handles a key pressed while the menu is open; true when it was the menu's.
    bool handleKey(int key);
    // The menu at the top of this chain of open submenus.
    MenuPanel* topmost();
    MenuPanel* root();
    bool containsWidget(const QWidget* widget) const;

    QPointer<QWidget> screen_;
    MenuPanel* parentMenu_ = nullptr;
    QPointer<QWidget> anchor_;
    QList<MenuEntry*> entries_;
    MenuEntry* openSubmenuEntry_ = nullptr;
    bool closesOnChoice_ = true;
    bool open_ = false;
};

} // namespace formloom
