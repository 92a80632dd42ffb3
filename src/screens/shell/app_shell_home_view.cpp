/*
 * Builds the home screen. HomeView holds a sidebar and a content area; on each resize it computes
 * one geometry and one set of metrics from its size and pushes them down. The content area shifts
 * every rectangle by the content origin into its own coordinates. Sidebar items and action cards
 * call HomeCommands through a captured pointer, so the commands object must outlive the view. The
 * content area paints a cached gradient-and-world background and each card's hover glow beneath
 * the card widgets. A card asks its parent to repaint the glow area whenever its hover changes.
 */
#include "screens/shell/app_shell_home_view.h"

#include "app/app_theme.h"
#include "screens/shell/app_shell_kit.h"
#include "screens/shell/app_shell_layout.h"
#include "screens/shell/app_shell_panels.h"
#include "screens/shell/home_commands.h"
#include "widgets/branding/animated_lumecarta_header.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/glow_image.h"
#include "widgets/hover_growth.h"
#include "widgets/icons.h"
#include "widgets/tap_area.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace formloom {

namespace {

// Hover growth factors: items grow to 103.5% of their size at full hover.
constexpr double kNavGrowth = 1.035;
constexpr double kCardGrowth = 1.035;
constexpr double kCardRadius = 18.0;
// Blur, spread and opacity of a card's hover glow. The blur also sets how far the glow reaches
// beyond the card.
constexpr double kGlowBlur = 14.0;
constexpr double kGlowSpread = 1.0;
constexpr double kGlowOpacity = 0.16;
// Horizontal gap between a nav item's edge and its highlight box; the sidebar's BUILD heading is
// indented from it too.
constexpr int kNavInset = 10;

// One command of the sidebar.
class NavItem : public TapArea {
public:
    // A 46 px sidebar command showing `label`. `onTap` may be empty, as it is for the selected
    // Home item.
    NavItem(Icon icon, const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
        : TapArea(parent), icon_(icon), label_(label), selected_(selected)
    {
        setUpHomeTarget(*this, QStringLiteral("nav:") + label, label, 46, std::move(onTap));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Grown from the left edge, so the label never moves away from the icon.
        const QRectF box(kNavInset, 3, width() - 2 * kNavInset, height() - 6);
        const double scale = hover().scale(kNavGrowth);
        // Scales about the box's left-edge midpoint. On a 200 px wide item the box is 180 px wide,
        // and at 1.035 it grows 6.3 px to the right only.
        p.translate(box.left(), box.center().y());
        p.scale(scale, scale);
        p.translate(-box.left(), -box.center().y());
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.primaryContainer);
            p.drawRoundedRect(box, 12, 12);
        } else if (hover().value() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(colors.onSurface, 0.04 * hover().value()));
            p.drawRoundedRect(box, 12, 12);
        }
        const QColor content = selected_ ? colors.onPrimaryContainer : colors.onSurface;
        paintIcon(p, icon_, QRectF(box.left() + 12, box.center().y() - 10.5, 21, 21), content, IconStyle::light);
        const QFont font = logicalFont(this, 14.5, selected_ || hover().isHovered() ? QFont::DemiBold : QFont::Normal);
        p.setFont(font);
        p.setPen(content);
        // Text begins 44 px into the box: 12 px margin, the 21 px icon and an 11 px gap. It ends 6
        // px before the box's right edge, eliding anything longer.
        const double textLeft = box.left() + 12 + 21 + 11;
        const QRectF text(textLeft, box.top(), box.right() - 6 - textLeft, box.height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(label_, Qt::ElideRight, text.width()));
    }

private:
    Icon icon_;
    QString label_;
    bool selected_;
};

} // namespace

