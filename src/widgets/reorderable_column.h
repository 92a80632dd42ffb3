#pragma once
// A column of rows that the user reorders by dragging a row's handle: while a row is
// dragged it is tinted and a line shows where it would go; on release the column reports
// the row's old position and the new position, counted as an insertion position in the
// column before the row is taken out (so moving row 1 below row 2 of three reports 1 and 3).
// Drops that leave the order as it was report nothing. Rows move only within their column,
// which is exactly as tall as its rows and does not scroll by itself.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace formloom {

class ReorderableColumn : public QWidget {
public:
    // Called with the old position and the insertion position counted before removal.
    using ReorderCallback = std::function<void(int oldIndex, int newIndex)>;

    explicit ReorderableColumn(QWidget* parent = nullptr);

    // Appends `row`, taking it over. Pressing and dragging `handle` (a widget inside the
    // row, or the row itself) moves the row; nothing else starts a move.
    void addRow(QWidget* row, QWidget* handle);
    // Removes every row (deleted once control returns to the event loop), ending a drag in
    // progress without a report.
    void clear();
    // Shows `rows` (each with its handle, as for addRow) in this order in place of the rows
    // shown now, ending a drag in progress without a report. A row shown now and listed
    // again stays as it is, so it keeps the focus and a press in progress; rows shown now
    // and not listed are only taken out and hidden, for the caller to keep or delete. This lets a view
    // that rebuilds from a model keep the rows of the objects it still shows.
    void setRows(const QList<QPair<QWidget*, QWidget*>>& rows);
    int count() const { return static_cast<int>(rows_.size()); }
    QWidget* row(int index) const;

    void setOnReorder(ReorderCallback onReorder) { onReorder_ = std::move(onReorder); }

    // Whether `widget` is, or lies inside, the handle of a row of some column: a press there
    // starts a move, so a scroll area under it must not take the drag for scrolling.
    static bool isDragHandle(const QWidget* widget);

    // The insertion position (0 to count) for the pointer at height `y` of this column: in
    // front of the first row whose middle lies below `y`, else after the last row.
    int insertionIndexAt(int y) const;
    // Whether a row is being dragged; its position and where it would be inserted now.
    bool isDragging() const { return dragging_; }
    int draggedIndex() const { return pressedIndex_; }
    int insertionIndex() const { return insertionIndex_; }
    // The height of the line that shows the insertion position, in this column's coordinates.
    int insertionLineY() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Indicator;
    struct Row {
        QWidget* row;
        QPointer<QWidget> handle;
    };

    int indexOfHandle(const QObject* handle) const;
    void endDrag();

    QList<Row> rows_;
    Indicator* indicator_;
    ReorderCallback onReorder_;
    int pressedIndex_ = -1;
    int insertionIndex_ = -1;
    QPoint pressPosition_;
    bool dragging_ = false;
};

} // namespace formloom
