#pragma once
// Where a loaded stream's points are measured from and how large its data extent is.
namespace formloom {

struct NativeMapExtent {
    // The stream's minimum corner: every point is stored as (x - originX, y - originY).
    double originX = 0.0;
    double originY = 0.0;
    // Size of the data extent, which runs from (0, 0) to (width, height); never below 1e-12.
    double width = 1.0;
    double height = 1.0;

    // The extent for a stream header's corners. An axis whose corners are not finite, whose
    // span is not finite, or whose maximum is below its minimum gets the size 1e-12, and a
    // non-finite minimum is measured from 0, so a broken header can never put NaN or
    // infinity into the drawing transform.
    static NativeMapExtent fromHeader(double minX, double minY, double maxX, double maxY);
};

// Smallest extent size, so that scales and cell sizes never divide by zero.
inline constexpr double kNativeMapMinimumExtentSize = 1e-12;

} // namespace formloom
