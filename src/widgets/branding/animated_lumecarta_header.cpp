/*
 * Draws an animated emblem and a dotted world map. RotatingGlobePainter draws a globe whose
 * meridians and continent outlines drift sideways with a phase in [0, 1), as a still underlay, a
 * moving middle and a still overlay. The widget caches the two still layers and a surrounding ring
 * as images and redraws only the moving middle on each frame. Its phase comes from time spent
 * visible, paused while hidden. A timer, whose interval follows the globe's width in device
 * pixels, repaints only the globe's area. render draws the same picture into an image for any
 * phase, and ReferenceDottedWorldPainter draws land cells from a text mask as dots.
 */
#include "widgets/branding/animated_lumecarta_header.h"

#include "app/app_theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

namespace formloom {

namespace {

// Continents as fractions of the globe's box; several reach past the right edge so the
// copies drawn either side join up as they drift.
constexpr QPointF kNorthAmerica[] = {{0.06, 0.22}, {0.12, 0.15}, {0.22, 0.12}, {0.30, 0.14}, {0.36, 0.20}, {0.33, 0.27},
                                     {0.30, 0.30}, {0.31, 0.36}, {0.27, 0.40}, {0.24, 0.47}, {0.21, 0.52}, {0.18, 0.50},
                                     {0.15, 0.44}, {0.12, 0.38}, {0.08, 0.33}, {0.05, 0.28}};
constexpr QPointF kGreenland[] = {{0.36, 0.08}, {0.44, 0.05}, {0.47, 0.10}, {0.44, 0.17},
                                  {0.40, 0.21}, {0.37, 0.17}, {0.35, 0.12}};
constexpr QPointF kSouthAmerica[] = {{0.24, 0.55}, {0.30, 0.53}, {0.36, 0.58}, {0.38, 0.63}, {0.35, 0.70}, {0.32, 0.76},
                                     {0.29, 0.84}, {0.27, 0.90}, {0.25, 0.83}, {0.24, 0.73}, {0.22, 0.62}};
constexpr QPointF kBritishIsles[] = {{0.47, 0.22}, {0.50, 0.20}, {0.51, 0.25},
                                     {0.49, 0.30}, {0.47, 0.29}, {0.46, 0.25}};
constexpr QPointF kEurope[] = {{0.50, 0.32}, {0.53, 0.24}, {0.58, 0.18}, {0.63, 0.19}, {0.64, 0.25},
                               {0.60, 0.30}, {0.58, 0.35}, {0.54, 0.37}, {0.51, 0.36}};
constexpr QPointF kAfrica[] = {{0.48, 0.42}, {0.54, 0.38}, {0.60, 0.39}, {0.65, 0.45}, {0.67, 0.52}, {0.63, 0.60},
                               {0.61, 0.70}, {0.58, 0.78}, {0.55, 0.74}, {0.52, 0.60}, {0.48, 0.52}};
constexpr QPointF kMadagascar[] = {{0.66, 0.66}, {0.68, 0.64}, {0.69, 0.70}, {0.67, 0.74}, {0.655, 0.71}};
constexpr QPointF kAsia[] = {{0.64, 0.18}, {0.72, 0.10}, {0.84, 0.09}, {0.95, 0.12}, {1.04, 0.18},
                             {1.02, 0.26}, {0.96, 0.30}, {0.93, 0.38}, {0.88, 0.44}, {0.83, 0.47},
                             {0.78, 0.44}, {0.73, 0.48}, {0.69, 0.40}, {0.65, 0.30}};
constexpr QPointF kJapan[] = {{0.96, 0.32}, {0.99, 0.30}, {1.00, 0.35}, {0.97, 0.40}, {0.955, 0.37}};
constexpr QPointF kIslands[] = {{0.84, 0.54}, {0.88, 0.52}, {0.91, 0.56}, {0.88, 0.60}, {0.85, 0.59}};
constexpr QPointF kAustralia[] = {{0.86, 0.68}, {0.91, 0.64}, {0.97, 0.66}, {1.00, 0.72},
                                  {0.97, 0.79}, {0.91, 0.80}, {0.87, 0.76}};
constexpr QPointF kNewZealand[] = {{1.01, 0.80}, {1.03, 0.82}, {1.02, 0.87}, {1.00, 0.85}};
constexpr QPointF kAntarctica[] = {{0.00, 0.95}, {0.22, 0.92}, {0.34, 0.94}, {0.46, 0.91}, {0.58, 0.93}, {0.70, 0.92},
                                   {0.82, 0.94}, {0.94, 0.92}, {1.02, 0.95}, {0.80, 0.97}, {0.30, 0.97}};

// Thirteen outlines, the longest with 16 points; paintMoving maps each into a 16-entry buffer, so
// no outline may have more.
constexpr std::array<std::span<const QPointF>, 13> kContinents = {
    kNorthAmerica, kGreenland, kSouthAmerica, kBritishIsles, kEurope,     kAfrica,     kMadagascar,
    kAsia,         kJapan,     kIslands,      kAustralia,    kNewZealand, kAntarctica,
};

// Newline-separated rows of text in which '#' marks a land cell.
constexpr std::string_view kLandMask =
#include "widgets/branding/world_land_mask.inc"
    ;
// Row 0 lies at latitude 84, each row or column spans 3 degrees, and column 0 is longitude −180.
constexpr int kMaskNorth = 84;
constexpr int kMaskStep = 3;

// The land cells of the mask, from the south and within a row from the west.
std::vector<QPoint> parseLandMask()
{
    std::vector<std::string_view> rows;
    size_t start = 0;
    // Empty lines, including one after a final newline, are not counted as rows, so they do not
    // shift the latitudes.
    while (start < kLandMask.size()) {
        size_t end = kLandMask.find('\n', start);
        if (end == std::string_view::npos)
            end = kLandMask.size();
        if (end > start)
            rows.push_back(kLandMask.substr(start, end - start));
        start = end + 1;
    }
    std::vector<QPoint> points;
    // Each character yields at most one point, so this bounds the count.
    points.reserve(kLandMask.size());
    // Rows run backwards to list points from the south; row r has latitude 84 − 3r and column c
    // longitude −180 + 3c, so row 2, column 10 gives (−150, 78).
    for (size_t r = rows.size(); r-- > 0;) {
        const int latitude = kMaskNorth - static_cast<int>(r) * kMaskStep;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c] == '#')
                points.emplace_back(-180 + static_cast<int>(c) * kMaskStep, latitude);
        }
    }
    return points;
}

