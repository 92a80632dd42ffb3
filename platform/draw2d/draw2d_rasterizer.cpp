#include "platform/draw2d/draw2d_rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace formloom::platform {

namespace {

// The area, within a unit-wide column, lying right of a vertical line at distance v from
// the column's right edge, integrated over v: 0 before the column, v²/2 across it, then
// growing by one per unit.
double rampIntegral(double v)
{
    if (v <= 0.0)
        return 0.0;
    if (v < 1.0)
        return 0.5 * v * v;
    return v - 0.5;
}

// Each 8-bit channel of `pixel` times `factor` / 255, rounded.
std::uint32_t scaleChannels(std::uint32_t pixel, std::uint32_t factor)
{
    std::uint32_t redBlue = (pixel & 0x00FF00FFU) * factor;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00FF00FFU) + 0x00800080U) >> 8) & 0x00FF00FFU;
    std::uint32_t alphaGreen = ((pixel >> 8) & 0x00FF00FFU) * factor;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00FF00FFU) + 0x00800080U) & 0xFF00FF00U;
    return alphaGreen | redBlue;
}

// Source over of `color` at `coverage` (0-255) onto `pixel`.
void blend(std::uint32_t& pixel, std::uint32_t color, std::uint32_t coverage)
{
    if (coverage == 255 && (color >> 24) == 255) {
        pixel = color;
        return;
    }
    const std::uint32_t source = scaleChannels(color, coverage);
    pixel = source + scaleChannels(pixel, 255 - (source >> 24));
}

std::uint32_t coverageOf(float signedCoverage, Draw2DFillRule rule)
{
    double covered = std::abs(static_cast<double>(signedCoverage));
    if (rule == Draw2DFillRule::EvenOdd) {
        covered -= 2.0 * std::floor(covered * 0.5);
        if (covered > 1.0)
            covered = 2.0 - covered;
    } else if (covered > 1.0) {
        covered = 1.0;
    }
    return static_cast<std::uint32_t>(covered * 255.0 + 0.5);
}

double crossOf(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Twice the signed area of a polygon.
double signedArea(std::span<const QPointF> points)
{
    double area = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i)
        area += crossOf(points[i], points[(i + 1) % points.size()]);
    return area;
}

} // namespace

void Draw2DRasterizer::setTarget(std::uint8_t* bits, int width, int rows, std::ptrdiff_t stride, int top)
{
    if (firstRow_ <= lastRow_)
        cells_.clear(); // a shape was left unpainted
    bits_ = bits;
    width_ = std::max(width, 0);
    rows_ = std::max(rows, 0);
    stride_ = stride;
    top_ = top;
    // The coverage rows are all zero between shapes, so a target of the same size keeps them.
    if (cells_.size() != static_cast<std::size_t>(rows_) * static_cast<std::size_t>(width_ + 2)) {
        cells_.clear();
        firstColumn_.clear();
        lastColumn_.clear();
    }
    firstRow_ = rows_;
    lastRow_ = -1;
}

void Draw2DRasterizer::ensureCells()
{
    if (!cells_.empty() || rows_ == 0)
        return;
    cells_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(width_ + 2), 0.0F);
    firstColumn_.assign(static_cast<std::size_t>(rows_), width_ + 2);
    lastColumn_.assign(static_cast<std::size_t>(rows_), -1);
}

void Draw2DRasterizer::markRow(int row, int firstColumn, int lastColumn)
{
    const auto at = static_cast<std::size_t>(row);
    firstColumn_[at] = std::min(firstColumn_[at], firstColumn);
    lastColumn_[at] = std::max(lastColumn_[at], lastColumn);
    firstRow_ = std::min(firstRow_, row);
    lastRow_ = std::max(lastRow_, row);
}

void Draw2DRasterizer::addRowPiece(int row, double xa, double xb, double height)
{
    if (xa > xb)
        std::swap(xa, xb);
    float* cells = cells_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_ + 2);
    if (xb < 0.0) {
        // Wholly left of the band: every pixel of the row lies right of it.
        cells[0] += static_cast<float>(height);
        markRow(row, 0, 0);
        return;
    }
    if (xa >= width_)
        return; // right of every pixel
    const int firstColumn = xa < 0.0 ? -1 : static_cast<int>(xa);
    const int lastColumn = xb >= width_ ? width_ : static_cast<int>(xb);
    if (firstColumn == lastColumn) {
        // Inside one column: it covers the part of that column right of its middle.
        const double middle = 0.5 * (xa + xb) - firstColumn;
        cells[firstColumn] += static_cast<float>(height * (1.0 - middle));
        cells[firstColumn + 1] += static_cast<float>(height * middle);
        markRow(row, firstColumn, firstColumn + 1);
        return;
    }
    // Across columns: column c gets the area right of the piece, whose running total is
    // coveredUpTo(c); the cells hold the differences.
    const double perWidth = height / (xb - xa);
    const auto coveredUpTo = [&](int column) {
        return perWidth * (rampIntegral(column + 1 - xa) - rampIntegral(column + 1 - xb));
    };
    int column = firstColumn;
    double before = 0.0;
    if (column < 0) {
        // Columns left of the band only pass on their total.
        before = coveredUpTo(-1);
        cells[0] += static_cast<float>(before);
        column = 0;
    }
    const int last = std::min(lastColumn + 1, width_);
    for (; column <= last; ++column) {
        const double upTo = column == lastColumn + 1 ? height : coveredUpTo(column);
        cells[column] += static_cast<float>(upTo - before);
        before = upTo;
    }
    markRow(row, std::max(firstColumn, 0), last);
}

