#pragma once
// The map's drawing calls on a QPainter (a widget, or a frame image of the map view).
#include "screens/data_viewer/map/map_canvas.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <utility>
#include <vector>

namespace formloom {

class PainterMapCanvas final : public MapCanvas {
public:
    // Draws with `painter`, which must stay active while the canvas is used.
    explicit PainterMapCanvas(QPainter& painter);

    void save() override;
    void restore() override;
    void clipRect(const QRectF& rect) override;
    void strokePath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds, bool closed,
                    const MapStroke& stroke) override;
    void fillPath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                  const QColor& color) override;
    void fillCircle(QPointF centre, double radius, const QColor& color) override;
    void strokeCircle(QPointF centre, double radius, const MapStroke& stroke) override;
    void drawImage(const QImage& image, const QRectF& target, bool smooth) override;
    void drawLabel(const MapLabelText& label, QPointF centre, double angleRadians, const QColor& textColor,
                   const QColor& haloColor) override;

private:
    void usePen(const MapStroke& stroke);
    void useBrush(const QColor& color);
    // The opaque halo of a label, glyph by glyph from their halo images, under the label's `placement`.
    void drawGlyphHalos(const MapLabelText& label, const QTransform& placement, const QColor& color);
    // A label with glyph images and an opaque text colour turned by a non-zero angle, set
    // upright on an image drawn turned; false, drawing nothing, for a text too large for that
    // or a device of finer pixels than logical ones.
    bool drawTurnedLabel(const MapLabelText& label, QPointF centre, double angleRadians, const QColor& textColor,
                         const QColor& haloColor);
    // The contours as one path.
    QPainterPath pathOf(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds, bool closed) const;

    // `label` and its halo set upright in these colours on a clear image, `margin` pixels
    // from its edges, `pixels` large and a row and column more: the one the label keeps
    // from an earlier draw, or made now and kept by it.
    static const QImage& uprightImage(const MapLabelText& label, const QColor& textColor, const QColor& haloColor,
                                      int margin, QSize pixels);
    // The image the painter draws on, when turned labels may be sampled straight onto it: an
    // image of logical pixels drawn on source over, under a shift by whole pixels, clipped by
    // whole-pixel rectangles alone (`clip_`, in its pixels). Nothing otherwise.
    QImage* directFrame() const;

    QPainter& painter_;
    // The clip as this canvas set it, in device pixels, while it is one rectangle known to be
    // the painter's whole clip; `clipKnown_` false once it is not.
    QRectF clip_;
    bool clipKnown_ = false;
    std::vector<std::pair<QRectF, bool>> savedClips_;
    // Where turned labels are turned, reused from label to label.
    QImage turned_;
};

} // namespace formloom