QColor withAlpha(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// The globe's box: its size, shorter side, radius and centre.
struct GlobeBox {
    explicit GlobeBox(const QSizeF& box)
        : w(box.width()), h(box.height()), side(std::min(w, h)), r(side / 2.0), centre(w / 2.0, h / 2.0)
    {}
    double w, h, side, r;
    QPointF centre;
};

QPen graticulePen()
{
    return QPen(withAlpha(QColor(0xFF76B82A), 0.52), 0.45);
}

QColor transparent(QColor color)
{
    color.setAlpha(0);
    return color;
}

// Keeps the result in [0, modulus) for negative input: fmod(−0.5, 2) is −0.5, which becomes 1.5.
double positiveModulo(double value, double modulus)
{
    const double m = std::fmod(value, modulus);
    return m < 0 ? m + modulus : m;
}

// The ring's colours for one brightness.
struct RingColors {
    QColor bodyLight, bodyDark, edge, orbit, ticks, lumen;
};

// Two fixed sets, one for the dark brightness and one for any other value.
RingColors ringColors(Brightness brightness)
{
    if (brightness == Brightness::dark)
        return {QColor(0xFFB9E769), QColor(0xFF3C8F3A),         QColor(0xFF0E2A17),
                QColor(0xFF8BCB4A), QColor(255, 255, 255, 150), QColor(0xFFFFD54F)};
    return {QColor(0xFF9CCC3C), QColor(0xFF1E6B2A),         QColor(0xFF0B3D1C),
            QColor(0xFF2E7D32), QColor(255, 255, 255, 170), QColor(0xFFF9A825)};
}

} // namespace

// ---- Globe ----

double RotatingGlobePainter::continentNarrowing(double phase)
{
    // Ranges from 0.88 to 1: it is 1 at phases 0 and 0.5 and 0.88 at phases 0.25 and 0.75.
    return 0.88 + 0.12 * std::abs(std::cos(2.0 * std::numbers::pi * phase));
}

