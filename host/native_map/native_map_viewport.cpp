#include "native_map/native_map_viewport.h"

#include <cmath>

namespace formloom {

void NativeMapViewport::apply(double newZoom, double newPanX, double newPanY, double newWidth, double newHeight)
{
    // An infinite zoom would put infinities into the drawing transform; NaN fails the
    // comparison and gives the minimum.
    if (newZoom != INFINITY)
        zoom = newZoom > kMinimumZoom ? newZoom : kMinimumZoom;
    if (std::isfinite(newPanX))
        panX = newPanX;
    if (std::isfinite(newPanY))
        panY = newPanY;
    if (std::isfinite(newWidth) && newWidth > 0)
        width = newWidth;
    if (std::isfinite(newHeight) && newHeight > 0)
        height = newHeight;
}

void NativeMapViewport::resetView()
{
    zoom = 1.0;
    panX = 0.0;
    panY = 0.0;
}

} // namespace formloom
