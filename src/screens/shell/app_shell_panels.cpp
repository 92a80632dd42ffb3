/*
 * Builds the home view's panels. PanelFrame paints a rounded frame. RecentPanel stacks a spinner,
 * a scrolling list of RecentRow and an empty-library page, and showEntries picks one of them.
 * InfoPanel is a fixed scrolling column of headings, texts, web links and a brand line. The column
 * headings and each row call columnsFor with the same width rules, so headings and cells line up.
 * Every action goes through the HomeCommands held by reference, so that object must outlive the
 * panels and the rows.
 */
#include "screens/shell/app_shell_panels.h"

#include "app/app_theme.h"
#include "app/web_addresses.h"
#include "screens/shell/app_shell_format.h"
#include "screens/shell/app_shell_kit.h"
#include "screens/shell/app_shell_layout.h"
#include "screens/shell/home_commands.h"
#include "widgets/app_button.h"
#include "widgets/branding/animated_lumecarta_header.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/divider.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/icon_view.h"
#include "widgets/icons.h"
#include "widgets/menu_panel.h"
#include "widgets/progress_spinner.h"
#include "widgets/tap_area.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace formloom {

namespace {

// Left inset of the row contents; the header's clock and the divider indents use it too.
constexpr double kRowPadding = 18.0;
constexpr double kRowRightPadding = 10.0;
constexpr double kMenuWidth = 36.0;
constexpr double kColumnSpacing = 12.0;
constexpr double kDocumentIcon = 18.0;
// Factor handed to the hover state's scale for row names and link titles.
constexpr double kNameGrowth = 1.045;

// The x positions of the recent list's columns in a row `width` wide.
struct Columns {
    // Each left is where a column starts in row coordinates, and each width is what that column
    // may draw in.
    double nameLeft, nameWidth, openedLeft, openedWidth, pathLeft, pathWidth, menuLeft;
};

constexpr double kHeadingSize = 11.5;
constexpr double kOpenedSize = 11.2;

// The room the "Last Opened" column needs in `widget`'s fonts: its heading, or the widest
// time label there can be (the widest month, digits and half of the day).
double openedColumnNeed(const QWidget* widget)
{
    // Uses the same sizes and weight as the headings and the opened cells, so the measurement
    // matches what is drawn.
    const QFontMetricsF heading(logicalFont(widget, kHeadingSize, QFont::Medium));
    const QFontMetricsF label(logicalFont(widget, kOpenedSize));
    double month = 0;
    for (const char* name : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
        month = std::max(month, label.horizontalAdvance(QLatin1String(name)));
    double digit = 0;
    for (char d = '0'; d <= '9'; ++d)
        digit = std::max(digit, label.horizontalAdvance(QLatin1Char(d)));
    // AM and PM are measured separately, and the wider one is used.
    const double half = std::max(label.horizontalAdvance(QStringLiteral("AM")), label.horizontalAdvance(QStringLiteral("PM")));
    // "Mmm dd, yyyy  hh:mm PM": ten digits and the separators between them.
    const double widestLabel = month + 10 * digit + label.horizontalAdvance(QStringLiteral(" ,   : ")) + half;
    // Rounded up, plus 2 pixels, so a label that exactly fits is not elided by rounding.
    return std::ceil(std::max(heading.horizontalAdvance(QStringLiteral("Last Opened")), widestLabel)) + 2;
}

Columns columnsFor(double width, const QWidget* widget)
{
    // The left padding of 18 and the right padding of 10 come off before the split. Example: width
    // 600 gives 572 and room 500, so with a small opened need the columns are about 181.8, 90.9
    // and 227.3.
    const std::array<double, 3> w = recentColumnWidths(width - kRowPadding - kRowRightPadding, kMenuWidth,
                                                       kColumnSpacing, openedColumnNeed(widget));
    Columns c{};
    c.nameLeft = kRowPadding;
    c.nameWidth = w[0];
    c.openedLeft = c.nameLeft + w[0] + kColumnSpacing;
    c.openedWidth = w[1];
    c.pathLeft = c.openedLeft + w[1] + kColumnSpacing;
    c.pathWidth = w[2];
    // Continuing the example: name at 18, opened at 211.8, path at 314.7 and menu at 554, so the
    // 36-pixel menu ends at 590, 10 pixels short of the right edge.
    c.menuLeft = c.pathLeft + w[2] + kColumnSpacing;
    return c;
}

// A thin line between rows, indented from both sides by `indent`.
Divider* rowDivider(int indent, QWidget* parent)
{
    return new Divider(Qt::Horizontal, 1, indent, indent, parent);
}

// Centred text wrapped at the widget's width.
class WrappedText : public QWidget {
public:
    // Ignores the mouse, so clicks reach the widget underneath.
    WrappedText(const QString& text, double pixels, QWidget* parent) : QWidget(parent), text_(text), pixels_(pixels)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width makes the layout give the text the height its wrapping needs at the
        // width it actually gets.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetrics metrics(logicalFont(this, pixels_));
        // The 10000-pixel-tall box acts as an unbounded height; the extra 2 pixels keep descenders
        // from being clipped.
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text_).height() + 2;
    }
    // Preferred width 400, with the height that wrapping at 400 would need.
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(logicalFont(this, pixels_));
        p.setPen(AppTheme::shown(this).scheme.onSurfaceVariant);
        p.drawText(rect(), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, text_);
    }

