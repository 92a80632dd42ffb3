#include "screens/shell/app_shell_panels.h"

#include "app/web_addresses.h"
#include "screens/shell/app_shell_format.h"
#include "screens/shell/app_shell_icons.h"
#include "screens/shell/app_shell_layout.h"
#include "screens/app_shell_screen.h"
#include "screens/shell/app_shell_widgets.h"
#include "widgets/branding/animated_lumecarta_header.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/progress_spinner.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace formloom {

namespace {

constexpr double kRowPadding = 18.0;
constexpr double kRowRightPadding = 10.0;
constexpr double kMenuWidth = 36.0;
constexpr double kColumnSpacing = 12.0;
constexpr double kDocumentIcon = 18.0;
constexpr double kNameGrowth = 1.045;

// The x positions of the recent list's columns in a row `width` wide.
struct Columns {
    double nameLeft, nameWidth, openedLeft, openedWidth, pathLeft, pathWidth, menuLeft;
};

Columns columnsFor(double width)
{
    const std::array<double, 3> w = recentColumnWidths(width - kRowPadding - kRowRightPadding, kMenuWidth, kColumnSpacing);
    Columns c{};
    c.nameLeft = kRowPadding;
    c.nameWidth = w[0];
    c.openedLeft = c.nameLeft + w[0] + kColumnSpacing;
    c.openedWidth = w[1];
    c.pathLeft = c.openedLeft + w[1] + kColumnSpacing;
    c.pathWidth = w[2];
    c.menuLeft = c.pathLeft + w[2] + kColumnSpacing;
    return c;
}

// A thin line between rows, indented from both sides.
class Divider : public QWidget {
public:
    Divider(double indent, QWidget* parent) : QWidget(parent), indent_(indent)
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(indent_, 0, width() - 2 * indent_, 1), ShellColors::of(this).outlineVariant);
    }

private:
    double indent_;
};

// Centred text wrapped at the widget's width.
class WrappedText : public QWidget {
public:
    WrappedText(const QString& text, double pixels, QWidget* parent) : QWidget(parent), text_(text), pixels_(pixels)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const QFontMetrics metrics(shellFont(this, pixels_));
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap | Qt::AlignHCenter, text_).height() + 2;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(shellFont(this, pixels_));
        p.setPen(ShellColors::of(this).muted);
        p.drawText(rect(), Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop, text_);
    }

private:
    QString text_;
    double pixels_;
};

// An icon on its own.
class IconView : public QWidget {
public:
    IconView(ShellIcon icon, int size, QWidget* parent) : QWidget(parent), icon_(icon)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintShellIcon(p, icon_, QRectF(rect()), ShellColors::of(this).primary);
    }

private:
    ShellIcon icon_;
};

// The recent panel's header: a clock, the title and the count at the right end.
class RecentHeader : public QWidget {
public:
    explicit RecentHeader(QWidget* parent) : QWidget(parent) { setFixedHeight(56); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ShellColors colors = ShellColors::of(this);
        QPainter p(this);
        paintShellIcon(p, ShellIcon::clock, QRectF(kRowPadding, (height() - 22) / 2.0, 22, 22), colors.primary);
        p.setFont(shellFont(this, 18, QFont::DemiBold));
        p.setPen(colors.onSurface);
        p.drawText(QRectF(kRowPadding + 32, 0, width() - 120, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Recent Templates"));
    }
};

// "Name", "Last Opened" and "Location" over the columns.
class ColumnHeadings : public QWidget {
public:
    explicit ColumnHeadings(QWidget* parent) : QWidget(parent) { setFixedHeight(28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Columns c = columnsFor(width());
        QPainter p(this);
        p.setFont(shellFont(this, 11.5, QFont::Medium));
        p.setPen(ShellColors::of(this).muted);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter;
        p.drawText(QRectF(c.nameLeft, 0, c.nameWidth, height()), flags, QStringLiteral("Name"));
        p.drawText(QRectF(c.openedLeft, 0, c.openedWidth, height()), flags, QStringLiteral("Last Opened"));
        p.drawText(QRectF(c.pathLeft, 0, c.pathWidth, height()), flags, QStringLiteral("Location"));
    }
};

// The three dots at the end of a row.
class RowMenuButton : public QAbstractButton {
public:
    explicit RowMenuButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(static_cast<int>(kMenuWidth), static_cast<int>(kMenuWidth));
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("recentMenu"));
        setToolTip(QStringLiteral("More"));
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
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
        const ShellColors colors = ShellColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered_ || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, isDown() ? 0.10 : 0.06));
            p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        paintShellIcon(p, ShellIcon::moreVertical, QRectF(rect()).adjusted(9, 9, -9, -9), colors.muted);
    }