void Draw2DRasterizer::addEdge(QPointF from, QPointF to)
{
    double x0 = from.x();
    double y0 = from.y();
    double x1 = to.x();
    double y1 = to.y();
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || y0 == y1)
        return;
    double direction = 1.0;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = -1.0;
    }
    const double bandTop = top_;
    const double bandBottom = static_cast<double>(top_) + rows_;
    if (y1 <= bandTop || y0 >= bandBottom)
        return;
    // Every row's piece is worked out from the edge's own ends, never from where the band
    // cut it, so each band gets exactly the numbers a single pass would.
    const double slope = (x1 - x0) / (y1 - y0);
    const int firstRow = static_cast<int>(std::floor(std::max(y0, bandTop)));
    const int lastRow = static_cast<int>(std::ceil(std::min(y1, bandBottom))) - 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double ya = std::max(y0, static_cast<double>(row));
        const double yb = std::min(y1, static_cast<double>(row) + 1.0);
        if (yb <= ya)
            continue;
        addRowPiece(row - top_, x0 + (ya - y0) * slope, x0 + (yb - y0) * slope, direction * (yb - ya));
    }
}

void Draw2DRasterizer::addPolygon(std::span<const QPointF> points)
{
    ensureCells();
    for (std::size_t i = 0; i < points.size(); ++i)
        addEdge(points[i], points[(i + 1) % points.size()]);
}

void Draw2DRasterizer::blendPixel(int row, int column, double amount, QRgb color)
{
    if (row < 0 || row >= rows_ || column < 0 || column >= width_)
        return;
    const auto coverage = static_cast<std::uint32_t>(std::min(amount, 1.0) * 255.0 + 0.5);
    if (coverage != 0)
        blend(reinterpret_cast<std::uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(row) * stride_)[column], color,
              coverage);
}

void Draw2DRasterizer::drawHairlineSegment(QPointF from, QPointF to, double width, QRgb color)
{
    // Step along the longer axis: each unit of it gets `width` of coverage, split between the
    // two pixels across that a one-pixel slab centred on the line overlaps. Every pixel's
    // share is worked out from the segment's own ends, so bands agree with a single pass.
    const bool steep = std::abs(to.y() - from.y()) > std::abs(to.x() - from.x());
    double a0 = steep ? from.y() : from.x(); // along the main axis
    double b0 = steep ? from.x() : from.y(); // across it
    double a1 = steep ? to.y() : to.x();
    double b1 = steep ? to.x() : to.y();
    if (!(std::isfinite(a0) && std::isfinite(b0) && std::isfinite(a1) && std::isfinite(b1)) || a0 == a1)
        return;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const double slope = (b1 - b0) / (a1 - a0);
    // The band's pixels along the main axis, and the rows or columns across it.
    const double alongLimit = steep ? static_cast<double>(top_) + rows_ : width_;
    const double alongStart = steep ? top_ : 0;
    const double first = std::max(a0, alongStart - 1.0);
    const double last = std::min(a1, alongLimit + 1.0);
    if (first >= last)
        return;
    for (int step = static_cast<int>(std::floor(first)); step < last; ++step) {
        const double from = std::max(a0, static_cast<double>(step));
        const double to = std::min(a1, static_cast<double>(step) + 1.0);
        if (to <= from)
            continue;
        const double across = b0 + (0.5 * (from + to) - a0) * slope - 0.5; // the slab's near edge
        const double lower = std::floor(across);
        const double share = across - lower; // of the slab in the far pixel
        const double amount = (to - from) * width;
        if (!(std::abs(lower) < 1e9))
            continue;
        const int near = static_cast<int>(lower);
        if (steep) {
            blendPixel(step - top_, near, amount * (1.0 - share), color);
            blendPixel(step - top_, near + 1, amount * share, color);
        } else {
            blendPixel(near - top_, step, amount * (1.0 - share), color);
            blendPixel(near + 1 - top_, step, amount * share, color);
        }
    }
}

void Draw2DRasterizer::drawHairline(std::span<const QPointF> points, bool closed, double width, QRgb color)
{
    if (!(width > 0.0) || points.size() < 2)
        return;
    width = std::min(width, 1.0);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        drawHairlineSegment(points[i], points[i + 1], width, color);
    if (closed && points.front() != points.back())
        drawHairlineSegment(points.back(), points.front(), width, color);
}

