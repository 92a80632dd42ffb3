#pragma once
// Where the labels of one map pass go, without overlapping one another: each placed label
// reserves a rectangle, and a label whose rectangle would collide with one of them is moved
// to another slot or left out. The pass also counts its labels against a budget set by the
// view's area, which the labels beside point features and those centred on polygons honour.
//
// Text boxes come in as their sizes in logical pixels; `halo` is the layer's halo width
// when its halo is on, else 0. Each place... call that places a label reserves its
// rectangle, counts it and gives where its text goes. The ...MayFit calls tell, before a
// text is laid out, whether a label of at least the `least` size could still be placed
// there: when one says no, no text of that size or larger can be.
#include "map_view/label_collision_grid.h"
#include "map_view/line_label_search.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace formloom {

class MapLabelPlacer {
public:
    // Starts a pass over a view of `view`: nothing placed, nothing counted, the budget of its area.
    void beginPass(QSizeF view);

    // The labels placed so far in this pass, and how many of them the budget allows.
    int labelCount() const { return labelCount_; }
    int labelBudget() const { return labelBudget_; }
    // Whether the budget is used up (labels beside points and centred labels are then refused).
    bool budgetSpent() const { return labelCount_ >= labelBudget_; }
    // The rectangles reserved so far.
    const LabelCollisionGrid& placed() const { return placed_; }
    // The rectangle the label placed last reserved.
    const MapRect& lastReserved() const { return lastReserved_; }

    // A label beside a point symbol of `radius` at `p`: the text 6 pixels right of the
    // symbol's edge, centred on it vertically. Gives the text's top-left corner, or nothing
    // when that place is taken.
    std::optional<QPointF> placeBesideSymbol(QPointF p, double radius, QSizeF text, double halo);
    bool besideSymbolMayFit(QPointF p, double radius, QSizeF least, double halo);

    // A label beside a point at `p`, `offsetPixels` away (at least 7): right of it, else
    // left, above or below, the first place that is free. Gives the text's top-left corner,
    // or nothing when all four are taken.
    std::optional<QPointF> placeBesidePoint(QPointF p, double offsetPixels, QSizeF text, double halo);
    bool besidePointMayFit(QPointF p, double offsetPixels, QSizeF least, double halo) const;

    // A label centred on `p`. Gives the text's top-left corner, or nothing when it is taken.
    std::optional<QPointF> placeCentred(QPointF p, QSizeF text, double halo);
    bool centredMayFit(QPointF p, QSizeF least, double halo) const;

    // The label along a line of screen parts (see LineLabelSearch), or nothing: first where
    // it would go, then, once the caller has decided to draw it, reserved and counted.
    std::optional<LineLabelPlace> findAlongLine(std::span<const QPointF> points,
                                                std::span<const std::uint32_t> partEnds, QSizeF text, double halo);
    void reserveAlongLine(const LineLabelPlace& place);
    // Readies the placed labels for line searches that only read them (LineLabelSearch::
    // freeStretches) for texts `textHeight` high with a halo margin of `halo`.
    void prepareLineSearch(double textHeight, double halo);
    // Both in one.
    std::optional<LineLabelPlace> placeAlongLine(std::span<const QPointF> points,
                                                 std::span<const std::uint32_t> partEnds, QSizeF text, double halo);
    // Whether some part of the line is long enough for a text of width `leastWidth`.
    static bool lineMayHold(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds, double leastWidth,
                            double halo);

private:
    // The rectangles tested for a text of `text` size: beside a symbol, in the four slots
    // beside a point (right, left, above, below) with their origins, and centred.
    static MapRect symbolRect(QPointF p, double radius, QSizeF text, double halo);
    static std::array<std::pair<QPointF, MapRect>, 4> slotRects(QPointF p, double offsetPixels, QSizeF text,
                                                                double halo);
    static MapRect centredRect(QPointF p, QSizeF text, double halo);
    // Reserves `tested` grown by `growth` and counts the label.
    void reserve(const MapRect& tested, double growth);

    LabelCollisionGrid placed_;
    LineLabelSearch lineSearch_;
    MapRect lastReserved_;
    int labelCount_ = 0;
    int labelBudget_ = 0;
};

} // namespace formloom
