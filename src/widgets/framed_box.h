#pragma once
// A box with a thin rounded outline in the theme's divider colour, filled with one colour
// role of the palette; the frame of cards and boxes inside forms.
#include <QPalette>
#include <QWidget>

namespace formloom {

class FramedBox : public QWidget {
public:
    explicit FramedBox(QPalette::ColorRole fill, int cornerRadius = 4, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPalette::ColorRole fill_;
    int cornerRadius_;
};

} // namespace formloom
