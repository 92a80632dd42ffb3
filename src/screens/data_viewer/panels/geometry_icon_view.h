#pragma once
// The small geometry icon of a layer row, drawn in the layer's stroke colour.
#include "controllers/geometry_icon_kind.h"

#include <QColor>
#include <QWidget>

namespace formloom {

class GeometryIconView : public QWidget {
public:
    GeometryIconView(int size, QWidget* parent = nullptr);

    void setIcon(GeometryIconKind kind, const QColor& color);
    GeometryIconKind kind() const { return kind_; }
    const QColor& color() const { return color_; }

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    GeometryIconKind kind_ = GeometryIconKind::layers;
    QColor color_;
};

} // namespace formloom
