#pragma once
// Turning a small image (a label set upright) onto whole pixels, bilinearly, as the toolkit's
// smooth transformed drawing does, but without a painter: a map frame turns hundreds of
// labels, and setting up a painter and its transformed blend for each one costs several
// times the sampling itself.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

namespace formloom {

// `source` drawn over `target`, both premultiplied ARGB: source + target * (255 - the
// source's alpha) / 255 for each channel, rounded.
inline quint32 premultipliedOver(quint32 source, quint32 target)
{
    const quint32 a = 255 - (source >> 24);
    quint32 redBlue = (target & 0xff00ffu) * a;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 alphaGreen = ((target >> 8) & 0xff00ffu) * a;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return source + (alphaGreen | redBlue);
}

enum class TurnedDraw {
    // Each pixel sampled takes the sample (for a target cleared beforehand).
    Replace,
    // Each sample is drawn over the pixel (source over).
    Over,
};

// Samples `source`'s top-left `sourceSize` pixels under `transform` (source pixels to the
// frame's pixels; invertible) onto the frame pixels of `area` in `target`, whose top-left
// pixel shows frame pixel `targetOrigin`: each pixel takes the bilinear sample of the source
// at its centre. Pixels whose sample would read beyond the source's outermost pixels are left
// as they are, so the source is meant to have a transparent border; so are those outside the
// target. `source` and `target` are ARGB32 premultiplied. A pixel's value depends only on the
// source, the transform and its place in the frame, so areas and targets that split a frame
// give the pixels of the whole.
void drawTurnedBilinear(const QImage& source, QSize sourceSize, const QTransform& transform, QImage& target,
                        QPoint targetOrigin, QRect area, TurnedDraw how);

} // namespace formloom