// The column of commands on the left.
class HomeSidebar : public QWidget {
public:
    // Lays the commands out top to bottom. Only Home is drawn selected, and it has no action. A
    // stretch pushes Settings to the bottom.
    HomeSidebar(HomeCommands& commands, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("sidebar"));
        auto* layout = new QVBoxLayout(this);
        // The 1 px right margin keeps items off the border line painted at the sidebar's right
        // edge.
        layout->setContentsMargins(0, 18, 1, 16);
        layout->setSpacing(2);
        HomeCommands* s = &commands;
        layout->addWidget(new NavItem(Icon::home, QStringLiteral("Home"), true, {}, this));
        layout->addWidget(new NavItem(
            Icon::newDocument, QStringLiteral("New Template"), false, [s] { s->createTemplate(); }, this));
        layout->addWidget(new NavItem(
            Icon::openFolder, QStringLiteral("Open Template"), false, [s] { s->openTemplate(std::nullopt); }, this));
        layout->addWidget(new NavItem(
            Icon::map, QStringLiteral("Map Viewer"), false, [s] { s->openDataViewerWindow(); }, this));
        layout->addSpacing(14);
        auto* section = homeText(QStringLiteral("BUILD"), 11, 1.4, text_role::muted, this, QFont::Bold, 1.4);
        section->setContentsMargins(0, 0, 0, 0);
        auto* sectionRow = new QVBoxLayout();
        // Indents the BUILD heading by the nav inset plus the icon margin (22 px), so it lines up
        // with the item icons.
        sectionRow->setContentsMargins(kNavInset + 12, 0, 0, 4);
        sectionRow->addWidget(section);
        layout->addLayout(sectionRow);
        layout->addWidget(new NavItem(
            Icon::convert, QStringLiteral("SHP \u2192 KVX"), false, [s] { s->convertShapefileToKvx(); }, this));
        layout->addStretch(1);
        layout->addWidget(new NavItem(
            Icon::settings, QStringLiteral("Settings"), false, [s] { s->openSettings(); }, this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        QPainter p(this);
        p.fillRect(rect(), colors.surface);
        p.fillRect(QRect(width() - 1, 0, 1, height()), colors.outlineVariant);
    }
};

namespace {

// "Lumecarta One", "Formloom" and the edition line, centred in the header's height.
class HeaderTitle : public QWidget {
public:
    explicit HeaderTitle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("headerTitle"));
        // Passes mouse events through to whatever lies beneath the title.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Stores the font sizes used by the next paint and schedules that paint.
    void setSizes(const HomeMetrics& metrics)
    {
        metrics_ = metrics;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& colors = AppTheme::shown(this).scheme;
        struct Line {
            QString text;
            QFont font;
            QColor color;
        };
        const std::array<Line, 3> lines = {{
            {QStringLiteral("Lumecarta One"), logicalFont(this, metrics_.productNameSize, QFont::Bold, -0.9),
             colors.onSurface},
            {QStringLiteral("Formloom"), logicalFont(this, metrics_.programNameSize, QFont::DemiBold, -0.4),
             colors.primary},
            {QStringLiteral("Windows desktop edition"), logicalFont(this, metrics_.editionLineSize),
             colors.onSurfaceVariant},
        }};
        std::array<double, 3> heights{};
        double total = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Each line's slot is its font height times 1.05, or times 1.25 for the edition line,
            // which leaves extra room below the names.
            heights[i] = QFontMetricsF(lines[i].font).height() * (i == 2 ? 1.25 : 1.05);
            total += heights[i];
        }
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Centres the block vertically. If the lines are taller than the widget, y is negative and
        // the block overflows evenly at top and bottom.
        double y = (height() - total) / 2.0;
        for (size_t i = 0; i < lines.size(); ++i) {
            p.setFont(lines[i].font);
            p.setPen(lines[i].color);
            const QFontMetricsF metrics(lines[i].font);
            p.drawText(QRectF(0, y, width(), heights[i]), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(lines[i].text, Qt::ElideRight, width()));
            y += heights[i];
        }
    }

private:
    HomeMetrics metrics_;
};

