#pragma once
// What a finished map frame was drawn for: the content signature, the display extent and
// system, and the view's zoom, pan and size. Two frames with equal identities show the same.
#include <QPointF>
#include <QSizeF>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

struct FrameIdentity {
    std::uint64_t signature = 0;
    std::vector<double> extent;
    bool useWebMercator = false;
    double zoom = 1.0;
    QPointF pan;
    QSizeF size{0.0, 0.0};
};

// Whether the extents have the same length and each pair of numbers differs by at most 1e-10.
inline bool sameExtent(std::span<const double> a, std::span<const double> b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(std::fabs(a[i] - b[i]) <= 1e-10))
            return false;
    }
    return true;
}

// Exact equality (QPointF and QSizeF compare fuzzily).
inline bool samePoint(QPointF a, QPointF b)
{
    return a.x() == b.x() && a.y() == b.y();
}
inline bool sameSize(QSizeF a, QSizeF b)
{
    return a.width() == b.width() && a.height() == b.height();
}

// Whether both frames show the same: equal signatures, display systems, zooms, pans and
// sizes, and the same extent.
inline bool sameFrame(const FrameIdentity& a, const FrameIdentity& b)
{
    return a.signature == b.signature && a.useWebMercator == b.useWebMercator && a.zoom == b.zoom &&
           samePoint(a.pan, b.pan) && sameSize(a.size, b.size) && sameExtent(a.extent, b.extent);
}

} // namespace formloom