private:
    QString text_;
    double pixels_;
};

// The recent panel's header: a clock, the title and the count at the right end.
class RecentHeader : public QWidget {
public:
    // The count label is laid into this header by RecentPanel; the title stops 120 pixels short of
    // the right edge to leave room for it.
    explicit RecentHeader(QWidget* parent) : QWidget(parent) { setFixedHeight(56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        paintIcon(p, Icon::clock, QRectF(kRowPadding, (height() - 22) / 2.0, 22, 22), colors.primary, IconStyle::light);
        p.setFont(logicalFont(this, 18, QFont::DemiBold));
        p.setPen(colors.onSurface);
        p.drawText(QRectF(kRowPadding + 32, 0, width() - 120, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Recent Templates"));
    }
};

// "Name", "Last Opened" and "Location" over the columns, each cut with an ellipsis when its
// column is narrower than it.
class ColumnHeadings : public QWidget {
public:
    explicit ColumnHeadings(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(28);
        // The headings are stored in the same order as the spans in resizeEvent, so index i sets
        // column i.
        for (const QString& text :
             {QStringLiteral("Name"), QStringLiteral("Last Opened"), QStringLiteral("Location")}) {
            auto* heading = new ElidedLabel(text, this);
            heading->setObjectName(QStringLiteral("columnHeading"));
            heading->setFont(logicalFont(heading, kHeadingSize, QFont::Medium));
            heading->setForegroundRole(text_role::muted);
            headings_.push_back(heading);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const Columns c = columnsFor(width(), this);
        const std::pair<double, double> spans[] = {
            {c.nameLeft, c.nameWidth}, {c.openedLeft, c.openedWidth}, {c.pathLeft, c.pathWidth}};
        // Positions are truncated to whole pixels, and a negative width becomes zero.
        for (size_t i = 0; i < headings_.size(); ++i)
            headings_[i]->setGeometry(static_cast<int>(spans[i].first), 0,
                                      std::max(0, static_cast<int>(spans[i].second)), height());
    }

private:
    std::vector<ElidedLabel*> headings_;
};

// The three dots at the end of a row.
class RowMenuButton : public QAbstractButton {
public:
    explicit RowMenuButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Square of kMenuWidth, the same width columnsFor reserves for the menu.
        setFixedSize(static_cast<int>(kMenuWidth), static_cast<int>(kMenuWidth));
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("recentMenu"));
        setToolTip(QStringLiteral("More"));
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // Hover is tracked by hand only to pick the background in paintEvent.
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Light tint on hover (6% of onSurface), stronger while pressed (10%), drawn as a circle 2
        // pixels inside the button.
        if (hovered_ || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, isDown() ? 0.10 : 0.06));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        // The 9-pixel inset leaves an 18-pixel icon in the 36-pixel button.
        paintIcon(p, Icon::moreVertical, QRectF(rect()).adjusted(9, 9, -9, -9), colors.onSurfaceVariant,
                  IconStyle::light);
    }

private:
    bool hovered_ = false;
};

// One recent template: name, time of the last opening, full path and a menu.
class RecentRow : public TapArea {
public:
    RecentRow(HomeCommands& commands, const RecentTemplateEntry& entry, QWidget* parent)
        : TapArea(parent), commands_(commands), path_(entry.path), name_(recentDisplayName(entry)),
          opened_(openedLabel(entry.openedAt))
    {
        // A tap opens the stored path. The lambda copies the path and keeps commands by reference.
        // The display name doubles as the accessible name.
        setUpHomeTarget(*this, QStringLiteral("recentRow"), name_, 48,
                        [&commands, path = entry.path] { commands.openTemplate(path); });
        menuButton_ = new RowMenuButton(this);
        connect(menuButton_, &QAbstractButton::clicked, this, [this] { showMenu(); });
    }