// One of the three large commands under the header.
class ActionCard : public QWidget {
public:
    // A clickable card whose hover animation grows the body and fades in a glow that the parent
    // paints. `place` must be called before it paints or hit-tests, since everything is measured
    // from `body_`.
    ActionCard(Icon icon, const QString& title, const QString& description, bool emphasised,
               std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), icon_(icon), title_(title), description_(description), emphasised_(emphasised),
          onTap_(std::move(onTap)), hover_(this, [this] { glowChanged(); })
    {
        setObjectName(QStringLiteral("card:") + title);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        setAccessibleName(title);
    }

    // Places the card's body at `body` (in the parent's coordinates), leaving room round it
    // to grow into.
    void place(const QRectF& body)
    {
        body_ = body;
        // Adds just enough room for the grown body: a 300×160 body gives ceil(0.5 × 0.035 × 300) +
        // 1 = 7 px on each side, while growth needs 5.25 px.
        growthMargin_ = std::ceil(0.5 * (kCardGrowth - 1.0) * std::max(body.width(), body.height())) + 1;
        setGeometry(body.adjusted(-growthMargin_, -growthMargin_, growthMargin_, growthMargin_).toAlignedRect());
    }

    // The card's body as shown now, in the parent's coordinates.
    QRectF shownBody() const
    {
        // Scales about the body's centre by the current hover growth.
        const double scale = hover_.scale(kCardGrowth);
        const QPointF c = body_.center();
        return {c.x() - body_.width() * scale / 2, c.y() - body_.height() * scale / 2, body_.width() * scale,
                body_.height() * scale};
    }

    // The area the glow can cover, in the parent's coordinates.
    QRectF glowArea() const
    {
        // Uses full growth whatever the hover state, so a repaint of this area covers every stage
        // of the animation.
        const double reach = glowMargin(kGlowBlur) + kGlowSpread;
        const QRectF grown = QRectF(body_.center(), QSizeF())
                                 .adjusted(-body_.width() * kCardGrowth / 2, -body_.height() * kCardGrowth / 2,
                                           body_.width() * kCardGrowth / 2, body_.height() * kCardGrowth / 2);
        return grown.adjusted(-reach, -reach, reach, reach);
    }