QTransform RotatingGlobePainter::continentTransform(double phase, const QSizeF& box, int copy)
{
    // Squeezing about the box centre keeps that centre fixed, and copies −1, 0 and 1 are whole
    // widths apart; for example, width 100 and phase 0.25 give s = 0.88 and a shift of 50·0.12 +
    // 25 = 31 for copy 0.
    const double s = continentNarrowing(phase);
    const double cx = box.width() / 2.0;
    // x → cx + s·(x − cx) + (copy + phase)·W
    return QTransform(s, 0, 0, 1, cx * (1.0 - s) + (copy + phase) * box.width(), 0);
}

double RotatingGlobePainter::meridianX(int index, double phase, double width)
{
    // Four meridians a quarter width apart drift one full width per turn; for example, index 1 at
    // phase 0.3 in width 100 sits at 25 + 30 = 55.
    return positiveModulo(index * width / 4.0 + phase * width, width);
}

std::span<const std::span<const QPointF>> RotatingGlobePainter::continents()
{
    return kContinents;
}

void RotatingGlobePainter::paint(QPainter& painter, const QSizeF& box) const
{
    // The order matters: the overlay's rim shade and highlight lie over the continents drawn in
    // the middle.
    paintUnderlay(painter, box);
    paintMoving(painter, box);
    paintOverlay(painter, box);
}

void RotatingGlobePainter::paintUnderlay(QPainter& painter, const QSizeF& box)
{
    const GlobeBox g(box);
    const double w = g.w, h = g.h, side = g.side, r = g.r;
    const QPointF centre = g.centre;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The gradient's centre sits up and to the left of the globe's centre, so that side of the
    // ocean is lighter.
    QRadialGradient ocean(centre - QPointF(0.35 * w / 2.0, 0.35 * h / 2.0), 1.1 * side);
    ocean.setColorAt(0.0, QColor(0xFF16582D));
    ocean.setColorAt(0.58, QColor(0xFF06341D));
    ocean.setColorAt(1.0, QColor(0xFF021D11));
    painter.setBrush(ocean);
    painter.drawEllipse(centre, r, r);

    // Clips to the ellipse inscribed in the whole box, which is the globe's disc only when the box
    // is square.
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, w, h));
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(graticulePen());
    // Each parallel is a flat ellipse at height v·r whose half-width r·√(1 − v²) meets the rim; v
    // = 0.55 gives about 0.835r.
    for (const double v : {-0.55, -0.28, 0.0, 0.28, 0.55})
        painter.drawEllipse(QPointF(centre.x(), centre.y() + v * r), r * std::sqrt(std::max(1.0 - v * v, 0.0)),
                            0.15 * r);
    painter.restore();
}

void RotatingGlobePainter::paintMoving(QPainter& painter, const QSizeF& box) const
{
    const GlobeBox g(box);
    const double w = g.w, h = g.h, r = g.r;
    const QPointF centre = g.centre;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, w, h));
    painter.setClipPath(clip, Qt::IntersectClip);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(graticulePen());
    // Each meridian is a full-height ellipse that narrows toward the rim: half-width 0.24r at the
    // centre, shrinking to 0.24r·√0.08, about 0.068r, at or past the rim.
    for (int i = -3; i <= 5; ++i) {
        const double d = meridianX(i, phase_, w) - centre.x();
        const double q = std::min((d / r) * (d / r), 1.0);
        painter.drawEllipse(QPointF(centre.x() + d, centre.y()), 0.24 * r * std::sqrt(std::max(1.0 - q, 0.08)), r);
    }

    QLinearGradient land(QPointF(0, 0), QPointF(w, h));
    land.setColorAt(0.0, QColor(0xFFA8DB39));
    land.setColorAt(0.5, QColor(0xFF6DAF2E));
    land.setColorAt(1.0, QColor(0xFF397D2B));
    painter.setPen(Qt::NoPen);
    painter.setBrush(land);
    std::array<QPointF, 16> corners;
    // Each outline is scaled from fractions into the box, then squeezed and shifted for this copy;
    // its horizontal extent decides whether it reaches the globe at all.
    for (int copy = -1; copy <= 1; ++copy) {
        const QTransform place = continentTransform(phase_, box, copy);
        for (const std::span<const QPointF> outline : kContinents) {
            double left = w;
            double right = 0;
            for (size_t i = 0; i < outline.size(); ++i) {
                corners[i] = place.map(QPointF(outline[i].x() * w, outline[i].y() * h));
                left = std::min(left, corners[i].x());
                right = std::max(right, corners[i].x());
            }
            // Most of the copies lie wholly beside the globe at any moment.
            if (right < 0 || left > w)
                continue;
            painter.drawPolygon(corners.data(), static_cast<int>(outline.size()));
        }
    }
    painter.restore();
}