    QString name() const { return name_; }
    QString openedText() const { return opened_; }
    QString path() const { return path_; }

protected:
    // Only the menu button is a child widget; the texts are painted, so only the button needs
    // moving on resize.
    void resizeEvent(QResizeEvent*) override
    {
        const Columns c = columnsFor(width(), this);
        menuButton_->move(static_cast<int>(c.menuLeft), (height() - menuButton_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        const Columns c = columnsFor(width(), this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The highlight strength follows the hover value, up to 4% of onSurface, inset 8 pixels
        // from the sides.
        if (hover().value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, 0.04 * hover().value()));
            p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
        }
        const double cy = height() / 2.0;
        paintIcon(p, Icon::document, QRectF(c.nameLeft, cy - kDocumentIcon / 2, kDocumentIcon, kDocumentIcon),
                  colors.primary, IconStyle::light);

        // The name grows from its left edge while hovered.
        const double nameLeft = c.nameLeft + kDocumentIcon + 10;
        // The name column loses the icon and a 10-pixel gap, and never goes below zero.
        const double nameWidth = std::max(0.0, c.nameWidth - kDocumentIcon - 10);
        const double scale = hover().scale(kNameGrowth);
        const QFont nameFont = logicalFont(this, 12.5, hover().isHovered() ? QFont::DemiBold : QFont::Normal);
        p.save();
        p.translate(nameLeft, cy);
        p.scale(scale, scale);
        p.setFont(nameFont);
        p.setPen(colors.onSurface);
        // Width and elision are divided by the scale, so after scaling the text still ends at
        // nameWidth. For example, 150 at scale 1.045 is drawn in about 143.5 units.
        p.drawText(QRectF(0, -height() / 2.0, nameWidth / scale, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, nameWidth / scale));
        p.restore();

        const QFont small = logicalFont(this, kOpenedSize);
        const QFontMetricsF metrics(small);
        p.setFont(small);
        p.setPen(colors.onSurfaceVariant);
        // The opened time and the path are elided to their column widths in the smaller font.
        p.drawText(QRectF(c.openedLeft, 0, c.openedWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(opened_, Qt::ElideRight, c.openedWidth));
        p.drawText(QRectF(c.pathLeft, 0, c.pathWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(path_, Qt::ElideRight, c.pathWidth));
    }

private:
    void showMenu()
    {
        // The menu floats over the window and is owned by it: removing the entry rebuilds
        // the list, and this row with it, while the choice is handled.
        QWidget* screen = window();
        // The parent is the window, so the menu survives this row being rebuilt.
        auto* menu = new MenuPanel(screen);
        menu->setObjectName(QStringLiteral("recentRowMenu"));
        menu->setAnchor(menuButton_);
        // The commands pointer and the path are copied so the handler never touches the row, which
        // may be deleted by then.
        HomeCommands* commands = &commands_;
        const QString path = path_;
        MenuEntry* open = menu->addEntry(QStringLiteral("Open"));
        MenuEntry* remove = menu->addEntry(QStringLiteral("Remove from recent"));
        // The chosen entry is matched by pointer against the two entries created above.
        connect(menu, &MenuPanel::entryChosen, menu, [commands, path, open, remove](MenuEntry* chosen) {
            if (chosen == open)
                commands->openTemplate(path);
            else if (chosen == remove)
                commands->removeRecent(path);
        });
        // The menu deletes itself once closed.
        connect(menu, &MenuPanel::closed, menu, &QObject::deleteLater);
        // Opens just below the menu button; the point is mapped from button coordinates to the
        // window's own coordinates.
        menu->openAt(screen->mapFromGlobal(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))));
    }

    HomeCommands& commands_;
    QString path_;
    QString name_;
    QString opened_;
    RowMenuButton* menuButton_;
};

// A large command of the empty library, with its icon in the home view's light style.
AppButton* homeButton(const QString& text, Icon icon, AppButton::Style style, QWidget* parent)
{
    // Large size and the light icon style set the empty-library commands apart from ordinary
    // buttons.
    auto* button = new AppButton(text, icon, style, parent);
    button->setButtonSize(AppButton::Size::large);
    button->setIconStyle(IconStyle::light);
    return button;
}

// Hides the empty library's folder while the panel's body is too low for all of it, so that
// the title, the advice and the two commands stay in view; they scroll only when the body
// is lower still.
constexpr int kEmptyLibrarySpacing = 10;

// Parented to the scroll area, so it is deleted with it. It watches the viewport, whose size is
// the room available.
class EmptyLibraryFit : public QObject {
public:
    EmptyLibraryFit(QScrollArea* scroll, QWidget* folder, int folderStep)
        : QObject(scroll), scroll_(scroll), folder_(folder), folderStep_(folderStep)
    {
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        // Never consumes the event, so the viewport still handles its own resize.
        return false;
    }

private:
    void fit()
    {
        QWidget* page = scroll_->widget();
        const QSize room = scroll_->viewport()->size();
        if (page == nullptr || page->layout() == nullptr)
            return;
        // Height of the page as it is laid out now, at the viewport's width.
        const int shown = page->layout()->totalHeightForWidth(room.width());
        // If the folder is hidden, the step is added back to get the height it would need with the
        // folder. Example: room 300, shown 260 and step 74 give 334, so the folder stays hidden.
        const int withFolder = folder_->isVisibleTo(page) ? shown : shown + folderStep_;
        folder_->setVisible(withFolder <= room.height());
    }