    // Paints the hover glow under the card; `painter` draws in the parent's coordinates.
    void paintGlow(QPainter& painter)
    {
        const double strength = hover_.value();
        if (strength <= 0)
            return;
        const QColor color = withOpacity(AppTheme::shown(this).scheme.primary, kGlowOpacity);
        const qreal ratio = devicePixelRatioF();
        // Rebuilds the blurred image only when its colour, body size or device pixel ratio has
        // changed, since the blur is costly.
        if (glow_.isNull() || glowColor_ != color || glowSize_ != body_.size() || glow_.devicePixelRatio() != ratio) {
            glow_ = glowImage(body_.size(), kCardRadius, kGlowBlur, kGlowSpread, color, ratio);
            glowColor_ = color;
            glowSize_ = body_.size();
        }
        // The glow follows the body as it grows.
        const QRectF shown = shownBody();
        const double reach = glowMargin(kGlowBlur) + kGlowSpread;
        // Scales the glow's margin with the body, so the image keeps the same place around the
        // grown card.
        const double scale = shown.width() / body_.width();
        const QRectF target(shown.left() - reach * scale, shown.top() - reach * scale,
                            (body_.width() + 2 * reach) * scale, (body_.height() + 2 * reach) * scale);
        painter.save();
        // The hover strength fades the glow in and out.
        painter.setOpacity(strength);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, glow_);
        painter.restore();
    }

    bool isHovered() const { return hover_.isHovered(); }

    // The texts of all cards: on a narrow card every card's text shrinks alike, so that
    // the widest of them fits and the three cards still match.
    void setFitTexts(const QStringList& titles, const QStringList& descriptionLines)
    {
        fitTitles_ = titles;
        fitDescriptions_ = descriptionLines;
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Hover counts only over the shown body, not over the growth margin around it.
        setHovered(bodyInWidget().contains(event->position()));
        QWidget::mouseMoveEvent(event);
    }
    void enterEvent(QEnterEvent* event) override
    {
        setHovered(bodyInWidget().contains(event->position()));
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        setHovered(false);
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Fires on a left-button release inside the shown body, whatever the press position was.
        if (event->button() == Qt::LeftButton && bodyInWidget().contains(event->position()) && onTap_)
            onTap_();
    }
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::shown(this);
        const ColorScheme& colors = theme.scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body = bodyInWidget();
        const bool strong = emphasised_ || hover_.isHovered();
        const double border = strong ? 1.15 : 1.0;
        p.setPen(QPen(strong ? colors.primary : colors.outlineVariant, border));
        p.setBrush(emphasised_ ? colors.primaryContainer : theme.cardBackground);
        // Insets the outline by half its pen width so the stroke stays inside the body.
        p.drawRoundedRect(body.adjusted(border / 2, border / 2, -border / 2, -border / 2), kCardRadius, kCardRadius);

        // The content is laid out at the card's own size and grows with it.
        const double scale = body.width() / body_.width();
        p.translate(body.topLeft());
        p.scale(scale, scale);
        const double w = body_.width();
        const double h = body_.height();
        const QFont fullDescriptionFont = logicalFont(this, 12);
        // The padding is judged with the unshrunk fonts, so it shrinks (from 18 px down to 4 px)
        // before the text does.
        const double pad = textPadding(logicalFont(this, 17.5, QFont::DemiBold), fullDescriptionFont, w);
        paintIcon(p, icon_, QRectF(pad, pad, 40, 40), colors.primary, IconStyle::light);

        const QStringList lines = description_.split(QLatin1Char('\n'));
        const QFont descriptionFont = fittedFont(fullDescriptionFont, fitDescriptions_, w - 2 * pad);
        const double lineStep = 12 * 1.38;
        // Description lines sit at the bottom, 16 px from the edge; the title sits 4 px above
        // them. With h = 160 and two lines of 16.56 px, the first line's top is at 110.88.
        const double descriptionTop = h - 16 - lines.size() * lineStep;
        const QFont titleFont = fittedFont(logicalFont(this, 17.5, hover_.isHovered() ? QFont::Bold : QFont::DemiBold),
                                           fitTitles_, w - 2 * pad);
        const double titleHeight = QFontMetricsF(titleFont).height();
        p.setFont(titleFont);
        p.setPen(emphasised_ ? colors.onPrimaryContainer : colors.onSurface);
        p.drawText(QRectF(pad, descriptionTop - 4 - titleHeight, w - 2 * pad, titleHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, w - 2 * pad));
        p.setFont(descriptionFont);
        p.setPen(emphasised_ ? withOpacity(colors.onPrimaryContainer, 0.78) : colors.onSurfaceVariant);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            p.drawText(QRectF(pad, descriptionTop + i * lineStep, w - 2 * pad, lineStep),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(descriptionFont).elidedText(lines[i], Qt::ElideRight, w - 2 * pad));
        }
    }

