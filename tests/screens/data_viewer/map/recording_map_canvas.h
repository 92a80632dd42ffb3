/*
 * A MapCanvas that paints nothing and appends one CanvasCall per call, copying the arguments into
 * the fields that kind uses and leaving the others at their defaults. Paths keep their flat point
 * list split into contours at the given ends, both circle calls share one helper, and labels keep
 * the text, size and halo width read from the MapLabelText. Tests read `calls` in order, filter
 * them by kind with of(), or ask drewGeometry() whether any path or circle was drawn.
 */
#pragma once
// A map canvas that draws nothing and records every call with its arguments, for the
// tests of what the map's painters draw.
#include "screens/data_viewer/map/map_canvas.h"
#include "screens/data_viewer/map/map_label_text.h"

#include <QSize>

#include <vector>

namespace formloom::test {

// One recorded call. Only the fields its kind uses are filled; the rest keep their defaults
// (empty, false or zero).
struct CanvasCall {
    enum Kind { Save, Restore, Clip, StrokePath, FillPath, FillCircle, StrokeCircle, DrawImage, DrawLabel };
    // A call made with no kind given records as Save.
    Kind kind = Save;
    // Paths: their contours, each a list of points; whether they are closed.
    std::vector<std::vector<QPointF>> contours;
    // fillPath always records true here.
    bool closed = false;
    MapStroke stroke;
    // Fills and filled circles.
    QColor color;
    QPointF centre;
    double radius = 0.0;
    // Clips and image targets.
    QRectF rect;
    QSize imageSize;
    bool smooth = false;
    // Labels: the text, its box, its halo stroke, centre (in `centre`), angle and colours
    // (`color` the text's).
    QString text;
    QSizeF textSize;
    double haloWidth = 0.0;
    double angle = 0.0;
    QColor haloColor;
};

class RecordingMapCanvas final : public MapCanvas {
public:
    // Grows with every call and nothing here clears it, so one canvas holds a whole paint.
    std::vector<CanvasCall> calls;

    // The brace initialiser sets only kind; every other field keeps its default.
    void save() override { calls.push_back({CanvasCall::Save}); }
    void restore() override { calls.push_back({CanvasCall::Restore}); }
    void clipRect(const QRectF& rect) override
    {
        CanvasCall call{CanvasCall::Clip};
        call.rect = rect;
        calls.push_back(call);
    }
    void strokePath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds, bool closed,
                    const MapStroke& stroke) override
    {
        CanvasCall call{CanvasCall::StrokePath};
        call.contours = split(points, contourEnds);
        call.closed = closed;
        call.stroke = stroke;
        calls.push_back(call);
    }
    void fillPath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                  const QColor& color) override
    {
        CanvasCall call{CanvasCall::FillPath};
        call.contours = split(points, contourEnds);
        call.closed = true;
        call.color = color;
        calls.push_back(call);
    }
    void fillCircle(QPointF centre, double radius, const QColor& color) override
    {
        // The colour is set through a reference to the element just appended, which stays valid
        // because nothing is pushed in between.
        circle(CanvasCall::FillCircle, centre, radius).color = color;
    }
    void strokeCircle(QPointF centre, double radius, const MapStroke& stroke) override
    {
        circle(CanvasCall::StrokeCircle, centre, radius).stroke = stroke;
    }
    void drawImage(const QImage& image, const QRectF& target, bool smooth) override
    {
        CanvasCall call{CanvasCall::DrawImage};
        call.rect = target;
        call.imageSize = image.size();
        call.smooth = smooth;
        calls.push_back(call);
    }

    void drawLabel(const MapLabelText& label, QPointF centre, double angleRadians, const QColor& textColor,
                   const QColor& haloColor) override
    {
        CanvasCall call{CanvasCall::DrawLabel};
        // The label's text, size and halo width are stored as values, so the record does not
        // depend on the label after the call.
        call.text = label.text();
        call.textSize = label.size();
        call.haloWidth = label.haloWidth();
        call.centre = centre;
        call.angle = angleRadians;
        call.color = textColor;
        call.haloColor = haloColor;
        calls.push_back(call);
    }

    // The calls of one kind, in order.
    std::vector<CanvasCall> of(CanvasCall::Kind kind) const
    {
        std::vector<CanvasCall> out;
        for (const CanvasCall& call : calls) {
            if (call.kind == kind)
                out.push_back(call);
        }
        return out;
    }
    // Whether anything of a feature was drawn: a path, a fill or a circle.
    bool drewGeometry() const
    {
        for (const CanvasCall& call : calls) {
            if (call.kind == CanvasCall::StrokePath || call.kind == CanvasCall::FillPath ||
                call.kind == CanvasCall::FillCircle || call.kind == CanvasCall::StrokeCircle)
                return true;
        }
        return false;
    }

private:
    CanvasCall& circle(CanvasCall::Kind kind, QPointF centre, double radius)
    {
        // emplace_back returns a reference to the new element, which the caller then fills in.
        CanvasCall& call = calls.emplace_back(CanvasCall{kind});
        call.centre = centre;
        call.radius = radius;
        return call;
    }

    // Each end is an exclusive index into points, and each contour starts where the previous one
    // ended. Points p0..p6 with ends {4, 7} give [p0..p3] and [p4..p6]. The ends must ascend and
    // not exceed points.size(), and points past the last end are left out.
    static std::vector<std::vector<QPointF>> split(std::span<const QPointF> points, std::span<const std::uint32_t> ends)
    {
        std::vector<std::vector<QPointF>> out;
        std::size_t begin = 0;
        for (const std::uint32_t end : ends) {
            out.emplace_back(points.begin() + static_cast<std::ptrdiff_t>(begin),
                             points.begin() + static_cast<std::ptrdiff_t>(end));
            begin = end;
        }
        return out;
    }
};

} // namespace formloom::test
