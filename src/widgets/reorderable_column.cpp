/*
 * Tracks a drag through an event filter installed on each row's handle. A left press records the
 * row and the global point. Moves beyond the platform's drag distance turn the press into a drag.
 * The release computes the insertion position and reports it through onReorder_. An Indicator
 * child laid over the whole column paints the tint and the insertion line from the column's state.
 * endDrag resets that state and runs before clear and setRows change the rows, so the indices held
 * during a drag never outlive the list they point into.
 */
#include "widgets/reorderable_column.h"

#include "app/app_theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

namespace {
// Marks the widgets that start a move, for scroll areas to leave their drags alone.
constexpr char kHandleProperty[] = "formloomReorderHandle";
} // namespace

// Drawn over the rows: the tint of the dragged row and the insertion line.
class ReorderableColumn::Indicator : public QWidget {
public:
    explicit Indicator(ReorderableColumn* column) : QWidget(column), column_(column)
    {
        // Transparent for the mouse, so the rows underneath still receive presses and moves.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = AppTheme::of(this).scheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // row() returns null for an index of -1, so nothing is tinted when no row is pressed.
        if (QWidget* dragged = column_->row(column_->draggedIndex())) {
            painter.fillRect(dragged->geometry(), withOpacity(s.primary, 0.10));
        }
        const int y = column_->insertionLineY();
        painter.setPen(Qt::NoPen);
        painter.setBrush(s.primary);
        // A 2-pixel line centred on y, inset 4 on each side, with a dot of radius 3 at its left
        // end.
        painter.drawRoundedRect(QRectF(4, y - 1, width() - 8, 2), 1, 1);
        painter.drawEllipse(QPointF(5, y), 3, 3);
    }

private:
    ReorderableColumn* column_;
};

ReorderableColumn::ReorderableColumn(QWidget* parent) : QWidget(parent), indicator_(new Indicator(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The fixed vertical policy keeps the column exactly as tall as its rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReorderableColumn::addRow(QWidget* row, QWidget* handle)
{
    // A row already here is not re-parented: that would take the focus from it.
    if (row->parentWidget() != this)
        row->setParent(this);
    layout()->addWidget(row);
    row->show();
    // With no handle given, the whole row starts a move.
    QWidget* grip = handle != nullptr ? handle : row;
    grip->installEventFilter(this);
    grip->setCursor(Qt::OpenHandCursor);
    // isDragHandle reads this property.
    grip->setProperty(kHandleProperty, true);
    rows_.append(Row{row, grip});
    // The indicator is raised again so the newly added row is not stacked above it.
    indicator_->raise();
}

bool ReorderableColumn::isDragHandle(const QWidget* widget)
{
    // Walks up through the parents until the window, so a child of a handle counts as part of the
    // handle too.
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget())
        if (w->property(kHandleProperty).toBool())
            return true;
    return false;
}

void ReorderableColumn::clear()
{
    // The drag ends first so that no index into rows_ survives the clearing.
    endDrag();
    for (const Row& entry : std::as_const(rows_)) {
        // Later: a row may be clearing the column from inside its own drop.
        layout()->removeWidget(entry.row);
        entry.row->hide();
        entry.row->deleteLater();
    }
    rows_.clear();
}

void ReorderableColumn::setRows(const QList<QPair<QWidget*, QWidget*>>& rows)
{
    endDrag();
    for (const Row& entry : std::as_const(rows_)) {
        layout()->removeWidget(entry.row);
        // handle is a QPointer, so a handle already deleted reads as null and is skipped; addRow
        // below installs the filter again on the handles of rows that stay.
        if (entry.handle)
            entry.handle->removeEventFilter(this);
    }
    // A copy of the old rows is kept so that those not listed again can be hidden once the new
    // rows are in.
    const QList<Row> before = rows_;
    rows_.clear();
    for (const auto& [row, handle] : rows)
        addRow(row, handle);
    // Rows not listed again are hidden but stay children of this column.
    for (const Row& entry : before) {
        const bool kept = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.first == entry.row; });
        if (!kept)
            entry.row->hide();
    }
}