private:
    // The shown body in this widget's coordinates, found by subtracting the widget's position in
    // the parent.
    QRectF bodyInWidget() const { return shownBody().translated(-QPointF(pos())); }

    // The card's inner margin at its `width`: 18, narrowed down to 4 on a narrow card so that
    // the widest title and description line of all cards keep their sizes and show whole.
    double textPadding(const QFont& titleFont, const QFont& descriptionFont, double width) const
    {
        constexpr double kFullPadding = 18;
        constexpr double kLeastPadding = 4;
        double widest = 0;
        for (const auto& [lines, font] : {std::pair{&fitTitles_, titleFont}, std::pair{&fitDescriptions_, descriptionFont}})
            for (const QString& line : *lines)
                widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
        // Halves the width left after the widest text and a 2 px allowance, then clamps it. Width
        // 300 with widest text 250 gives 24, clamped to 18; width 270 gives 9.
        return std::clamp(std::floor((width - widest - 2) / 2), kLeastPadding, kFullPadding);
    }

    void setHovered(bool hovered)
    {
        // Repaints only on a real change, so mouse moves inside the body do not flood the parent
        // with updates.
        if (hovered != hover_.isHovered()) {
            hover_.setHovered(hovered);
            glowChanged();
        }
    }

    void glowChanged()
    {
        // The glow is drawn by the parent beneath this widget, so it is the parent's area that
        // must repaint.
        if (parentWidget() != nullptr)
            parentWidget()->update(glowArea().toAlignedRect());
    }

    Icon icon_;
    QString title_;
    QString description_;
    bool emphasised_;
    std::function<void()> onTap_;
    HoverGrowth hover_;
    QRectF body_;
    double growthMargin_ = 0;
    QStringList fitTitles_;
    QStringList fitDescriptions_;
    QImage glow_;
    QColor glowColor_;
    QSizeF glowSize_;
};

} // namespace

// The area right of the sidebar: gradient, dotted world, header, cards and panels.
class HomeContentArea : public QWidget {
public:
    // The card order here must match the order of `g.cards` used in layoutParts.
    HomeContentArea(HomeCommands& commands, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("content"));
        mark_ = new AnimatedLumecartaMark(this);
        mark_->setObjectName(QStringLiteral("headerMark"));
        title_ = new HeaderTitle(this);
        HomeCommands* s = &commands;
        cards_[0] = new ActionCard(
            Icon::newDocument, QStringLiteral("New Template"), QStringLiteral("Create a new template\nfrom scratch"),
            true, [s] { s->createTemplate(); }, this);
        cards_[1] = new ActionCard(
            Icon::openFolder, QStringLiteral("Open Template"), QStringLiteral("Open an existing\n.kvf template file"),
            false, [s] { s->openTemplate(std::nullopt); }, this);
        cards_[2] = new ActionCard(
            Icon::map, QStringLiteral("Map Viewer"), QStringLiteral("Open the Map Viewer\nto explore your data"), false,
            [s] { s->openDataViewerWindow(); }, this);
        // Every card gets all titles and every description line, split where the descriptions
        // break. This lets all three cards size their text alike.
        const QStringList titles = {QStringLiteral("New Template"), QStringLiteral("Open Template"),
                                    QStringLiteral("Map Viewer")};
        const QStringList descriptions = {
            QStringLiteral("Create a new template"), QStringLiteral("from scratch"),
            QStringLiteral("Open an existing"),      QStringLiteral(".kvf template file"),
            QStringLiteral("Open the Map Viewer"),   QStringLiteral("to explore your data"),
        };
        for (ActionCard* card : cards_)
            card->setFitTexts(titles, descriptions);
        recent_ = new RecentPanel(commands, this);
        info_ = new InfoPanel(commands, this);
    }

    // Every rectangle in `g` is in HomeView coordinates. Subtracting the content origin turns them
    // into this widget's coordinates.
    void layoutParts(const HomeGeometry& g, const HomeMetrics& m)
    {
        const QPointF origin = g.content.topLeft();
        world_ = g.dottedWorld.translated(-origin);
        mark_->setGeometry(g.mark.translated(-origin).toRect());
        title_->setGeometry(g.headerText.translated(-origin).toAlignedRect());
        title_->setSizes(m);
        for (size_t i = 0; i < cards_.size(); ++i)
            cards_[i]->place(g.cards[i].translated(-origin));
        recent_->setGeometry(g.recentPanel.translated(-origin).toRect());
        info_->setGeometry(g.infoPanel.translated(-origin).toRect());
        update();
    }

    RecentPanel* recentPanel() const { return recent_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const QPixmap& background = backgroundPixmap();
        const QRect area = event->rect();
        const qreal ratio = background.devicePixelRatio();
        // Copies only the exposed part of the cached pixmap, in its device pixels. At ratio 1.5
        // the area (10, 20, 100×50) reads source (15, 30, 150×75).
        p.drawPixmap(area, background,
                     QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio).toRect());
        p.setRenderHint(QPainter::Antialiasing);
        // Glows are painted after the background and before the child cards, so they show under
        // the cards. Only glows that meet the repaint area are drawn.
        for (ActionCard* card : cards_) {
            if (card->glowArea().intersects(QRectF(area)))
                card->paintGlow(p);
        }
    }

