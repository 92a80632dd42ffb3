#pragma once
// Antialiased filling of straight-edged shapes with one solid colour, written straight into
// the rows of a premultiplied BGRA band. A pixel's coverage is the exact area of it that the
// shape covers, accumulated row by row from the edges in frame coordinates: a band draws
// exactly the pixels that one pass over the whole frame would, wherever the band edges fall,
// and a shape costs its edges and the pixels it covers, with no path objects built per call.
#include <QPointF>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom::platform {

enum class Draw2DFillRule { EvenOdd, NonZero };

class Draw2DRasterizer {
public:
    // Draws into `rows` rows of `width` premultiplied BGRA pixels at `bits`, `stride` bytes
    // apart, which are the frame rows from `top` on. Drops any shape being built; a target
    // of the same size as the last one reuses its buffers.
    void setTarget(std::uint8_t* bits, int width, int rows, std::ptrdiff_t stride, int top);
    // Adds a closed polygon through `points` (frame pixels) to the shape being built.
    void addPolygon(std::span<const QPointF> points);
    // Adds the area of a stroke `width` pixels wide along `points` (frame pixels): flat caps,
    // mitred joins up to `miterLimit` widths from the vertex and bevelled beyond; the figure is
    // closed back to its first point when `closed`.
    void addStroke(std::span<const QPointF> points, bool closed, double width, double miterLimit);
    // Paints a hairline along `points` (frame pixels), closed when `closed`, in `color`
    // (premultiplied ARGB) at once: a line one pixel across along its shorter axis whose
    // coverage is scaled by `width` (at most 1), each segment blended on its own as a
    // one-pixel pen steps it, for a fraction of a stroke's cost.
    void drawHairline(std::span<const QPointF> points, bool closed, double width, QRgb color);
    // Paints the shape built so far in `color` (premultiplied ARGB) over what is there, with
    // the fill rule `rule`, and starts an empty shape.
    void fill(Draw2DFillRule rule, QRgb color);

private:
    void addEdge(QPointF from, QPointF to);
    void drawHairlineSegment(QPointF from, QPointF to, double width, QRgb color);
    // Blends `color` at `amount` (0 to 1) of coverage onto the pixel (column, row) of the band.
    void blendPixel(int row, int column, double amount, QRgb color);
    // Adds a piece of an edge inside one row: from xa to xb, covering `height` of the row
    // (negative for an edge running up).
    void addRowPiece(int row, double xa, double xb, double height);
    // Adds a convex polygon with the orientation the stroke pieces share.
    void addStrokePiece(std::span<const QPointF> points);
    void markRow(int row, int firstColumn, int lastColumn);
    // Sizes the coverage rows on first use, so a target that is never filled costs nothing.
    void ensureCells();

    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int rows_ = 0;
    std::ptrdiff_t stride_ = 0;
    int top_ = 0;
    // Per band row, width + 2 coverage differences; a row's running sum is the signed
    // coverage of each pixel. All zero between shapes.
    std::vector<float> cells_;
    // Per band row, the columns the shape being built touched (first > last: none).
    std::vector<int> firstColumn_;
    std::vector<int> lastColumn_;
    int firstRow_ = 0; // the rows touched, empty when firstRow_ > lastRow_
    int lastRow_ = -1;
    std::vector<QPointF> distinct_; // a stroke's points without repeats
    std::vector<QPointF> normals_;  // per segment of the stroke, half a width long
};

} // namespace formloom::platform