    QScrollArea* scroll_;
    QWidget* folder_;
    const int folderStep_;
};

// What the panel shows with no entries: a folder, a word of advice and two commands.
QWidget* buildEmptyLibrary(HomeCommands& commands, QWidget* parent)
{
    // Stretches above and below the centred column keep it vertically centred in the page.
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyLibrary"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(18, 8, 18, 18);
    outer->addStretch(1);
    auto* column = new QWidget(page);
    // Caps the column width so the advice wraps into short lines on wide panels.
    column->setMaximumWidth(430);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kEmptyLibrarySpacing);
    auto* folder = new IconView(Icon::folder, 64, column);
    folder->setObjectName(QStringLiteral("emptyFolder"));
    folder->setIconStyle(IconStyle::light);
    folder->setForegroundRole(text_role::primary);
    layout->addWidget(folder, 0, Qt::AlignHCenter);
    auto* title = homeText(QStringLiteral("No templates found"), 22, 1.3, text_role::onSurface, column, QFont::Bold);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setObjectName(QStringLiteral("emptyTitle"));
    layout->addWidget(title);
    layout->addWidget(new WrappedText(
        QStringLiteral("Create a new survey template or open an existing Lumecarta One .kvf file."), 13.5, column));
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* create = homeButton(QStringLiteral("New Template"), Icon::plus, AppButton::Style::filled, column);
    // Both commands keep `commands` by reference; Open passes no path at all.
    QObject::connect(create, &QAbstractButton::clicked, page, [&commands] { commands.createTemplate(); });
    auto* open = homeButton(QStringLiteral("Open"), Icon::openFolder, AppButton::Style::outlined, column);
    QObject::connect(open, &QAbstractButton::clicked, page, [&commands] { commands.openTemplate(std::nullopt); });
    buttons->addWidget(create);
    buttons->addWidget(open);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Centred between stretches rather than by alignment, so that the height the column is
    // given is the one its wrapped text needs at the column's own width.
    auto* centred = new QHBoxLayout();
    centred->addStretch(1);
    // The stretch of 100 against 1 on each side gives the column nearly all the width, up to its
    // 430 limit.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    return page;
}

// A heading of the information panel: its icon and title.
class InfoHeading : public QWidget {
public:
    // Only painted, and transparent to the mouse, so it never takes clicks.
    InfoHeading(Icon icon, const QString& title, QWidget* parent) : QWidget(parent), icon_(icon), title_(title)
    {
        setFixedHeight(30);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        paintIcon(p, icon_, QRectF(0, (height() - 22) / 2.0, 22, 22), colors.primary, IconStyle::light);
        p.setFont(logicalFont(this, 17, QFont::DemiBold));
        p.setPen(colors.onSurface);
        p.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

private:
    Icon icon_;
    QString title_;
};

// A link to a web page: title and subtitle beside an icon for opening in a new window.
class InfoLink : public TapArea {
public:
    InfoLink(const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* parent)
        : TapArea(parent), title_(title), subtitle_(subtitle)
    {
        // The object name is "link:" followed by the title, so each link can be found by its
        // title.
        setUpHomeTarget(*this, QStringLiteral("link:") + title, title, 46, std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hover().value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, 0.04 * hover().value()));
            // The highlight reaches 6 pixels past both sides of the link.
            p.drawRoundedRect(QRectF(rect()).adjusted(-6, 0, 6, 0), 10, 10);
        }
        paintIcon(p, Icon::openInNew, QRectF(0, (height() - 20) / 2.0, 20, 20), colors.primary, IconStyle::light);
        const double left = 32;
        const double scale = hover().scale(kNameGrowth);
        const QFont titleFont = logicalFont(this, 13.5, hover().isHovered() ? QFont::DemiBold : QFont::Normal);
        p.save();
        p.translate(left, 14);
        p.scale(scale, scale);
        p.setFont(titleFont);
        p.setPen(colors.primary);
        // The title band runs from y 4 to y 24, centred on y 14, before scaling; the subtitle
        // fills y 24 to 42 of the 46-pixel target.
        p.drawText(QRectF(0, -10, (width() - left) / scale, 20), Qt::AlignLeft | Qt::AlignVCenter, title_);
        p.restore();
        const QFont small = logicalFont(this, 11);
        p.setFont(small);
        p.setPen(colors.onSurfaceVariant);
        p.drawText(QRectF(left, 24, width() - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(small).elidedText(subtitle_, Qt::ElideRight, width() - left));
    }

private:
    QString title_;
    QString subtitle_;
};

// A scroll area that shows its parent's background through it.
QScrollArea* transparentScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport's width, so only vertical scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    applyDesktopScrollBehavior(scroll);
    return scroll;
}

} // namespace

