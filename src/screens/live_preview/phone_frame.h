#pragma once
// The phone of the live preview: a white body with rounded corners and a soft shadow,
// drawn inside a margin that the shadow falls into. It keeps this light look in both
// themes, as the field app's form does.
#include <QWidget>

class QLabel;

namespace formloom::live_preview {

class PhoneFrame : public QWidget {
public:
    static constexpr int kWidth = 450;
    static constexpr int kMargin = 24;
    static constexpr int kCornerRadius = 22;

    // An empty phone; its layout's margins are the phone's margin.
    explicit PhoneFrame(QWidget* parent = nullptr);

    // The phone's body within the widget.
    QRect bodyRect() const { return rect().adjusted(kMargin, kMargin, -kMargin, -kMargin); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dark green bar at the top of the phone: a back arrow (decoration), the template's
// title and the line naming the active feature's geometry.
class PhoneHeader : public QWidget {
public:
    static constexpr QRgb kColor = 0xFF173B2B;

    explicit PhoneHeader(QWidget* parent = nullptr);

    // Shows `title` and under it `geometryLine` ("Point feature").
    void showTemplate(const QString& title, const QString& geometryLine);
    QString title() const;
    QString geometryLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QLabel* geometry_;
};

} // namespace formloom::live_preview