void RotatingGlobePainter::paintOverlay(QPainter& painter, const QSizeF& box)
{
    const GlobeBox g(box);
    const double w = g.w, h = g.h, side = g.side, r = g.r;
    const QPointF centre = g.centre;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRadialGradient rim(centre, r);
    // The rim shade is clear up to 60% of the radius and darkens from there to the edge.
    const QColor shade = withAlpha(QColor(0xFF00170C), 0.58);
    rim.setColorAt(0.6, transparent(shade));
    rim.setColorAt(1.0, shade);
    painter.setBrush(rim);
    painter.drawEllipse(centre, r, r);

    // The highlight is centred up and to the left and fades out over three quarters of the shorter
    // side.
    QRadialGradient highlight(centre - QPointF(0.48 * w / 2.0, 0.52 * h / 2.0), 0.75 * side);
    const QColor shine = QColor::fromRgba(0x557ED23D);
    highlight.setColorAt(0.0, shine);
    highlight.setColorAt(1.0, transparent(shine));
    painter.setBrush(highlight);
    painter.drawEllipse(centre, r, r);
    painter.restore();
}

// ---- Dotted world ----

std::span<const QPoint> ReferenceDottedWorldPainter::points()
{
    // Parsed once; the table never changes afterwards.
    static const std::vector<QPoint> table = parseLandMask();
    return table;
}

double ReferenceDottedWorldPainter::dotRadius(double width)
{
    // 0.205% of the width, but no smaller than 0.85 pixels; a width of 800 gives 1.64.
    return std::max(0.00205 * width, 0.85);
}

QPointF ReferenceDottedWorldPainter::position(QPoint lonLat, const QSizeF& box)
{
    // Longitude −180..180 spans the width; latitude 85 is the top and −60 (85 − 145) the bottom,
    // so latitude 84 lies 1/145 of the height down.
    return {(lonLat.x() + 180.0) / 360.0 * box.width(), (85.0 - lonLat.y()) / 145.0 * box.height()};
}

void ReferenceDottedWorldPainter::paint(QPainter& painter, const QSizeF& box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The dots take 62% of the dot colour's own alpha.
    painter.setBrush(withAlpha(dotColor_, dotColor_.alphaF() * 0.62));
    const double radius = dotRadius(box.width());
    for (const QPoint point : points())
        painter.drawEllipse(position(point, box), radius, radius);
    painter.restore();
}

// ---- Mark ----

AnimatedLumecartaMark::AnimatedLumecartaMark(QWidget* parent) : QWidget(parent), timer_(new QTimer(this))
{
    // Clicks and hovers pass through to the widgets under the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A coarse timer may fire a little off its interval, which a slow drift can bear.
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &AnimatedLumecartaMark::tick);
}

double AnimatedLumecartaMark::phase() const
{
    // Time from earlier visible spans plus the current span, wrapped to a single turn; one and a
    // half turns gives phase 0.5.
    qint64 elapsed = elapsedBeforeMs_;
    if (clock_.isValid())
        elapsed += clock_.elapsed();
    return static_cast<double>(elapsed % kTurnMs) / kTurnMs;
}

bool AnimatedLumecartaMark::isTurning() const
{
    return timer_->isActive();
}