// ---- PanelFrame ----

PanelFrame::PanelFrame(Fill fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void PanelFrame::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::shown(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.scheme.outlineVariant, 1.0));
    p.setBrush(fill_ == Fill::card ? theme.cardBackground : theme.scheme.surfaceContainerLow);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so no edge is clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

// ---- RecentPanel ----

RecentPanel::RecentPanel(HomeCommands& commands, QWidget* parent) : PanelFrame(Fill::card, parent), commands_(commands)
{
    setObjectName(QStringLiteral("recentPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    auto* header = new RecentHeader(this);
    auto* headerLayout = new QHBoxLayout(header);
    // The right margin equals kRowPadding, so the count lines up with the rows' right-side inset.
    headerLayout->setContentsMargins(0, 0, static_cast<int>(kRowPadding), 0);
    headerLayout->addStretch(1);
    count_ = homeText(QStringLiteral("0"), 12, 1.3, text_role::primary, header, QFont::DemiBold);
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count_->setObjectName(QStringLiteral("recentCount"));
    count_->setMinimumWidth(40);
    headerLayout->addWidget(count_);
    layout->addWidget(header);
    layout->addWidget(new ColumnHeadings(this));
    layout->addWidget(rowDivider(kRowPadding, this));

    // Page order fixes the indices showEntries uses: 0 is the spinner, 1 the list and 2 the empty
    // library.
    body_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(body_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinner_ = new ProgressSpinner(AppTheme::shown(this).scheme.primary, 36, spinnerPage);
    spinner_->setObjectName(QStringLiteral("recentSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage);

    auto* scroll = transparentScrollArea(body_);
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("recentList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    // The trailing stretch keeps rows at the top; showEntries relies on it staying last.
    rows_->addStretch(1);
    scroll->setWidget(list_);
    list_->setAutoFillBackground(false);
    body_->addWidget(scroll);

    // The empty library scrolls when the panel is lower than it, as the rows do.
    auto* emptyScroll = transparentScrollArea(body_);
    empty_ = buildEmptyLibrary(commands_, emptyScroll);
    emptyScroll->setWidget(empty_);
    empty_->setAutoFillBackground(false);
    auto* folder = empty_->findChild<QWidget*>(QStringLiteral("emptyFolder"));
    // The fitter is owned by emptyScroll. Its step is the folder's height when it is created, plus
    // the column spacing.
    new EmptyLibraryFit(emptyScroll, folder, folder->height() + kEmptyLibrarySpacing);
    body_->addWidget(emptyScroll);
    layout->addWidget(body_, 1);
    // Starts on the spinner until the first showEntries call.
    body_->setCurrentIndex(0);
}

void RecentPanel::showEntries(const std::vector<RecentTemplateEntry>& entries, bool loading)
{
    // The colour is refreshed from the theme now shown, so a theme change reaches the spinner.
    spinner_->setColor(AppTheme::shown(this).scheme.primary);
    count_->setText(QString::number(entries.size()));

    // The rows are rebuilt from the list; a row whose menu is open goes only once the
    // menu's action has run.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // Dividers go only between rows: none before the first row and none after the last.
        if (i > 0)
            rows_->insertWidget(rows_->count() - 1, rowDivider(kRowPadding, list_));
        // Inserting at count − 1 puts each row just before the stretch.
        rows_->insertWidget(rows_->count() - 1, new RecentRow(commands_, entries[i], list_));
    }
    // Loading wins over any entries; otherwise an empty list shows the empty library, page 2.
    body_->setCurrentIndex(loading ? 0 : entries.empty() ? 2 : 1);
}

// ---- InfoPanel ----

InfoPanel::InfoPanel(HomeCommands& commands, QWidget* parent) : PanelFrame(Fill::surfaceContainerLow, parent)
{
    setObjectName(QStringLiteral("infoPanel"));
    auto* outer = new QVBoxLayout(this);
    // The 1-pixel margins keep the scroll area inside PanelFrame's outline.
    outer->setContentsMargins(1, 1, 1, 1);
    scroll_ = transparentScrollArea(this);
    outer->addWidget(scroll_);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("infoContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 18, 18, 16);
    layout->setSpacing(8);

    auto addDivider = [&] {
        layout->addSpacing(6);
        layout->addWidget(rowDivider(0, content));
        layout->addSpacing(6);
    };
    auto addText = [&](const QString& text, double pixels, double lineHeight, QPalette::ColorRole role) {
        auto* block = homeText(text, pixels, lineHeight, role, content);
        block->setShrinkToFit(true);
        layout->addWidget(block);
        return block;
    };

    layout->addWidget(new InfoHeading(Icon::rocket, QStringLiteral("Get Started"), content));
    addText(QStringLiteral("Create a new template or open\nan existing .kvf file."), 12.5, 1.42, text_role::muted);
    addText(QStringLiteral("Use the Map Viewer to review\nand validate your map data."), 12.5, 1.42, text_role::muted);
    addDivider();
    layout->addWidget(new InfoHeading(Icon::openBook, QStringLiteral("Resources"), content));
    // The lambdas copy this pointer, so each one keeps only the address of the commands.
    HomeCommands* target = &commands;
    layout->addWidget(new InfoLink(
        QStringLiteral("User Guide"), QStringLiteral("Open the Formloom guide"),
        [target] { target->openWebPage(web::userGuide()); }, content));
    layout->addWidget(new InfoLink(
        QStringLiteral("Support"), QStringLiteral("Get help and contact support"),
        [target] { target->openWebPage(web::support()); }, content));
    addDivider();
    layout->addWidget(new InfoHeading(Icon::info, QStringLiteral("About"), content));
    addText(QStringLiteral("Lumecarta One \u2013 Formloom\nVersion 1.0.0"), 11.5, 1.45, text_role::onSurface);
    addText(QStringLiteral("\u00A9 2026 Lumecarta One.\nAll rights reserved."), 11, 1.45, text_role::muted);
    layout->addStretch(1);

    auto* brand = new QHBoxLayout();
    brand->setSpacing(10);
    auto* mark = new AnimatedLumecartaMark(content);
    mark->setFixedSize(40, 40);
    mark->setObjectName(QStringLiteral("infoMark"));
    brand->addWidget(mark);
    auto* name =
        homeText(QStringLiteral("LUMECARTA\nONE"), 11.5, 1.1, text_role::onSurface, content, QFont::DemiBold, 0.3);
    brand->addWidget(name, 1, Qt::AlignVCenter);
    layout->addLayout(brand);
    // The content is set after it is filled, so the scroll area takes its finished size hint.
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace formloom
