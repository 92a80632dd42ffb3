/*
 * A floating popup menu and its rows. A `MenuPanel` is a child of the screen widget: a column of
 * `MenuEntry` rows and dividers, placed by `openAt` or `openBelow` and clamped inside the screen.
 * Each entry tracks its own hover and press and reports `entered` and `chosen`. The panel turns
 * these into highlighting, opening a submenu, or emitting `entryChosen` and closing the root.
 * Submenus are separate panels on the same screen, linked by `parentMenu_` and the parent's
 * `openSubmenuEntry_`. While open, only the root filters application events: a press outside the
 * tree and its anchor closes it, and keys in the screen's window drive the deepest open submenu.
 */
#include "widgets/menu_panel.h"

#include "app/app_theme.h"
#include "widgets/divider.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace formloom {

namespace {

constexpr int kShadow = 6;   // room round the card for its shadow
constexpr int kPadding = 6;  // above the first and below the last entry
constexpr int kSideGap = 12; // between the leading mark and the text
// The card's own width; the constructor adds the shadow margins on both sides.
constexpr int kMinimumWidth = 140;

} // namespace

// ---- MenuEntry ----

MenuEntry::MenuEntry(const QString& text, std::optional<Icon> icon, QWidget* parent)
    : QWidget(parent), text_(text), icon_(icon)
{
    QFont f = font();
    f.setPixelSize(14);
    setFont(f);
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
}

// The leading space reserved in `sizeHint` depends on this flag, so the layout is told the hint
// changed.
void MenuEntry::setCheckable(bool checkable)
{
    checkable_ = checkable;
    updateGeometry();
    update();
}

void MenuEntry::setChecked(bool checked)
{
    checked_ = checked;
    update();
}

void MenuEntry::setPrimaryCheckMark(bool primary)
{
    primaryCheckMark_ = primary;
    update();
}

// Left margin 12, leading mark plus gap, text, room for the chevron (24 + 18) when there is a
// submenu, then 16 on the right. Plain text 60 wide gives 12 + 60 + 16 = 88.
QSize MenuEntry::sizeHint() const
{
    const int leading = icon_ || checkable_ ? kLeadingWidth + kSideGap : 0;
    const int trailing = submenu_ != nullptr ? 24 + 18 : 0;
    return {12 + leading + fontMetrics().horizontalAdvance(text_) + trailing + 16, kHeight};
}

void MenuEntry::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool submenuOpen = submenu_ != nullptr && submenu_->isOpen();
    // The row also stays tinted while its submenu is open, keeping the path to the submenu
    // visible. The tint is 8% of the text colour, or 10% while pressed.
    if (hovered_ || submenuOpen)
        painter.fillRect(rect(), withOpacity(s.onSurface, pressed_ ? 0.10 : 0.08));

    int x = 12;
    const QRectF leadingBox(x, (height() - kLeadingWidth) / 2.0, kLeadingWidth, kLeadingWidth);
    // An icon takes the leading box ahead of a check mark, so a checkable entry with an icon never
    // shows its check. An unchecked entry still reserves the space, keeping texts aligned.
    if (icon_) {
        paintIcon(painter, *icon_, leadingBox, s.onSurfaceVariant);
        x += kLeadingWidth + kSideGap;
    } else if (checkable_) {
        if (checked_)
            paintIcon(painter, Icon::checkMark, leadingBox, primaryCheckMark_ ? s.primary : s.onSurface);
        x += kLeadingWidth + kSideGap;
    }
    painter.setPen(s.onSurface);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    // The 18 px chevron sits 12 px from the right edge, inside the trailing room that `sizeHint`
    // reserves.
    if (submenu_ != nullptr)
        paintIcon(painter, Icon::chevronRight, QRectF(width() - 12 - 18, (height() - 18) / 2.0, 18, 18),
                  s.onSurfaceVariant);
}

void MenuEntry::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
    Q_EMIT entered();
}

void MenuEntry::leaveEvent(QEvent*)
{
    hovered_ = false;
    // Pressing is cleared too, so a release after the pointer has left does not count as a click.
    pressed_ = false;
    update();
    // A menu that closes takes its entries from under the pointer; that is no leaving.
    if (isVisible())
        Q_EMIT left();
}

