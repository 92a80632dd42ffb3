#pragma once
// The map's basemap button: a small card over the map with the current basemap's label
// and a drop-down arrow; it opens the basemap menu.
#include <QAbstractButton>

namespace formloom {

class BasemapButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit BasemapButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace formloom
