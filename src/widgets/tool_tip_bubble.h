#pragma once
// The small floating box that shows a widget's tooltip: the theme's tooltip colour with
// rounded corners, its inner margins and its text colour and size. It never takes the focus
// or the mouse.
#include "app/app_theme.h"

#include <QString>
#include <QWidget>

namespace formloom {

class ToolTipBubble : public QWidget {
    Q_OBJECT
public:
    ToolTipBubble();

    // Shows `text` in the look of `style`, centred under `target` (above it when there is no
    // room below on its screen).
    void showFor(const QWidget* target, const QString& text, const AppTheme::Tooltip& style);
    // The text shown (or shown last).
    QString text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the bubble goes for `target`, in global coordinates, at the size it has.
    QPoint placeFor(const QWidget* target) const;

    QString text_;
    AppTheme::Tooltip style_;
};

} // namespace formloom