void MenuEntry::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    // Accepting every press keeps it from reaching the panel or the screen beneath.
    event->accept();
}

void MenuEntry::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs a left press that began on this entry and a release inside its rectangle.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    event->accept();
    if (click)
        Q_EMIT chosen();
}

// ---- MenuPanel ----

MenuPanel::MenuPanel(QWidget* screen) : MenuPanel(screen, nullptr) {}

MenuPanel::MenuPanel(QWidget* screen, MenuPanel* parentMenu) : QWidget(screen), screen_(screen), parentMenu_(parentMenu)
{
    auto* layout = new QVBoxLayout(this);
    // `kShadow` on every side leaves room for the painted shadow; `kPadding` adds space above the
    // first and below the last row.
    layout->setContentsMargins(kShadow, kShadow + kPadding, kShadow, kShadow + kPadding);
    layout->setSpacing(0);
    // The panel's size follows its rows' size hints, which is why entries call `updateGeometry`
    // when their hint changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(kMinimumWidth + 2 * kShadow);
    hide();
}

MenuPanel::~MenuPanel()
{
    // Only a root panel installed the application filter, and only while open.
    if (open_ && parentMenu_ == nullptr)
        qApp->removeEventFilter(this);
    // Submenus float over the screen beside this menu, so they are owned by hand.
    for (MenuEntry* entry : std::as_const(entries_)) {
        // Entries are children of this panel and go with it; their submenus have the screen as
        // parent.
        if (entry->submenu_ != nullptr) {
            delete entry->submenu_;
            entry->submenu_ = nullptr;
        }
    }
}

MenuEntry* MenuPanel::addEntry(const QString& text, std::optional<Icon> icon)
{
    auto* entry = new MenuEntry(text, icon, this);
    layout()->addWidget(entry);
    entries_.append(entry);
    // Hovering moves the single highlight here, replacing any keyboard highlight. It opens this
    // entry's submenu, or closes one opened by a sibling.
    connect(entry, &MenuEntry::entered, this, [this, entry] {
        highlight(entry);
        if (entry->submenu_ != nullptr)
            openSubmenuOf(entry);
        else
            closeSubmenu();
    });
    connect(entry, &MenuEntry::chosen, this, [this, entry] {
        if (entry->submenu_ != nullptr) {
            openSubmenuOf(entry);
            return;
        }
        // The choice is told before the menu closes, so handlers still see it open.
        QPointer<MenuPanel> self(this);
        Q_EMIT entryChosen(entry);
        if (self && root()->closesOnChoice_)
            root()->close();
    });
    return entry;
}

void MenuPanel::addDivider(int height)
{
    // Dividers are not added to `entries_`, so keyboard movement and `entry` lookup pass over
    // them.
    layout()->addWidget(new Divider(Qt::Horizontal, height, 0, 0, this));
}

MenuPanel* MenuPanel::addSubmenu(const QString& text, std::optional<Icon> icon)
{
    MenuEntry* entry = addEntry(text, icon);
    entry->submenu_ = new MenuPanel(screen_, this);
    // The entry's hint now includes the chevron's room.
    entry->updateGeometry();
    return entry->submenu_;
}

// Returns the first entry whose text matches, or nullptr when none does.
MenuEntry* MenuPanel::entry(const QString& text) const
{
    for (MenuEntry* entry : entries_)
        if (entry->text() == text)
            return entry;
    return nullptr;
}

void MenuPanel::openBelow(QWidget* anchor, Qt::AlignmentFlag edge)
{
    if (!screen_ || anchor == nullptr)
        return;
    // The anchor's bottom-left corner, in screen coordinates.
    const QPoint corner = anchor->mapTo(screen_, QPoint(0, anchor->height()));
    if (edge == Qt::AlignRight) {
        // The width must be final before it is used. For example, an anchor at x 300 of width 40
        // and a panel 160 wide give x = 186. The card's right edge then lands at 186 + 160 − 6 =
        // 340, level with the anchor's right edge.
        adjustSize();
        openAt(corner + QPoint(anchor->width() - width() + kShadow, -kShadow));
        return;
    }
    // Shifting by the shadow margin puts the card, not its shadow, at the anchor's corner.
    openAt(corner - QPoint(kShadow, kShadow));
}

