#pragma once
// The view a client last asked the renderer for: zoom, pan in logical pixels and the
// viewport's size, with the rules that keep broken requests out of the drawing transform.
namespace formloom {

struct NativeMapViewport {
    static constexpr double kMinimumZoom = 1e-4;

    double zoom = 1.0;
    double panX = 0.0;
    double panY = 0.0;
    // Logical pixels; 0 while not known.
    double width = 0.0;
    double height = 0.0;

    // Takes a request: the zoom at least kMinimumZoom (NaN gives kMinimumZoom, +infinity keeps
    // the previous zoom); each pan only when finite, else the previous one stays; each size
    // only when finite and above 0.
    void apply(double newZoom, double newPanX, double newPanY, double newWidth, double newHeight);
    // Back to zoom 1 and no pan, as after a load; the size stays.
    void resetView();
};

} // namespace formloom
