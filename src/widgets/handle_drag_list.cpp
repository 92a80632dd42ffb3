/*
 * Shows a vertical list of row widgets that can be reordered by dragging each row's handle.
 * setRows puts the rows in a zero-margin layout and makes this object the event filter of each
 * handle. The filter turns a left press, the moves after it and the release into either a click
 * callback or a drag. Once a drag starts, a picture of the row follows the pointer and a line
 * marks the insertion slot; on release, onReorder_ gets the row's index and the slot, counted with
 * that row still in place. finishDrag, setRows and hiding the list each reset the press and drag
 * state.
 */
#include "widgets/handle_drag_list.h"

#include "app/app_theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

namespace {

// The picture of the dragged row that follows the pointer.
class DragGhost : public QWidget {
public:
    // Ignores the mouse, so it never takes events from the rows beneath; it stays hidden until a
    // drag starts.
    explicit DragGhost(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void setPicture(const QPixmap& picture)
    {
        picture_ = picture;
        // Sized to the picture's logical size, so a grab taken on a high-density screen shows at
        // the row's own size.
        resize(picture.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::of(this);
        QPainter painter(this);
        // An opaque card fill lies under the slightly transparent picture, so rows beneath don't
        // show through; a primary-coloured outline follows.
        painter.fillRect(rect(), theme.cardBackground);
        painter.setOpacity(0.92);
        painter.drawPixmap(0, 0, picture_);
        painter.setOpacity(1);
        painter.setPen(QPen(theme.scheme.primary, 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QPixmap picture_;
};

// The line that marks where the dragged row would go.
class DropLine : public QWidget {
public:
    explicit DropLine(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::of(this).scheme.primary);
    }
};

// Thickness of the drop line, in pixels.
constexpr int kDropLineHeight = 2;

} // namespace

// The ghost and drop line are children outside the layout, so they float over the rows.
HandleDragList::HandleDragList(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), ghost_(new DragGhost(this)), indicator_(new DropLine(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void HandleDragList::setRows(const std::vector<std::pair<QWidget*, QWidget*>>& rowsAndHandles)
{
    // A drag in progress is cancelled without a reorder, because the indices are about to change.
    if (dragging_)
        finishDrag(false);
    pressed_ = -1;
    // Old handles stop being filtered and old rows leave the layout; neither is deleted here.
    for (const Entry& entry : entries_) {
        if (entry.handle)
            entry.handle->removeEventFilter(this);
        if (entry.row)
            layout_->removeWidget(entry.row);
    }
    entries_.clear();
    for (const auto& [row, handle] : rowsAndHandles) {
        if (row->parentWidget() != this)
            row->setParent(this);
        layout_->addWidget(row);
        row->show();
        // This list filters each handle's events; indexOfHandle maps a handle back to its row.
        handle->installEventFilter(this);
        handle->setCursor(Qt::OpenHandCursor);
        entries_.push_back({row, handle});
    }
    // Raised after the rows are added, so both paint above them.
    ghost_->raise();
    indicator_->raise();
    update();
}

std::vector<QWidget*> HandleDragList::rows() const
{
    std::vector<QWidget*> out;
    for (const Entry& entry : entries_)
        if (entry.row)
            out.push_back(entry.row);
    return out;
}

void HandleDragList::setDividers(bool on, int indent)
{
    dividers_ = on;
    dividerIndent_ = indent;
    // A one-pixel gap between rows leaves room for the lines that paintEvent draws.
    layout_->setSpacing(on ? 1 : 0);
    update();
}

// Gives -1 for any object that isn't a current handle, which sends its events to the default
// filter.
int HandleDragList::indexOfHandle(const QObject* handle) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].handle == handle)
            return static_cast<int>(i);
    return -1;
}

bool HandleDragList::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOfHandle(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons reach the handle untouched.
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressed_ = index;
        pressGlobal_ = mouse->globalPosition().toPoint();
        // The drag is measured from this pointer position and this row top.
        pressRowTop_ = entries_[index].row->y();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressed_ < 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint global = mouse->globalPosition().toPoint();
        // A drag starts only after the pointer moves startDragDistance from the press; shorter
        // moves followed by a release count as a click.
        if (!dragging_ && (global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance())
            startDrag();
        if (dragging_)
            updateDrag(global);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || pressed_ < 0)
            return false;
        if (dragging_) {
            updateDrag(mouse->globalPosition().toPoint());
            finishDrag(true);
        } else {
            // pressed_ is cleared before the callback runs.
            const int clicked = pressed_;
            pressed_ = -1;
            if (onHandleClick_)
                onHandleClick_(clicked);
        }
        return true;
    }
    default:
        return false;
    }
}

void HandleDragList::startDrag()
{
    QWidget* row = entries_[pressed_].row;
    if (row == nullptr)
        return;
    dragging_ = true;
    auto* ghost = static_cast<DragGhost*>(ghost_);
    // The ghost shows a rendering of the row and starts at the row's own position, so nothing
    // jumps.
    ghost->setPicture(row->grab());
    ghost->move(row->pos());
    ghost->show();
    ghost->raise();
    if (QWidget* handle = entries_[pressed_].handle)
        handle->setCursor(Qt::ClosedHandCursor);
}

// Counts the rows whose centre lies above y. With rows at 0–39, 40–79 and 80–119, y = 50 gives
// slot 1, just before the second row.
int HandleDragList::insertionAt(int y) const
{
    int insertion = 0;
    for (const Entry& entry : entries_)
        if (entry.row && entry.row->geometry().center().y() < y)
            ++insertion;
    return insertion;
}

void HandleDragList::updateDrag(const QPoint& globalPos)
{
    QWidget* row = entries_[pressed_].row;
    if (row == nullptr)
        return;
    const int dy = globalPos.y() - pressGlobal_.y();
    // The ghost moves vertically by the pointer's travel since the press, kept inside the list,
    // and keeps the row's x.
    const int top = std::clamp(pressRowTop_ + dy, 0, std::max(0, height() - row->height()));
    ghost_->move(row->x(), top);
    const int pointerY = mapFromGlobal(globalPos).y();
    // The pointer is clamped to the list, so dragging above or below it gives slot 0 or the row
    // count.
    insertion_ = insertionAt(std::clamp(pointerY, 0, std::max(0, height() - 1)));
    // Slots pressed_ and pressed_+1 sit just above and below the dragged row, and neither changes
    // the order. For row 2 these are slots 2 and 3.
    const bool staysInPlace = insertion_ == pressed_ || insertion_ == pressed_ + 1;
    if (staysInPlace) {
        indicator_->hide();
        return;
    }
    int lineY = 0;
    // Past the last row, the line goes under that row's bottom; otherwise it goes at the top of
    // the row in that slot.
    if (insertion_ >= static_cast<int>(entries_.size()))
        lineY = entries_.back().row ? entries_.back().row->geometry().bottom() + 1 : height();
    else if (entries_[insertion_].row)
        lineY = entries_[insertion_].row->y();
    // Centred on that y and kept inside the list.
    lineY = std::clamp(lineY - kDropLineHeight / 2, 0, std::max(0, height() - kDropLineHeight));
    indicator_->setGeometry(0, lineY, width(), kDropLineHeight);
    indicator_->show();
    indicator_->raise();
}

void HandleDragList::finishDrag(bool drop)
{
    const int from = pressed_;
    const int to = insertion_;
    // The cursor is reset only if the index still names a row with a handle.
    if (from >= 0 && from < static_cast<int>(entries_.size()) && entries_[from].handle)
        entries_[from].handle->setCursor(Qt::OpenHandCursor);
    dragging_ = false;
    pressed_ = -1;
    insertion_ = -1;
    ghost_->hide();
    indicator_->hide();
    // Called only for a drop that changes the order, by the same test as staysInPlace. Moving row
    // 0 below the last of 3 rows gives (0, 3).
    if (drop && from >= 0 && to >= 0 && to != from && to != from + 1 && onReorder_)
        onReorder_(from, to);
}

void HandleDragList::hideEvent(QHideEvent* event)
{
    // Hiding cancels a drag without a reorder and clears any press, so a later release isn't taken
    // as a click.
    if (dragging_)
        finishDrag(false);
    pressed_ = -1;
    QWidget::hideEvent(event);
}

void HandleDragList::paintEvent(QPaintEvent*)
{
    // There is nothing to draw with dividers off or with fewer than two rows.
    if (!dividers_ || entries_.size() < 2)
        return;
    QPainter painter(this);
    const QColor color = AppTheme::of(this).divider;
    for (size_t i = 0; i + 1 < entries_.size(); ++i) {
        if (!entries_[i].row)
            continue;
        // Each line fills the one-pixel gap under its row, indented equally at both ends; the last
        // row gets none.
        const int y = entries_[i].row->geometry().bottom() + 1;
        painter.fillRect(QRect(dividerIndent_, y, width() - 2 * dividerIndent_, 1), color);
    }
}

} // namespace formloom