void MenuPanel::openAt(const QPoint& position)
{
    if (!screen_)
        return;
    // Calling this on an open panel only moves it; the filter is installed once.
    place(position);
    if (!open_) {
        open_ = true;
        if (parentMenu_ == nullptr)
            qApp->installEventFilter(this);
    }
    show();
    raise();
    Q_EMIT opened();
}

void MenuPanel::close()
{
    if (!open_)
        return;
    closeSubmenu();
    open_ = false;
    hide();
    if (parentMenu_ == nullptr)
        qApp->removeEventFilter(this);
    // A submenu's parent still points at it. Clearing that link stops the opening row drawing as
    // highlighted.
    if (parentMenu_ != nullptr && parentMenu_->openSubmenuEntry_ != nullptr &&
        parentMenu_->openSubmenuEntry_->submenu_ == this) {
        MenuEntry* opener = parentMenu_->openSubmenuEntry_;
        parentMenu_->openSubmenuEntry_ = nullptr;
        opener->update();
    }
    // A menu reopened later starts with no row highlighted or pressed.
    for (MenuEntry* entry : std::as_const(entries_)) {
        entry->hovered_ = false;
        entry->pressed_ = false;
        entry->update();
    }
    Q_EMIT closed();
}

void MenuPanel::place(QPoint topLeft)
{
    adjustSize();
    // `std::max(0, …)` keeps the clamp range valid when the panel is larger than the screen; it is
    // then pinned at 0. For a screen 800 wide and a panel 200 wide, x 700 becomes 600.
    const int maxX = std::max(0, screen_->width() - width());
    const int maxY = std::max(0, screen_->height() - height());
    move(std::clamp(topLeft.x(), 0, maxX), std::clamp(topLeft.y(), 0, maxY));
}

void MenuPanel::openSubmenuOf(MenuEntry* entry)
{
    // Hovering the same row again leaves its open submenu alone.
    if (openSubmenuEntry_ == entry && entry->submenu_->isOpen())
        return;
    closeSubmenu();
    MenuPanel* submenu = entry->submenu_;
    submenu->adjustSize();
    // Beside this menu's card, its first entry level with the opening entry; on the left
    // when there is no room on the right.
    const QPoint entryTop = entry->mapTo(screen_, QPoint(0, 0));
    // The panel's right edge minus both panels' shadow margins makes the two cards touch. A panel
    // at x 100 and 172 wide has its card end at 266; the submenu's card then starts at 260 + 6 =
    // 266.
    int x = geometry().right() + 1 - 2 * kShadow;
    if (x + submenu->width() > screen_->width())
        x = this->x() - submenu->width() + 2 * kShadow;
    openSubmenuEntry_ = entry;
    // Raising the top by the shadow and padding levels the submenu's first row with the opening
    // row.
    submenu->openAt(QPoint(x, entryTop.y() - kShadow - kPadding));
    entry->update();
}

void MenuPanel::closeSubmenu()
{
    if (openSubmenuEntry_ == nullptr)
        return;
    MenuEntry* entry = openSubmenuEntry_;
    // The link is cleared before the submenu closes, so its `close` finds no link to undo.
    openSubmenuEntry_ = nullptr;
    entry->submenu_->close();
    entry->update();
}

void MenuPanel::highlight(MenuEntry* entry)
{
    for (MenuEntry* other : std::as_const(entries_)) {
        const bool on = other == entry;
        if (other->hovered_ != on) {
            other->hovered_ = on;
            other->update();
        }
    }
}