QTransform AnimatedLumecartaMark::canvasTransform(const QSizeF& box)
{
    // Fits the canvas square into the box and centres it: a 200 × 100 box scales by 100 /
    // kCanvasSize and shifts right by 50.
    const double scale = std::min(box.width(), box.height()) / kCanvasSize;
    const double dx = (box.width() - kCanvasSize * scale) / 2.0;
    const double dy = (box.height() - kCanvasSize * scale) / 2.0;
    return QTransform(scale, 0, 0, scale, dx, dy);
}

QImage AnimatedLumecartaMark::ringImage(const QSize& pixelSize, Brightness brightness)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty size gives the transparent image without painting into it.
    if (pixelSize.isEmpty())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here the ring is drawn in canvas units whatever the image's pixel size.
    p.scale(pixelSize.width() / kCanvasSize, pixelSize.height() / kCanvasSize);
    const RingColors colors = ringColors(brightness);
    const QPointF c(kCanvasSize / 2.0, kCanvasSize / 2.0);

    // The ring's body: an annulus whose inner edge just covers the globe's rim.
    constexpr double inner = 18.0;
    constexpr double outer = 27.5;
    QPainterPath body;
    body.addEllipse(c, outer, outer);
    // The default odd-even fill makes the inner circle a hole, so the globe shows through.
    body.addEllipse(c, inner, inner);
    QLinearGradient bodyFill(QPointF(12, 10), QPointF(58, 62));
    bodyFill.setColorAt(0.0, colors.bodyLight);
    bodyFill.setColorAt(1.0, colors.bodyDark);
    p.setPen(Qt::NoPen);
    p.setBrush(bodyFill);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colors.edge, 0.9));
    p.drawEllipse(c, inner + 0.2, inner + 0.2);
    p.setPen(QPen(withAlpha(colors.edge, 0.55), 0.6));
    p.drawEllipse(c, outer - 0.3, outer - 0.3);

    // A soft light along the upper left of the body.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Arc angles are in sixteenths of a degree: the light starts at 100° and spans 70°.
    p.drawArc(QRectF(c.x() - 25, c.y() - 25, 50, 50), 100 * 16, 70 * 16);

    // Compass notches at the four quarters.
    p.setPen(QPen(colors.ticks, 1.3, Qt::SolidLine, Qt::RoundCap));
    // Short notches from radius 23 to 26 at 0°, 90°, 180° and 270°.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double a = quarter * std::numbers::pi / 2.0;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(c + dir * 23.0, c + dir * 26.0);
    }

    // The orbit with its light: an open circle round the body and a bright dot on it.
    constexpr double orbit = 31.0;
    p.setPen(QPen(colors.orbit, 1.5, Qt::SolidLine, Qt::RoundCap));
    // The orbit starts at 60° and runs 260°, leaving a 100° gap on the right; the dot, up and to
    // the right at 45°, sits in that gap.
    p.drawArc(QRectF(c.x() - orbit, c.y() - orbit, 2 * orbit, 2 * orbit), 60 * 16, 300 * 16 - 40 * 16);
    const double lumenAngle = -45.0 * std::numbers::pi / 180.0;
    const QPointF lumen = c + QPointF(std::cos(lumenAngle), std::sin(lumenAngle)) * orbit;
    // The glow keeps its full colour to 70% of its radius, then fades to nothing at the edge.
    QRadialGradient glow(lumen, 3.0);
    glow.setColorAt(0.0, colors.lumen);
    glow.setColorAt(0.7, colors.lumen);
    glow.setColorAt(1.0, transparent(colors.lumen));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(lumen, 3.0, 3.0);
    return image;
}

QImage AnimatedLumecartaMark::render(const QSize& size, double phase, Brightness brightness, qreal devicePixelRatio)
{
    // The image is in device pixels and carries the ratio, so drawing in it uses the logical size.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform canvas = canvasTransform(QSizeF(size));
    p.setTransform(canvas);
    p.translate(kGlobeRect.topLeft());
    RotatingGlobePainter(phase).paint(p, kGlobeRect.size());
    p.resetTransform();
    const QRectF area = canvas.mapRect(QRectF(0, 0, kCanvasSize, kCanvasSize));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The ring is built at the area's device-pixel size; smooth transforms soften any rounding of
    // that size.
    p.drawImage(area, ringImage((area.size() * devicePixelRatio).toSize(), brightness));
    return image;
}