private:
    bool hovered_ = false;
};

// One recent template: name, time of the last opening, full path and a menu.
class RecentRow : public TapTarget {
public:
    RecentRow(AppShellScreen& shell, const RecentTemplateEntry& entry, QWidget* parent)
        : TapTarget([&shell, path = entry.path] { shell.openTemplate(path); }, parent),
          shell_(shell),
          path_(entry.path),
          name_(recentDisplayName(entry)),
          opened_(openedLabel(entry.openedAt))
    {
        setObjectName(QStringLiteral("recentRow"));
        setFixedHeight(48);
        setAccessibleName(name_);
        menuButton_ = new RowMenuButton(this);
        connect(menuButton_, &QAbstractButton::clicked, this, [this] { showMenu(); });
    }

    QString name() const { return name_; }
    QString openedText() const { return opened_; }
    QString path() const { return path_; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const Columns c = columnsFor(width());
        menuButton_->move(static_cast<int>(c.menuLeft), (height() - menuButton_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        const ShellColors colors = ShellColors::of(this);
        const Columns c = columnsFor(width());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hover().value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, 0.04 * hover().value()));
            p.drawRoundedRect(QRectF(rect()).adjusted(8, 2, -8, -2), 10, 10);
        }
        const double cy = height() / 2.0;
        paintShellIcon(p, ShellIcon::document, QRectF(c.nameLeft, cy - kDocumentIcon / 2, kDocumentIcon, kDocumentIcon),
                       colors.primary);

        // The name grows from its left edge while hovered.
        const double nameLeft = c.nameLeft + kDocumentIcon + 10;
        const double nameWidth = std::max(0.0, c.nameWidth - kDocumentIcon - 10);
        const double scale = hover().scale(kNameGrowth);
        const QFont nameFont = shellFont(this, 12.5, hover().isHovered() ? QFont::DemiBold : QFont::Normal);
        p.save();
        p.translate(nameLeft, cy);
        p.scale(scale, scale);
        p.setFont(nameFont);
        p.setPen(colors.onSurface);
        p.drawText(QRectF(0, -height() / 2.0, nameWidth / scale, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, nameWidth / scale));
        p.restore();

        const QFont small = shellFont(this, 11.2);
        const QFontMetricsF metrics(small);
        p.setFont(small);
        p.setPen(colors.muted);
        p.drawText(QRectF(c.openedLeft, 0, c.openedWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(opened_, Qt::ElideRight, c.openedWidth));
        p.drawText(QRectF(c.pathLeft, 0, c.pathWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(path_, Qt::ElideRight, c.pathWidth));
    }

private:
    void showMenu()
    {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("recentRowMenu"));
        // The row may be rebuilt by what the action does, so the actions hold only copies.
        AppShellScreen* shell = &shell_;
        const QString path = path_;
        menu->addAction(QStringLiteral("Open"), menu, [shell, path] { shell->openTemplate(path); });
        menu->addAction(QStringLiteral("Remove from recent"), menu, [shell, path] { shell->removeRecent(path); });
        menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    }

    AppShellScreen& shell_;
    QString path_;
    QString name_;
    QString opened_;
    RowMenuButton* menuButton_;
};

