/*
 * Replaces the toolkit's tooltips inside one root widget with a single ToolTipBubble, driven by an
 * application-wide event filter and two one-shot timers. wait_ delays showing once the pointer
 * settles on a tooltip owner, and keep_ hides the tip after the show time. target_ holds the owner
 * under the pointer: hoverOnto switches it, showTip and hideTip drive the bubble, and dropTip also
 * forgets the target and cancels the wait.
 */
#include "widgets/tool_tip_presenter.h"

#include "app/app_theme.h"
#include "widgets/tool_tip_bubble.h"

#include "widgets/modal_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace formloom {

ToolTipPresenter::ToolTipPresenter(QWidget* root, OneShotTimer::Factory timers) : QObject(root), root_(root)
{
    setTimerFactory(std::move(timers));
    // Events go to the widget under the pointer, not to its ancestors: only the application
    // sees them all.
    qApp->installEventFilter(this);
    // The keyboard focus going to another window, or leaving the program, ends a tooltip.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        const QWidget* top = root_->window();
        // A null focus window means the program lost the focus; any other window means the root's
        // window is no longer the one in use.
        if (focused == nullptr || focused != top->windowHandle())
            dropTip();
    });
}

ToolTipPresenter::~ToolTipPresenter()
{
    qApp->removeEventFilter(this);
    // bubble_ is a QPointer, so this delete does nothing once the bubble has already been
    // destroyed.
    delete bubble_;
}

void ToolTipPresenter::setTimerFactory(OneShotTimer::Factory timers)
{
    // Cancels keep_ and hides the bubble before both timers are replaced.
    hideTip();
    const OneShotTimer::Factory factory = OneShotTimer::orDefault(std::move(timers));
    wait_ = factory();
    keep_ = factory();
}

const ToolTipBubble* ToolTipPresenter::shownBubble() const
{
    return bubble_ && bubble_->isVisible() ? bubble_.data() : nullptr;
}

QWidget* ToolTipPresenter::tipOwner(QWidget* widget) const
{
    // Walks up from the widget while inside the root and stops at the root, so a tooltip on an
    // ancestor outside the root never applies. For example, a label with no tooltip inside a
    // button that has one yields the button.
    for (QWidget* w = widget; w != nullptr && (w == root_ || root_->isAncestorOf(w)); w = w->parentWidget()) {
        if (!w->toolTip().isEmpty())
            return w;
        if (w == root_)
            break;
    }
    return nullptr;
}

bool ToolTipPresenter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationStateChange) {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            dropTip();
        return false;
    }
    if (type == QEvent::Show) {
        if (opensDialog(qobject_cast<QWidget*>(watched)))
            dropTip();
        return false;
    }
    if (type != QEvent::Enter && type != QEvent::Leave && type != QEvent::ToolTip && type != QEvent::ToolTipChange &&
        type != QEvent::MouseButtonPress && type != QEvent::Wheel && type != QEvent::KeyPress && type != QEvent::Hide &&
        type != QEvent::WindowDeactivate)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != root_ && !root_->isAncestorOf(widget)))
        return false;
    switch (type) {
    case QEvent::ToolTip:
        return true; // this presenter shows them instead
    case QEvent::Enter:
        hoverOnto(tipOwner(widget));
        break;
    case QEvent::Leave:
        // Leaving a widget lands on its parent, whose own Leave follows when the pointer left it too.
        if (target_ && (widget == target_ || widget->isAncestorOf(target_)))
            hoverOnto(widget == root_ ? nullptr : tipOwner(widget->parentWidget()));
        break;
    case QEvent::ToolTipChange:
        if (widget == target_ && shownBubble() != nullptr)
            showTip();
        break;
    case QEvent::Hide:
        if (target_ && (widget == target_ || widget->isAncestorOf(target_)))
            dropTip();
        break;
    default: // a press, a wheel turn, a key or the window going to the back
        dropTip();
        break;
    }
    return false;
}

bool ToolTipPresenter::opensDialog(const QWidget* widget) const
{
    if (widget == nullptr || widget == bubble_)
        return false;
    if (widget->isWindow())
        return widget != root_->window() && (qobject_cast<const QDialog*>(widget) != nullptr || widget->isModal());
    return qobject_cast<const ModalDialog*>(widget) != nullptr && root_->isAncestorOf(widget);
}

bool ToolTipPresenter::coveredByDialog(const QWidget* target) const
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != target->window())
        return true;
    const auto dialogs = root_->findChildren<ModalDialog*>();
    for (const ModalDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog != target && !dialog->isAncestorOf(target))
            return true;
    }
    return false;
}

void ToolTipPresenter::dropTip()
{
    target_ = nullptr;
    if (wait_)
        wait_->cancel();
    hideTip();
}

void ToolTipPresenter::hoverOnto(QWidget* owner)
{
    if (owner == target_)
        return;
    target_ = owner;
    const AppTheme::Tooltip& style = AppTheme::of(root_).tooltip;
    if (owner == nullptr) {
        wait_->cancel();
        hideTip();
    } else if (shownBubble() != nullptr) {
        showTip();
    } else {
        wait_->start(style.waitMs, [this] { showTip(); });
    }
}

void ToolTipPresenter::showTip()
{
    // Checked again when the tip is due: during the wait the tooltip may have been cleared or a
    // dialog opened.
    if (!target_ || target_->toolTip().isEmpty() || coveredByDialog(target_)) {
        hideTip();
        return;
    }
    if (!bubble_)
        bubble_ = new ToolTipBubble(root_);
    const AppTheme::Tooltip& style = AppTheme::shown(target_).tooltip;
    bubble_->showFor(target_, target_->toolTip(), style);
    keep_->start(style.showMs, [this] { hideTip(); });
}

void ToolTipPresenter::hideTip()
{
    if (keep_)
        keep_->cancel();
    if (bubble_)
        bubble_->hide();
}

} // namespace formloom
