#pragma once
// The Data Viewer's top bar: the animated product mark and the two-line title, with
// narrower paddings when the bar is narrower than 850.
#include <QWidget>

class QHBoxLayout;

namespace formloom {

class AnimatedLumecartaMark;
class ElidedLabel;

class DataViewerTopBar : public QWidget {
public:
    static constexpr int kHeight = 72;
    static constexpr int kTitleMaxWidth = 205;

    explicit DataViewerTopBar(QWidget* parent = nullptr);
    // Whether the compact paddings are in use now.
    bool isCompact() const;
    AnimatedLumecartaMark* mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* row_;
    AnimatedLumecartaMark* mark_;
};

} // namespace formloom
