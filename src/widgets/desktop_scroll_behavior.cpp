#include "widgets/desktop_scroll_behavior.h"

#include "widgets/reorderable_column.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QScrollerProperties>

namespace formloom {

namespace {

// Refuses to start scrolling from a press on a row's drag handle, which moves the row.
class HandleGuard : public QObject {
public:
    explicit HandleGuard(QWidget* viewport) : QObject(viewport), viewport_(viewport) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::ScrollPrepare) {
            auto* prepare = static_cast<QScrollPrepareEvent*>(event);
            if (ReorderableColumn::isDragHandle(viewport_->childAt(prepare->startPos().toPoint()))) {
                prepare->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* viewport_;
};

} // namespace

void applyDesktopScrollBehavior(QAbstractScrollArea* area)
{
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    area->viewport()->installEventFilter(new HandleGuard(area->viewport()));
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
