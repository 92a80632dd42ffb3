/*
 * Builds a fixed-height toolbar whose buttons sit in a horizontally scrolling area and routes each
 * button's click to the matching callback from Actions. The constructor fills buttons_ so buttons
 * can be looked up by label, and needTemplate_ with the buttons that are enabled only while the
 * controller holds a template model. It then calls refresh once so the first enabled state matches
 * the controller; refresh has to be called again whenever a template is loaded or closed.
 * eventFilter turns wheel movement over the viewport into sideways scrolling, and paintEvent draws
 * the background and a one-pixel line along the bottom.
 */
#include "screens/designer/main_toolbar.h"

#include "app/app_theme.h"
#include "controllers/formloom_controller.h"
#include "widgets/app_button.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/divider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace formloom {

MainToolbar::MainToolbar(FormloomController& controller, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), row_(new QScrollArea(this))
{
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    // The one-pixel bottom margin keeps the scroll area off the last row, so the divider line that
    // paintEvent draws there stays visible.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(row_);

    row_->setFrameShape(QFrame::NoFrame);
    applyDesktopScrollBehavior(row_);
    row_->setWidgetResizable(true);
    row_->viewport()->setAutoFillBackground(false);
    // The filter goes on the viewport rather than on the scroll area because the viewport is what
    // receives wheel events, so eventFilter sees them before the scroll area's own handling.
    row_->viewport()->installEventFilter(this);

    auto* content = new QWidget();
    auto* buttons = new QHBoxLayout(content);
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->setSpacing(4);

    auto add = [&](const QString& label, Icon icon, std::function<void()> action, bool needsTemplate) {
        auto* button = new AppButton(label, icon, AppButton::Style::text, content);
        // The lambda owns the moved callback and uses the button as its context, so the connection
        // ends when the button is destroyed; an empty std::function is skipped instead of being
        // called.
        connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
            if (action)
                action();
        });
        buttons->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.append(button);
        if (needsTemplate)
            needTemplate_.append(button);
    };
    add(QStringLiteral("New"), Icon::newDocument, std::move(actions.onNew), false);
    add(QStringLiteral("Open"), Icon::openFolder, std::move(actions.onOpen), false);
    add(QStringLiteral("Save"), Icon::save, std::move(actions.onSave), true);
    buttons->addWidget(new Divider(Qt::Vertical, 16, 10, 10, content));
    add(QStringLiteral("Add Feature"), Icon::addLocation, std::move(actions.onAddFeature), true);
    add(QStringLiteral("Add Field"), Icon::addBox, std::move(actions.onAddField), true);
    add(QStringLiteral("Export"), Icon::upload, std::move(actions.onExport), true);
    buttons->addStretch(1);
    row_->setWidget(content);
    content->setAutoFillBackground(false);
    refresh();
}

void MainToolbar::refresh()
{
    const bool loaded = controller_.templateModel() != nullptr;
    for (AppButton* button : std::as_const(needTemplate_))
        button->setEnabled(loaded);
}

AppButton* MainToolbar::button(const QString& label) const
{
    for (AppButton* button : buttons_)
        if (button->text() == label)
            return button;
    return nullptr;
}

bool MainToolbar::eventFilter(QObject* watched, QEvent* event)
{
    // The row scrolls only sideways, so an upright wheel moves it sideways too.
    if (watched == row_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Precise devices report pixelDelta; otherwise angleDelta is halved, so one standard notch
        // of 120 eighths of a degree scrolls 60 pixels.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
        // A horizontal component wins when there is one; otherwise the vertical one is used, so a
        // plain wheel notch with y = -120 and x = 0 gives a step of -60 and moves the bar 60
        // pixels to the right.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = row_->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        // Returning true consumes the event, so the scroll area never applies its own vertical
        // scrolling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainToolbar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.cardBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

} // namespace formloom
