#pragma once
// An indeterminate circular progress indicator: an arc turning while it is shown.
#include <QColor>
#include <QWidget>

class QTimer;

namespace formloom {

class ProgressSpinner : public QWidget {
    // Its own meta-object, so that qobject_cast and findChild tell it from other widgets.
    Q_OBJECT

public:
    // A spinner of `diameter` logical pixels drawn in `color`.
    explicit ProgressSpinner(QColor color, int diameter = 36, QWidget* parent = nullptr);

    void setColor(QColor color);
    QColor color() const { return color_; }
    // Sets the arc's width in logical pixels; 0 (the default) gives a tenth of the diameter,
    // at least 2.
    void setStrokeWidth(double width);
    // Whether the arc is turning (the spinner is shown).
    bool isSpinning() const;

    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    int diameter_;
    double strokeWidth_ = 0.0;
    int step_ = 0;
    QTimer* timer_;
};

} // namespace formloom
