#pragma once
// The small floating box that shows a widget's tooltip: the theme's tooltip colour with
// rounded corners, its inner margins and its text colour and size. It never takes the focus
// or the mouse. It floats over the window it belongs to as part of that window's own drawing,
// never as a window of its own, so it shows only as a whole frame of the window: no empty
// window appears before its first paint, and nothing of it outlives the window's state.
#include "app/app_theme.h"

#include <QString>
#include <QWidget>

namespace formloom {

class ToolTipBubble : public QWidget {
    Q_OBJECT
public:
    // A hidden bubble floating over `area` (the window root whose widgets it explains).
    explicit ToolTipBubble(QWidget* area);

    // Shows `text` in the look of `style`, centred under `target` (above it when there is no
    // room below in the area), on top of the area's other widgets.
    void showFor(const QWidget* target, const QString& text, const AppTheme::Tooltip& style);
    // The text shown (or shown last).
    QString text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the bubble goes for `target`, in the area's coordinates, at the size it has.
    QPoint placeFor(const QWidget* target) const;

    QString text_;
    AppTheme::Tooltip style_;
};

} // namespace formloom