QWidget* ReorderableColumn::row(int index) const
{
    return index >= 0 && index < count() ? rows_[index].row : nullptr;
}

int ReorderableColumn::insertionIndexAt(int y) const
{
    // For rows centred at 10, 30 and 50, y = 25 gives 1, and y = 60 gives 3.
    for (int i = 0; i < count(); ++i)
        if (y < rows_[i].row->geometry().center().y())
            return i;
    return count();
}

int ReorderableColumn::insertionLineY() const
{
    if (count() == 0)
        return 0;
    if (insertionIndex_ >= 0 && insertionIndex_ < count())
        return rows_[insertionIndex_].row->geometry().top();
    // Past the last row, the line sits just below its bottom edge, since bottom() is the last
    // pixel row inside it.
    return rows_.last().row->geometry().bottom() + 1;
}

int ReorderableColumn::indexOfHandle(const QObject* handle) const
{
    for (int i = 0; i < count(); ++i)
        if (rows_[i].handle == handle)
            return i;
    return -1;
}

void ReorderableColumn::endDrag()
{
    // The open-hand cursor is put back only if a drag had started (that is when it became a closed
    // hand) and the handle still exists.
    if (dragging_ && pressedIndex_ >= 0 && pressedIndex_ < count() && rows_[pressedIndex_].handle)
        rows_[pressedIndex_].handle->setCursor(Qt::OpenHandCursor);
    dragging_ = false;
    pressedIndex_ = -1;
    insertionIndex_ = -1;
    indicator_->hide();
}

bool ReorderableColumn::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int index = indexOfHandle(watched);
        // A press only records the row; no drag starts until the pointer moves far enough, so a
        // plain click on a handle stays a click.
        if (mouse->button() == Qt::LeftButton && index >= 0) {
            endDrag();
            pressedIndex_ = index;
            pressPosition_ = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves over another handle, or made without the left button held, are ignored.
        if (pressedIndex_ < 0 || !(mouse->buttons() & Qt::LeftButton) || indexOfHandle(watched) != pressedIndex_)
            break;
        const QPoint global = mouse->globalPosition().toPoint();
        if (!dragging_) {
            // Moving less than the platform's drag distance (measured as the Manhattan length)
            // leaves the press a potential click.
            if ((global - pressPosition_).manhattanLength() < QApplication::startDragDistance())
                break;
            dragging_ = true;
            rows_[pressedIndex_].handle->setCursor(Qt::ClosedHandCursor);
            // The indicator is sized to the column each time a drag starts, since the column may
            // have changed size since it was last shown.
            indicator_->setGeometry(rect());
            indicator_->show();
            indicator_->raise();
        }
        // The pointer is mapped into the column's coordinates, the same ones as the row geometries
        // that insertionIndexAt compares against.
        insertionIndex_ = insertionIndexAt(mapFromGlobal(global).y());
        indicator_->update();
        // The moves are consumed so the handle does not act on them while the drag is in progress.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || pressedIndex_ < 0)
            break;
        const bool wasDragging = dragging_;
        const int oldIndex = pressedIndex_;
        // The new index is worked out before endDrag, which resets the drag state.
        const int newIndex = insertionIndexAt(mapFromGlobal(mouse->globalPosition().toPoint()).y());
        endDrag();
        // A press released without moving passes on to the handle as a normal click.
        if (!wasDragging)
            break;
        // Dropping a row just above or just below itself keeps the order.
        if (newIndex != oldIndex && newIndex != oldIndex + 1 && onReorder_)
            onReorder_(oldIndex, newIndex);
        // For example, row 1 dropped at position 1 or 2 reports nothing, while a drop at 3 reports
        // (1, 3); in either case the release is consumed.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace formloom
