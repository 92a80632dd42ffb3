#pragma once
// The progress bar of the Data Viewer's footer: a rounded 20-high track whose fill moves to
// each new value over 420 ms, with the value in whole percent on a small dark pill on top.
#include <QWidget>

class QVariantAnimation;

namespace formloom {

class FooterProgressBar : public QWidget {
public:
    static constexpr int kHeight = 20;
    static constexpr int kFillAnimationMs = 420;

    explicit FooterProgressBar(QWidget* parent = nullptr);
    // Moves the fill to `value` (0 to 1), animated from where it is now.
    void setValue(double value);
    double value() const { return value_; }
    // The fraction of the bar the fill covers now.
    double shownFraction() const { return shown_; }
    // The text on the pill: "N%".
    QString percentText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation* fill_;
    double value_ = 0.0;
    double shown_ = 0.0;
};

} // namespace formloom
