#pragma once
// The animated product mark (a turning globe seen through a ring) and the dotted world map
// that lies behind the home screen's header.
#include "app/color_scheme.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include <span>

class QPainter;
class QTimer;

namespace formloom {

// Draws the globe of the mark for one phase of its turn (0 up to 1) into a box at the
// painter's origin.
class RotatingGlobePainter {
public:
    explicit RotatingGlobePainter(double phase) : phase_(phase) {}

    // Paints the globe filling `box`, clipped to the circle inscribed in it.
    void paint(QPainter& painter, const QSizeF& box) const;
    // Whether a painter of `other`'s phase would draw something else.
    bool shouldRepaint(const RotatingGlobePainter& other) const { return other.phase_ != phase_; }

    // How far the continents are narrowed at `phase`: 1 at phases 0 and 0.5, 0.88 at 0.25.
    static double continentNarrowing(double phase);
    // Where copy `copy` (-1, 0 or 1) of the continents goes at `phase`: table corners in
    // box units (x·W, y·H) map through it onto the box.
    static QTransform continentTransform(double phase, const QSizeF& box, int copy);
    // The centre x of meridian `index` (-3 to 5) at `phase`, within [0, W).
    static double meridianX(int index, double phase, double width);

    // The continent outlines: corners as fractions of the globe's box.
    static std::span<const std::span<const QPointF>> continents();

private:
    double phase_;
};

// Draws the dotted world: one dot per land cell of a 3-degree grid, the band from 85
// degrees north to 60 degrees south filling the box.
class ReferenceDottedWorldPainter {
public:
    explicit ReferenceDottedWorldPainter(QColor dotColor) : dotColor_(dotColor) {}

    // Paints every dot into `box` at the painter's origin.
    void paint(QPainter& painter, const QSizeF& box) const;
    bool shouldRepaint(const ReferenceDottedWorldPainter& other) const { return other.dotColor_ != dotColor_; }

    // The land cells as (longitude, latitude) in whole degrees, from the south and within a
    // latitude from the west.
    static std::span<const QPoint> points();
    // The dot radius for a box `width` wide.
    static double dotRadius(double width);
    // Where the dot of `lonLat` lands in a box of `box`.
    static QPointF position(QPoint lonLat, const QSizeF& box);

private:
    QColor dotColor_;
};

// The mark at any size: the 70 by 70 design canvas scaled into the widget, keeping its
// proportions, centred. The globe turns once every 20 s while the mark is shown; each
// mark has its own turn. Only the globe is repainted as it turns.
class AnimatedLumecartaMark : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCanvasSize = 70.0;
    static constexpr int kTurnMs = 20000;
    // The globe's square on the design canvas.
    static constexpr QRectF kGlobeRect{16.5, 16.5, 37.0, 37.0};

    explicit AnimatedLumecartaMark(QWidget* parent = nullptr);

    // The globe's phase now, in [0, 1).
    double phase() const;
    // Whether the globe is turning (the mark is shown).
    bool isTurning() const;

    // The design canvas's place in a box of `box` (scaled by its shorter side, centred).
    static QTransform canvasTransform(const QSizeF& box);
    // The whole mark for `phase` and `brightness` in an image of `size` logical pixels at
    // `devicePixelRatio`, transparent around it.
    static QImage render(const QSize& size, double phase, Brightness brightness, qreal devicePixelRatio = 1.0);
    // The ring drawn over the globe, for `brightness`, in an image of `pixelSize` device
    // pixels covering the whole canvas; its centre is open.
    static QImage ringImage(const QSize& pixelSize, Brightness brightness);

    QSize sizeHint() const override { return {70, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The globe's square in widget pixels, rounded out.
    QRect globeArea() const;
    void tick();
    void updateFrameInterval();

    QTimer* timer_;
    QElapsedTimer clock_;
    qint64 elapsedBeforeMs_ = 0;
    bool started_ = false;
    // The ring, drawn once per size and brightness.
    QImage ring_;
    Brightness ringBrightness_ = Brightness::light;
};

} // namespace formloom
