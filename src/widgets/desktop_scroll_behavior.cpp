#include "widgets/desktop_scroll_behavior.h"

#include "widgets/reorderable_column.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace formloom {

namespace {

// Whether a press on `widget` belongs to it: text to edit or select, or a control.
bool keepsItsOwnPress(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QAbstractSlider*>(widget))
        return true;
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label != nullptr && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Refuses to start scrolling from a press on a row's drag handle, which moves the row, and
// where asked, from a press that an input or a control takes.
class DragStartGuard : public QObject {
public:
    DragStartGuard(QWidget* viewport, ScrollDragStart start) : QObject(viewport), viewport_(viewport), start_(start) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::ScrollPrepare) {
            auto* prepare = static_cast<QScrollPrepareEvent*>(event);
            if (refuses(viewport_->childAt(prepare->startPos().toPoint()))) {
                prepare->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool refuses(QWidget* pressed) const
    {
        if (ReorderableColumn::isDragHandle(pressed))
            return true;
        if (start_ != ScrollDragStart::besideInputs)
            return false;
        for (QWidget* w = pressed; w != nullptr && w != viewport_; w = w->parentWidget())
            if (keepsItsOwnPress(w))
                return true;
        return false;
    }

    QWidget* viewport_;
    ScrollDragStart start_;
};

} // namespace

void applyDesktopScrollBehavior(QAbstractScrollArea* area, ScrollDragStart start)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    area->viewport()->installEventFilter(new DragStartGuard(area->viewport(), start));
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    // Presses reach the rows at once, so a click is never held back to wait for a drag.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    // No rubber band past the ends: a short list stays where it is.
    properties.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::OvershootDragDistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
}

} // namespace formloom
