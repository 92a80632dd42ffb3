#pragma once
// A column of rows that the user reorders by dragging a row's handle: only a press on a
// handle starts a move, and a row never leaves its own list. While a row is dragged, a
// picture of it follows the pointer and a line marks where it will go; on drop the list
// reports the row's old position and the new one, counted as an insertion position in the
// list before the row is taken out (so moving the second of three rows below the third
// reports 1 and 3). A click on a handle that drags nothing counts as a click on its row.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QVBoxLayout;

namespace formloom {

class HandleDragList : public QWidget {
    Q_OBJECT
public:
    // Called on a drop that changes the order.
    using ReorderHandler = std::function<void(int oldIndex, int newIndex)>;
    // Called for a handle that was clicked without dragging.
    using HandleClickHandler = std::function<void(int index)>;

    explicit HandleDragList(QWidget* parent = nullptr);

    // Shows these rows in order, each dragged by its handle (the row itself or one of its
    // descendants). The list becomes the rows' parent; rows it showed before and that are
    // not among them are taken out of the column but not deleted.
    void setRows(const std::vector<std::pair<QWidget*, QWidget*>>& rowsAndHandles);
    // The rows shown, in order.
    std::vector<QWidget*> rows() const;

    void setOnReorder(ReorderHandler handler) { onReorder_ = std::move(handler); }
    void setOnHandleClick(HandleClickHandler handler) { onHandleClick_ = std::move(handler); }
    // Draws a thin divider between consecutive rows, `indent` short of both ends.
    void setDividers(bool on, int indent);

    // Whether a row is being dragged now.
    bool isDragging() const { return dragging_; }
    // While dragging: the insertion position where the row would go (0 to the row count).
    int insertionIndex() const { return insertion_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> row;
        QPointer<QWidget> handle;
    };

    int indexOfHandle(const QObject* handle) const;
    void startDrag();
    void updateDrag(const QPoint& globalPos);
    void finishDrag(bool drop);
    int insertionAt(int y) const;

    std::vector<Entry> entries_;
    QVBoxLayout* layout_;
    ReorderHandler onReorder_;
    HandleClickHandler onHandleClick_;
    bool dividers_ = false;
    int dividerIndent_ = 0;

    int pressed_ = -1;
    QPoint pressGlobal_;
    int pressRowTop_ = 0;
    bool dragging_ = false;
    int insertion_ = -1;
    QWidget* ghost_ = nullptr;
    QWidget* indicator_ = nullptr;
};

} // namespace formloom