void Draw2DRasterizer::addStrokePiece(std::span<const QPointF> points)
{
    // Pieces of one stroke overlap; sharing one orientation, their coverage adds up instead
    // of cancelling, and the non-zero rule then counts every covered spot once.
    if (signedArea(points) > 0.0) {
        for (std::size_t i = points.size(); i > 0; --i)
            addEdge(points[i % points.size()], points[i - 1]);
        return;
    }
    addPolygon(points);
}

void Draw2DRasterizer::addStroke(std::span<const QPointF> points, bool closed, double width, double miterLimit)
{
    if (!(width > 0.0))
        return;
    ensureCells();
    distinct_.clear();
    for (const QPointF& point : points)
        if (distinct_.empty() || point != distinct_.back())
            distinct_.push_back(point);
    if (closed && distinct_.size() > 1 && distinct_.front() == distinct_.back())
        distinct_.pop_back();
    const std::size_t count = distinct_.size();
    if (count < 2)
        return;
    const double halfWidth = width * 0.5;
    const std::size_t segments = closed ? count : count - 1;
    normals_.clear();
    for (std::size_t segment = 0; segment < segments; ++segment) {
        const QPointF from = distinct_[segment];
        const QPointF to = distinct_[(segment + 1) % count];
        const QPointF along = to - from;
        const QPointF normal =
            QPointF(-along.y(), along.x()) * (halfWidth / std::sqrt(along.x() * along.x() + along.y() * along.y()));
        normals_.push_back(normal);
        const std::array<QPointF, 4> body{from + normal, to + normal, to - normal, from - normal};
        addStrokePiece(body);
    }
    // Joins: fill the wedge on the outer side of each turn.
    const double miterReach = miterLimit * width;
    for (std::size_t vertex = closed ? 0 : 1; vertex < (closed ? count : count - 1); ++vertex) {
        const std::size_t in = (vertex + segments - 1) % segments;
        const QPointF n1 = normals_[in];
        const QPointF n2 = normals_[vertex % segments];
        const QPointF at = distinct_[vertex];
        const double turn = crossOf(n1, n2);
        const double dot = n1.x() * n2.x() + n1.y() * n2.y();
        if (turn == 0.0 && dot > 0.0)
            continue; // straight on
        const double side = turn > 0.0 ? -1.0 : 1.0;
        const QPointF a = at + n1 * side;
        const QPointF b = at + n2 * side;
        // The mitre's tip lies along the bisector, halfWidth / cos(half the turn) away.
        const double cosine = dot / (halfWidth * halfWidth);
        const double tipDistance = halfWidth * std::sqrt(2.0 / std::max(1.0 + cosine, 1e-12));
        if (tipDistance <= miterReach) {
            const QPointF bisector = (n1 + n2) * side;
            const double bisectorLength = std::sqrt(bisector.x() * bisector.x() + bisector.y() * bisector.y());
            if (bisectorLength > 0.0) {
                const std::array<QPointF, 4> mitre{at, a, at + bisector * (tipDistance / bisectorLength), b};
                addStrokePiece(mitre);
                continue;
            }
        }
        const std::array<QPointF, 3> bevel{at, a, b};
        addStrokePiece(bevel);
    }
}

void Draw2DRasterizer::fill(Draw2DFillRule rule, QRgb color)
{
    const bool opaque = (color >> 24) == 255;
    const auto rowCells = static_cast<std::size_t>(width_ + 2);
    for (int row = firstRow_; row <= lastRow_; ++row) {
        const auto at = static_cast<std::size_t>(row);
        const int first = firstColumn_[at];
        const int last = lastColumn_[at];
        firstColumn_[at] = width_ + 2;
        lastColumn_[at] = -1;
        if (first > last)
            continue;
        float* cells = cells_.data() + at * rowCells;
        auto* pixels = reinterpret_cast<std::uint32_t*>(bits_ + static_cast<std::ptrdiff_t>(row) * stride_);
        float running = 0.0F;
        std::uint32_t coverage = 0;
        const int lastPixel = std::min(last, width_ - 1);
        int column = first;
        while (column <= lastPixel) {
            if (const float cell = cells[column]; cell != 0.0F) {
                running += cell;
                cells[column] = 0.0F;
                coverage = coverageOf(running, rule);
            }
            // Up to the next cell an edge touched the coverage stays as it is: inside a shape
            // that is a run of one colour, between shapes nothing.
            int end = column + 1;
            while (end <= lastPixel && cells[end] == 0.0F)
                ++end;
            if (coverage == 255 && opaque)
                std::fill(pixels + column, pixels + end, color);
            else if (coverage != 0)
                for (int at = column; at < end; ++at)
                    blend(pixels[at], color, coverage);
            column = end;
        }
        for (int column = lastPixel + 1; column <= last; ++column)
            cells[column] = 0.0F;
        // A shape that runs on past the band's right edge covers the rest of the row alike.
        if (coverage != 0)
            for (int column = last + 1; column < width_; ++column)
                blend(pixels[column], color, coverage);
    }
    firstRow_ = rows_;
    lastRow_ = -1;
}

} // namespace formloom::platform
