#pragma once
// A device context of the host's 2D drawing layer over a premultiplied BGRA image. It
// draws into a band of a frame: a target image whose first row is row `top` of the frame,
// so that several contexts paint the bands of one frame side by side. Points are mapped to
// frame pixels in double precision and shifted to the band by whole rows, so every band
// rasterises exactly what one context over the whole frame would. Path geometries and
// circles are filled and stroked by the layer's own coverage rasteriser straight into the
// target's rows; bitmaps and clears go through QPainter.
#include "platform/draw2d/draw2d_bitmap.h"
#include "platform/draw2d/draw2d_device.h"
#include "platform/draw2d/draw2d_path_geometry.h"
#include "platform/draw2d/draw2d_rasterizer.h"
#include "platform/draw2d/draw2d_solid_brush.h"

#include <QPainter>
#include <QTransform>

#include <optional>
#include <vector>

namespace formloom::platform {

enum class Draw2DEndResult { Ok, RecreateTarget };

class Draw2DDeviceContext {
public:
    // Bands of a frame start at frame rows that are multiples of this.
    static constexpr int kBandRowMultiple = 64;

    explicit Draw2DDeviceContext(Draw2DDevice& device) : device_(device) {}

    // Draws into `target` (which must outlive the drawing), whose row 0 is frame row `top`.
    void setTarget(QImage* target, int top = 0);
    // Starts drawing on the target: antialiased, identity transform.
    void beginDraw();
    // The transform from user units to frame pixels; the identity draws in frame pixels.
    void setTransform(const QTransform& userToFrame)
    {
        transform_ = userToFrame;
        mappedGeometry_ = nullptr;
    }
    // Fills the whole target with `color`.
    void clear(const QColor& color);
    // Fills a geometry with its own fill mode.
    void fillGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush);
    // Strokes every figure of a geometry at `width` user units (flat caps, mitred joins up
    // to five widths from the vertex, bevelled beyond); a stroke of a pixel or less is
    // drawn as a hairline.
    void drawGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush, double width);
    // A filled circle and a circle outline of `radius` user units around `center`.
    void fillCircle(QPointF center, double radius, const Draw2DSolidBrush& brush);
    void drawCircle(QPointF center, double radius, const Draw2DSolidBrush& brush, double width);
    // Draws a bitmap at its own size under the transform, with linear interpolation.
    void drawBitmap(const Draw2DBitmap& bitmap, double opacity);
    // The painter, in band pixels (translate by -top() for frame pixels), valid while drawing.
    QPainter& painter() { return *painter_; }
    // The frame row of the target's first row.
    int top() const { return top_; }
    // Ends drawing; reports a lost target when the device says so.
    Draw2DEndResult endDraw();

private:
    struct MappedFigure {
        std::size_t firstPoint;
        std::size_t pointCount;
        bool closed;
    };

    double scaleOf(double userLength) const;
    // A circle of `radius` frame pixels around `center` (user units) as a polygon in frame
    // pixels, in the reused buffer.
    const std::vector<QPointF>& circleOf(QPointF center, double radius);
    // The figures of `geometry` in frame pixels, in the reused buffers (a polygon is filled
    // and then stroked, maybe twice: map it once).
    void mapGeometry(const Draw2DPathGeometry& geometry);

    Draw2DDevice& device_;
    QImage* target_ = nullptr;
    int top_ = 0;
    std::optional<QPainter> painter_;
    QTransform transform_;
    Draw2DRasterizer rasterizer_;
    const Draw2DPathGeometry* mappedGeometry_ = nullptr; // what mapped_ holds, under transform_
    std::vector<QPointF> mapped_;
    std::vector<MappedFigure> mappedFigures_;
    std::vector<QPointF> unitCircle_; // the last circle polygon's corners around (0, 0)
    std::vector<QPointF> circle_;
};

} // namespace formloom::platform