// What the panel shows with no entries: a folder, a word of advice and two commands.
QWidget* buildEmptyLibrary(AppShellScreen& shell, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("emptyLibrary"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(18, 8, 18, 18);
    outer->addStretch(1);
    auto* column = new QWidget(page);
    column->setMaximumWidth(430);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconView(ShellIcon::folder, 64, column), 0, Qt::AlignHCenter);
    auto* title = new TextBlock(QStringLiteral("No templates found"), 22, 1.3, TextBlock::Tone::onSurface, column);
    title->setWeight(QFont::Bold);
    title->setAlignment(Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("emptyTitle"));
    layout->addWidget(title);
    layout->addWidget(new WrappedText(
        QStringLiteral("Create a new survey template or open an existing Lumecarta One .kvf file."), 13.5, column));
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* create = new ShellButton(QStringLiteral("New Template"), ShellIcon::plus, ShellButton::Style::filled, column);
    QObject::connect(create, &QAbstractButton::clicked, page, [&shell] { shell.createTemplate(); });
    auto* open = new ShellButton(QStringLiteral("Open"), ShellIcon::openFolder, ShellButton::Style::outlined, column);
    QObject::connect(open, &QAbstractButton::clicked, page, [&shell] { shell.openTemplate(); });
    buttons->addWidget(create);
    buttons->addWidget(open);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

// A heading of the information panel: its icon and title.
class InfoHeading : public QWidget {
public:
    InfoHeading(ShellIcon icon, const QString& title, QWidget* parent) : QWidget(parent), icon_(icon), title_(title)
    {
        setFixedHeight(30);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ShellColors colors = ShellColors::of(this);
        QPainter p(this);
        paintShellIcon(p, icon_, QRectF(0, (height() - 22) / 2.0, 22, 22), colors.primary);
        p.setFont(shellFont(this, 17, QFont::DemiBold));
        p.setPen(colors.onSurface);
        p.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

private:
    ShellIcon icon_;
    QString title_;
};

// A link to a web page: title and subtitle beside an icon for opening in a new window.
class InfoLink : public TapTarget {
public:
    InfoLink(const QString& title, const QString& subtitle, std::function<void()> onTap, QWidget* parent)
        : TapTarget(std::move(onTap), parent), title_(title), subtitle_(subtitle)
    {
        setObjectName(QStringLiteral("link:") + title);
        setFixedHeight(46);
        setAccessibleName(title);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ShellColors colors = ShellColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hover().value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, 0.04 * hover().value()));
            p.drawRoundedRect(QRectF(rect()).adjusted(-6, 0, 6, 0), 10, 10);
        }
        paintShellIcon(p, ShellIcon::openInNew, QRectF(0, (height() - 20) / 2.0, 20, 20), colors.primary);
        const double left = 32;
        const double scale = hover().scale(kNameGrowth);
        const QFont titleFont = shellFont(this, 13.5, hover().isHovered() ? QFont::DemiBold : QFont::Normal);
        p.save();
        p.translate(left, 14);
        p.scale(scale, scale);
        p.setFont(titleFont);
        p.setPen(colors.primary);
        p.drawText(QRectF(0, -10, (width() - left) / scale, 20), Qt::AlignLeft | Qt::AlignVCenter, title_);
        p.restore();
        const QFont small = shellFont(this, 11);
        p.setFont(small);
        p.setPen(colors.muted);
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
    const ShellColors colors = ShellColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors.outlineVariant, 1.0));
    p.setBrush(fill_ == Fill::card ? colors.card : colors.surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

// ---- RecentPanel ----

RecentPanel::RecentPanel(AppShellScreen& shell, QWidget* parent) : PanelFrame(Fill::card, parent), shell_(shell)
{
    setObjectName(QStringLiteral("recentPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    auto* header = new RecentHeader(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, static_cast<int>(kRowPadding), 0);
    headerLayout->addStretch(1);
    count_ = new TextBlock(QStringLiteral("0"), 12, 1.3, TextBlock::Tone::primary, header);
    count_->setWeight(QFont::DemiBold);
    count_->setAlignment(Qt::AlignRight);
    count_->setObjectName(QStringLiteral("recentCount"));
    count_->setMinimumWidth(40);
    headerLayout->addWidget(count_);
    layout->addWidget(header);
    layout->addWidget(new ColumnHeadings(this));
    layout->addWidget(new Divider(kRowPadding, this));

    body_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(body_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinner_ = new ProgressSpinner(ShellColors::of(this).primary, 36, spinnerPage);
    spinner_->setObjectName(QStringLiteral("recentSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage);

    auto* scroll = transparentScrollArea(body_);
    list_ = new QWidget(scroll);
    list_->setObjectName(QStringLiteral("recentList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    rows_->addStretch(1);
    scroll->setWidget(list_);
    list_->setAutoFillBackground(false);
    body_->addWidget(scroll);

    empty_ = buildEmptyLibrary(shell_, body_);
    body_->addWidget(empty_);
    layout->addWidget(body_, 1);
    body_->setCurrentIndex(0);
}

void RecentPanel::showEntries(const std::vector<RecentTemplateEntry>& entries, bool loading)
{
    spinner_->setColor(ShellColors::of(this).primary);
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
        if (i > 0)
            rows_->insertWidget(rows_->count() - 1, new Divider(kRowPadding, list_));
        rows_->insertWidget(rows_->count() - 1, new RecentRow(shell_, entries[i], list_));
    }
    body_->setCurrentIndex(loading ? 0 : entries.empty() ? 2 : 1);
}

// ---- InfoPanel ----

InfoPanel::InfoPanel(AppShellScreen& shell, QWidget* parent) : PanelFrame(Fill::surfaceContainerLow, parent)
{
    setObjectName(QStringLiteral("infoPanel"));
    auto* outer = new QVBoxLayout(this);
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
        layout->addWidget(new Divider(0, content));
        layout->addSpacing(6);
    };
    auto addText = [&](const QString& text, double pixels, double lineHeight, TextBlock::Tone tone) {
        auto* block = new TextBlock(text, pixels, lineHeight, tone, content);
        block->setShrinkToFit(true);
        layout->addWidget(block);
        return block;
    };

    layout->addWidget(new InfoHeading(ShellIcon::rocket, QStringLiteral("Get Started"), content));
    addText(QStringLiteral("Create a new template or open\nan existing .kvf file."), 12.5, 1.42, TextBlock::Tone::muted);
    addText(QStringLiteral("Use the Map Viewer to review\nand validate your map data."), 12.5, 1.42,
            TextBlock::Tone::muted);
    addDivider();
    layout->addWidget(new InfoHeading(ShellIcon::openBook, QStringLiteral("Resources"), content));
    AppShellScreen* target = &shell;
    layout->addWidget(new InfoLink(QStringLiteral("User Guide"), QStringLiteral("Open the Formloom guide"),
                                   [target] { target->openWebPage(web::userGuide()); }, content));
    layout->addWidget(new InfoLink(QStringLiteral("Support"), QStringLiteral("Get help and contact support"),
                                   [target] { target->openWebPage(web::support()); }, content));
    addDivider();
    layout->addWidget(new InfoHeading(ShellIcon::info, QStringLiteral("About"), content));
    addText(QStringLiteral("Lumecarta One \u2013 Formloom\nVersion 1.0.0"), 11.5, 1.45, TextBlock::Tone::onSurface);
    addText(QStringLiteral("\u00A9 2026 Lumecarta One.\nAll rights reserved."), 11, 1.45, TextBlock::Tone::muted);
    layout->addStretch(1);

    auto* brand = new QHBoxLayout();
    brand->setSpacing(10);
    auto* mark = new AnimatedLumecartaMark(content);
    mark->setFixedSize(40, 40);
    mark->setObjectName(QStringLiteral("infoMark"));
    brand->addWidget(mark);
    auto* name = new TextBlock(QStringLiteral("LUMECARTA\nONE"), 11.5, 1.1, TextBlock::Tone::onSurface, content);
    name->setWeight(QFont::DemiBold, 0.3);
    brand->addWidget(name, 1, Qt::AlignVCenter);
    layout->addLayout(brand);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
}

} // namespace formloom