private:
    // The gradient and the dotted world, drawn once per size and colours: only the parts
    // that change are painted again as the mark turns or a card glows.
    const QPixmap& backgroundPixmap()
    {
        const AppTheme& theme = AppTheme::shown(this);
        const ColorScheme& colors = theme.scheme;
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // The cache is kept while the size, device pixel ratio and these four colours are
        // unchanged.
        const std::array<QRgb, 4> key = {colors.surfaceContainerHigh.rgba(), colors.surfaceContainerLow.rgba(),
                                         theme.pageBackground.rgba(), colors.primary.rgba()};
        if (background_.size() == pixels && backgroundKey_ == key && background_.devicePixelRatio() == ratio)
            return background_;
        background_ = QPixmap(pixels);
        background_.setDevicePixelRatio(ratio);
        backgroundKey_ = key;
        QPainter p(&background_);
        const QRectF area(QPointF(0, 0), QSizeF(size()));
        // The gradient's centre sits right of and above the middle: 14% of the width to the right
        // and 17.5% of the height up.
        const QPointF centre(area.center().x() + 0.28 * area.width() / 2, area.center().y() - 0.35 * area.height() / 2);
        // The radius is 1.2 times the shorter side, so the outer colour only reaches the far
        // corners.
        QRadialGradient gradient(centre, 1.2 * std::min(area.width(), area.height()));
        gradient.setColorAt(0.0, colors.surfaceContainerHigh);
        gradient.setColorAt(0.5, colors.surfaceContainerLow);
        gradient.setColorAt(1.0, theme.pageBackground);
        p.fillRect(area, gradient);
        p.translate(world_.topLeft());
        ReferenceDottedWorldPainter(withOpacity(colors.primary, 0.28)).paint(p, world_.size());
        return background_;
    }

    AnimatedLumecartaMark* mark_;
    HeaderTitle* title_;
    // Filled in the constructor in the order New Template, Open Template, Map Viewer.
    std::array<ActionCard*, 3> cards_{};
    RecentPanel* recent_;
    InfoPanel* info_;
    QRectF world_;
    QPixmap background_;
    std::array<QRgb, 4> backgroundKey_{};
};

// Both parts are children of the view; their geometry is first set in resizeEvent.
HomeView::HomeView(HomeCommands& commands, QWidget* parent)
    : QWidget(parent), sidebar_(new HomeSidebar(commands, this)), content_(new HomeContentArea(commands, this))
{
    setObjectName(QStringLiteral("homeView"));
}

// Passes the entries and loading state straight to the recent panel.
void HomeView::showRecent(const std::vector<RecentTemplateEntry>& entries, bool loading)
{
    content_->recentPanel()->showEntries(entries, loading);
}

void HomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSizeF size(this->size());
    // Computes the geometry once, so the sidebar and every part of the content area are placed
    // from the same figures.
    const HomeGeometry g = homeGeometry(size);
    sidebar_->setGeometry(g.sidebar.toRect());
    content_->setGeometry(g.content.toAlignedRect());
    content_->layoutParts(g, homeMetrics(size));
}

} // namespace formloom