QRect AnimatedLumecartaMark::globeArea() const
{
    // The globe's canvas rectangle in widget pixels, rounded outward to whole pixels.
    return canvasTransform(QSizeF(size())).mapRect(kGlobeRect).toAlignedRect();
}

void AnimatedLumecartaMark::prepareGlobeLayers(const QTransform& canvas, qreal ratio)
{
    const QRect area = globeArea();
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    // The still layers are rebuilt only when their pixel size or ratio changes; their colours are
    // fixed and do not follow the theme.
    if (underlay_.size() == pixels && underlay_.devicePixelRatio() == ratio)
        return;
    auto layer = [&](const std::function<void(QPainter&)>& paint) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.scale(ratio, ratio);
        // Makes the globe area's top-left the layer's origin, so the canvas transform places the
        // globe where paintEvent draws the layer.
        p.translate(-QPointF(area.topLeft()));
        p.setTransform(canvas, true);
        p.translate(kGlobeRect.topLeft());
        paint(p);
        p.end();
        image.setDevicePixelRatio(ratio);
        return image;
    };
    underlay_ = layer([](QPainter& p) { RotatingGlobePainter::paintUnderlay(p, kGlobeRect.size()); });
    overlay_ = layer([](QPainter& p) { RotatingGlobePainter::paintOverlay(p, kGlobeRect.size()); });
}

void AnimatedLumecartaMark::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform canvas = canvasTransform(QSizeF(size()));
    const qreal ratio = devicePixelRatioF();
    const QRect globe = globeArea();
    // A repaint that misses the globe, such as one for the ring alone, skips all globe work.
    if (event->rect().intersects(globe)) {
        // Only the meridians and the continents are drawn per frame; the rest of the
        // globe comes from its still layers.
        prepareGlobeLayers(canvas, ratio);
        p.drawImage(globe.topLeft(), underlay_);
        p.setTransform(canvas);
        p.translate(kGlobeRect.topLeft());
        RotatingGlobePainter(phase()).paintMoving(p, kGlobeRect.size());
        p.resetTransform();
        p.drawImage(globe.topLeft(), overlay_);
    }

    const QRectF area = canvas.mapRect(QRectF(0, 0, kCanvasSize, kCanvasSize));
    const QSize pixels = (area.size() * ratio).toSize();
    const Brightness brightness = AppTheme::of(this).brightness();
    // The ring is rebuilt only when its pixel size or the theme's brightness changes.
    if (ring_.size() != pixels || ringBrightness_ != brightness) {
        ring_ = ringImage(pixels, brightness);
        ring_.setDevicePixelRatio(ratio);
        ringBrightness_ = brightness;
    }
    p.drawImage(area.topLeft(), ring_);
}

void AnimatedLumecartaMark::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The accumulated time is reset only on the first show; later shows resume where the last hide
    // stopped.
    if (!started_) {
        started_ = true;
        elapsedBeforeMs_ = 0;
    }
    clock_.start();
    updateFrameInterval();
    timer_->start();
}

void AnimatedLumecartaMark::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The current span is added before the clock is invalidated, so the phase holds still while
    // hidden.
    if (clock_.isValid())
        elapsedBeforeMs_ += clock_.elapsed();
    clock_.invalidate();
    timer_->stop();
}

void AnimatedLumecartaMark::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size changes the globe's pixel width and so the frame interval.
    updateFrameInterval();
}

void AnimatedLumecartaMark::updateFrameInterval()
{
    // A new frame once the continents have drifted about a quarter of a device pixel: a
    // small mark needs few frames, and none of them shows a jump.
    const double globePixels =
        std::max(1.0, kGlobeRect.width() * canvasTransform(QSizeF(size())).m11() * devicePixelRatioF());
    // A globe 100 device pixels wide waits kTurnMs / 400 milliseconds, kept between 16 and 250.
    const double intervalMs = 0.25 * kTurnMs / globePixels;
    timer_->setInterval(std::clamp(static_cast<int>(intervalMs), 16, 250));
}

void AnimatedLumecartaMark::tick()
{
    // Only the globe moves, so each frame repaints its area alone and the cached ring is left as
    // it is.
    update(globeArea());
}

} // namespace formloom
