#pragma once
// A row of tabs that share its width, drawn flat on the surface below: the selected tab's
// title in the theme's primary colour and a heavier weight over a primary underline, the
// others' titles in the muted text colour with no line, so the selected tab is told apart
// at a glance in either theme. It draws in its palette's roles and follows theme changes.
#include <QTabBar>

namespace formloom {

class UnderlineTabBar : public QTabBar {
public:
    // Height of the underline under the selected tab.
    static constexpr int kIndicatorHeight = 3;

    explicit UnderlineTabBar(QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The font of a tab's title: heavier for the selected tab.
    QFont titleFont(bool selected) const;
};

} // namespace formloom