void MenuPanel::moveHighlight(int step)
{
    // Moves the highlight with wrap-around, skipping disabled entries. When every entry is
    // disabled it gives up after one pass.
    const int count = static_cast<int>(entries_.size());
    if (count == 0)
        return;
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (entries_[i]->hovered_)
            index = i;
    // With nothing highlighted, Down starts at the first entry and Up at the last.
    if (index < 0)
        index = step > 0 ? -1 : count;
    for (int tried = 0; tried < count; ++tried) {
        // The double modulo keeps the index non-negative: from 0 with step −1 it gives (−1 % 5 +
        // 5) % 5 = 4.
        index = ((index + step) % count + count) % count;
        if (entries_[index]->isEnabled()) {
            highlight(entries_[index]);
            return;
        }
    }
}

void MenuPanel::chooseHighlighted()
{
    MenuEntry* target = nullptr;
    for (MenuEntry* entry : std::as_const(entries_))
        if (entry->hovered_ && entry->isEnabled())
            target = entry;
    if (target == nullptr)
        return;
    if (target->submenu_ != nullptr) {
        openSubmenuOf(target);
        // Opened by keyboard, the submenu starts with its first enabled row highlighted.
        target->submenu_->moveHighlight(1);
        return;
    }
    // Emitting `chosen` follows the same path as a mouse click.
    Q_EMIT target->chosen();
}

bool MenuPanel::handleKey(int key)
{
    // Keys act on the deepest open submenu, so Escape closes only that level.
    MenuPanel* menu = topmost();
    switch (key) {
    case Qt::Key_Escape:
        menu->close();
        return true;
    case Qt::Key_Down:
        menu->moveHighlight(1);
        return true;
    case Qt::Key_Up:
        menu->moveHighlight(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        menu->chooseHighlighted();
        return true;
    default:
        // Other keys are not claimed, so the filter lets them reach the focused widget.
        return false;
    }
}

MenuPanel* MenuPanel::topmost()
{
    MenuPanel* menu = this;
    while (menu->openSubmenuEntry_ != nullptr && menu->openSubmenuEntry_->submenu_->isOpen())
        menu = menu->openSubmenuEntry_->submenu_;
    return menu;
}

MenuPanel* MenuPanel::root()
{
    MenuPanel* menu = this;
    while (menu->parentMenu_ != nullptr)
        menu = menu->parentMenu_;
    return menu;
}

bool MenuPanel::containsWidget(const QWidget* widget) const
{
    if (widget == this || isAncestorOf(widget))
        return true;
    // Submenus are not children of this panel, so the open chain is followed by hand.
    return openSubmenuEntry_ != nullptr && openSubmenuEntry_->submenu_->containsWidget(widget);
}

bool MenuPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!open_ || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    const auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on the anchor is left to the anchor itself. Closing here would make the button's
        // own click reopen the menu.
        const bool onAnchor = anchor_ && (widget == anchor_ || anchor_->isAncestorOf(widget));
        if (!containsWidget(widget) && !onAnchor)
            close();
    } else if (event->type() == QEvent::KeyPress && screen_ && widget->window() == screen_->window()) {
        // The keys of an open menu are its own, not the focused widget's under it.
        if (handleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MenuPanel::mousePressEvent(QMouseEvent* event)
{
    // Presses on the card's padding or shadow stop here instead of reaching the screen.
    event->accept();
}

void MenuPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuPanel::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening rounded outlines of falling strength.
    painter.setPen(Qt::NoPen);
    for (int i = kShadow; i >= 1; --i) {
        QColor shadow = theme.scheme.shadow;
        // Strength grows as the outlines shrink toward the card: i = 6 gives 0.035 × 1/6 × 2 ≈
        // 0.012, and i = 1 gives 0.07. The layers overlap, so their alphas add up near the edge.
        shadow.setAlphaF(0.035f * static_cast<float>(kShadow - i + 1) / kShadow * 2);
        painter.setBrush(shadow);
        // Each outline is i px wider and shifted 2 down. A corner radius of 4 + i keeps its curves
        // concentric with the card's radius of 4.
        painter.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 4 + i, 4 + i);
    }
    painter.setBrush(theme.scheme.surfaceContainer);
    // The card is drawn last, over the inner shadow layers.
    painter.drawRoundedRect(card, 4, 4);
}

} // namespace formloom
