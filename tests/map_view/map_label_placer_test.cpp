// Where the labels of a pass go: the rectangles each routine tests and reserves, the slots
// beside points, the budget, and the search along lines.
#include "map_view/map_label_placer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

using namespace formloom;

namespace {

constexpr double kPi = std::numbers::pi;

MapLabelPlacer passOver(QSizeF view = QSizeF(1000, 700))
{
    MapLabelPlacer placer;
    placer.beginPass(view);
    return placer;
}

// Whether `r` collides with a reserved rectangle.
bool taken(const MapLabelPlacer& placer, const MapRect& r)
{
    return placer.placed().collides(r);
}

struct Line {
    std::vector<QPointF> points;
    std::vector<std::uint32_t> ends;
};

Line lineOf(std::vector<std::vector<QPointF>> parts)
{
    Line line;
    for (const auto& part : parts) {
        line.points.insert(line.points.end(), part.begin(), part.end());
        line.ends.push_back(static_cast<std::uint32_t>(line.points.size()));
    }
    return line;
}

} // namespace

TEST(MapLabelPlacer, PointSymbolLabel)
{
    // P = (100, 100), point size 8 (radius 4), a text of 40 by 16, halo off.
    MapLabelPlacer placer = passOver();
    const std::optional<QPointF> origin = placer.placeBesideSymbol(QPointF(100, 100), 4, QSizeF(40, 16), 0);
    ASSERT_TRUE(origin);
    EXPECT_EQ(*origin, QPointF(110, 92));
    EXPECT_EQ(placer.labelCount(), 1);
    // Reserved: (106, 88) to (154, 112); its edges are where a touching rectangle still fits.
    EXPECT_TRUE(taken(placer, MapRect{153.9, 100, 160, 101}));
    EXPECT_FALSE(taken(placer, MapRect{154, 100, 160, 101}));
    EXPECT_FALSE(taken(placer, MapRect{100, 100, 106, 101}));
    EXPECT_TRUE(taken(placer, MapRect{100, 100, 106.1, 101}));
    EXPECT_FALSE(taken(placer, MapRect{120, 112, 130, 120}));
    EXPECT_FALSE(taken(placer, MapRect{120, 80, 130, 88}));
    EXPECT_TRUE(taken(placer, MapRect{120, 80, 130, 88.1}));

    // The tested rectangle was (108, 90) to (152, 110). A second label whose tested left
    // edge (P.x + 4 + 6 - 2) is the reserved right edge fits; a tenth of a pixel further left,
    // it does not.
    MapLabelPlacer nudged = placer;
    EXPECT_TRUE(placer.placeBesideSymbol(QPointF(146, 100), 4, QSizeF(40, 16), 0));
    EXPECT_EQ(placer.labelCount(), 2);
    EXPECT_FALSE(nudged.placeBesideSymbol(QPointF(145.9, 100), 4, QSizeF(40, 16), 0));
    EXPECT_EQ(nudged.labelCount(), 1);
}

TEST(MapLabelPlacer, HaloWidensTheMargins)
{
    // With a halo of 2 the tested margin is 2·2 + 2 = 6, the reserved one 8.
    MapLabelPlacer placer = passOver();
    ASSERT_TRUE(placer.placeBesideSymbol(QPointF(100, 100), 4, QSizeF(40, 16), 2));
    // Text at (110, 92): reserved from (102, 84) to (158, 116).
    EXPECT_FALSE(taken(placer, MapRect{158, 100, 170, 101}));
    EXPECT_TRUE(taken(placer, MapRect{157.9, 100, 170, 101}));
    EXPECT_FALSE(taken(placer, MapRect{90, 100, 102, 101}));
    EXPECT_FALSE(taken(placer, MapRect{120, 116, 130, 120}));
}

TEST(MapLabelPlacer, PointBesideSlots)
{
    const QSizeF text(40, 16);
    const QPointF p(500, 300);
    // Origins right, left, above and below with the least gap of 7.
    const QPointF slots[] = {{507, 292}, {453, 292}, {480, 277}, {480, 307}};
    const struct {
        const char* name;
        double offsetPixels;
        int alreadyTaken;
        std::optional<QPointF> origin;
    } cases[] = {
        {"offset 0 uses a gap of 7", 0, 0, slots[0]},
        {"offset NaN uses a gap of 7", NAN, 0, slots[0]},
        {"offset 12", 12, 0, QPointF(512, 292)},
        {"right taken", 0, 1, slots[1]},
        {"right and left taken", 0, 2, slots[2]},
        {"all but below taken", 0, 3, slots[3]},
        {"all four taken", 0, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapLabelPlacer placer = passOver();
        // Each slot taken by a small label (4 by 4 reserved) at the centre of its text box.
        for (int i = 0; i < c.alreadyTaken; ++i)
            ASSERT_TRUE(placer.placeCentred(slots[i] + QPointF(20, 8), QSizeF(0, 0), -1.5));
        const int before = placer.labelCount();
        if (c.origin)
            EXPECT_TRUE(placer.besidePointMayFit(p, c.offsetPixels, QSizeF(), 0));
        EXPECT_EQ(placer.placeBesidePoint(p, c.offsetPixels, text, 0), c.origin);
        EXPECT_EQ(placer.labelCount(), before + (c.origin ? 1 : 0));
    }
}

TEST(MapLabelPlacer, PointBesideReservesGrownByThree)
{
    MapLabelPlacer placer = passOver();
    ASSERT_EQ(placer.placeBesidePoint(QPointF(500, 300), 0, QSizeF(40, 16), 0), QPointF(507, 292));
    // Tested (505, 290) to (549, 310); reserved (502, 287) to (552, 313).
    EXPECT_FALSE(taken(placer, MapRect{552, 300, 560, 301}));
    EXPECT_TRUE(taken(placer, MapRect{551.9, 300, 560, 301}));
    EXPECT_FALSE(taken(placer, MapRect{520, 313, 530, 320}));
}

TEST(MapLabelPlacer, CentredLabel)
{
    MapLabelPlacer placer = passOver();
    ASSERT_EQ(placer.placeCentred(QPointF(300, 200), QSizeF(40, 16), 1), QPointF(280, 192));
    // Margin 2·1 + 3 = 5: tested (275, 187) to (325, 213); reserved (273, 185) to (327, 215).
    EXPECT_FALSE(taken(placer, MapRect{327, 200, 330, 201}));
    EXPECT_TRUE(taken(placer, MapRect{326.9, 200, 330, 201}));
    // A label whose tested rectangle's left edge is the reserved right edge is placed.
    EXPECT_TRUE(placer.placeCentred(QPointF(327 + 5 + 20, 200), QSizeF(40, 16), 1));
    EXPECT_FALSE(placer.placeCentred(QPointF(327 + 5 + 19.9, 200), QSizeF(40, 16), 1));
    EXPECT_FALSE(placer.centredMayFit(QPointF(300, 200), QSizeF(), 1));
    EXPECT_TRUE(placer.centredMayFit(QPointF(300, 240), QSizeF(), 1));
    EXPECT_FALSE(placer.centredMayFit(QPointF(300, 240), QSizeF(20, 42), 1));
}

TEST(MapLabelPlacer, BudgetByViewArea)
{
    MapLabelPlacer placer = passOver(QSizeF(600, 400));
    EXPECT_EQ(placer.labelBudget(), 60);
    for (int i = 0; i < 60; ++i) {
        EXPECT_FALSE(placer.budgetSpent());
        ASSERT_TRUE(placer.placeBesideSymbol(QPointF(10, 30.0 * i), 4, QSizeF(20, 10), 0));
    }
    EXPECT_TRUE(placer.budgetSpent());
    // Labels that do not honour the budget still place, and count.
    EXPECT_TRUE(placer.placeBesideSymbol(QPointF(300, 30), 4, QSizeF(20, 10), 0));
    const Line line = lineOf({{{100, 300}, {400, 300}}});
    EXPECT_TRUE(placer.placeAlongLine(line.points, line.ends, QSizeF(60, 16), 2));
    EXPECT_EQ(placer.labelCount(), 62);
    placer.beginPass(QSizeF(1000, 700));
    EXPECT_EQ(placer.labelCount(), 0);
    EXPECT_EQ(placer.labelBudget(), 108);
    EXPECT_EQ(placer.placed().size(), 0u);
}

TEST(MapLabelPlacer, LinesAlongTheirMiddle)
{
    // Text 60 by 16 with a halo of 2: need 72; lift 16/2 + 2 + 2 = 12; box 68 by 24.
    const QSizeF text(60, 16);
    const struct {
        const char* name;
        std::vector<std::vector<QPointF>> parts;
        std::optional<QPointF> centre;
        double angle;
    } cases[] = {
        {"left to right: at the middle, above", {{{100, 200}, {200, 200}}}, QPointF(150, 188), 0},
        {"right to left: upright, above", {{{200, 200}, {100, 200}}}, QPointF(150, 188), 0},
        {"through many points", {{{100, 200}, {130, 200}, {160, 200}, {200, 200}}}, QPointF(150, 188), 0},
        {"down the screen: a quarter turn clockwise, left", {{{300, 100}, {300, 200}}}, QPointF(288, 150), kPi / 2},
        {"up the screen: a quarter turn anticlockwise, right", {{{300, 200}, {300, 100}}}, QPointF(312, 150),
         -kPi / 2},
        {"shorter than need", {{{100, 200}, {171, 200}}}, std::nullopt, 0},
        {"exactly need", {{{100, 200}, {172, 200}}}, QPointF(136, 188), 0},
        {"a short part offers nothing, the long one takes it", {{{0, 50}, {50, 50}}, {{100, 200}, {200, 200}}},
         QPointF(150, 188), 0},
        {"no part long enough", {{{0, 50}, {50, 50}}, {{100, 200}, {150, 200}}}, std::nullopt, 0},
        {"one point parts", {{{0, 50}}, {{100, 200}}}, std::nullopt, 0},
        {"a tight hairpin is too curved", {{{100, 200}, {140, 200}, {100, 201}}}, std::nullopt, 0},
        {"all points the same", {{{100, 200}, {100, 200}, {100, 200}}}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapLabelPlacer placer = passOver();
        const Line line = lineOf(c.parts);
        const std::optional<LineLabelPlace> place = placer.placeAlongLine(line.points, line.ends, text, 2);
        ASSERT_EQ(place.has_value(), c.centre.has_value());
        EXPECT_EQ(placer.labelCount(), c.centre ? 1 : 0);
        if (!place)
            continue;
        EXPECT_NEAR(place->centre.x(), c.centre->x(), 1e-9);
        EXPECT_NEAR(place->centre.y(), c.centre->y(), 1e-9);
        EXPECT_NEAR(place->angleRadians, c.angle, 1e-12);
    }
}

TEST(MapLabelPlacer, LineLabelTakesTheNextBestFreeCandidate)
{
    // On a 100-pixel line (need 72, n = 6) only the distances 50, 42.86 and 57.14 fit, with
    // scores 1001, 993.86 and 993.86. Taking the middle and 57.14 leaves 42.86.
    const QSizeF text(60, 16);
    const Line line = lineOf({{{0, 200}, {100, 200}}});
    MapLabelPlacer placer = passOver();
    // Box half-width 34 round each centre: 50 spans 16..84, 57.14 spans 23.14..91.14, 42.86
    // spans 8.86..76.86. An empty text without margin reserves 77 to 81: it takes the first
    // two only.
    ASSERT_TRUE(placer.placeCentred(QPointF(79, 188), QSizeF(0, 0), -1.5));
    const std::optional<LineLabelPlace> place = placer.placeAlongLine(line.points, line.ends, text, 2);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->centre.x(), 300.0 / 7.0, 1e-9);
    EXPECT_NEAR(place->centre.y(), 188, 1e-9);

    // With 42.86 taken as well, nothing on this line fits.
    MapLabelPlacer crowded = passOver();
    ASSERT_TRUE(crowded.placeCentred(QPointF(79, 188), QSizeF(0, 0), -1.5));
    ASSERT_TRUE(crowded.placeCentred(QPointF(10, 188), QSizeF(0, 0), -1.5));
    EXPECT_FALSE(crowded.placeAlongLine(line.points, line.ends, text, 2));
}

TEST(MapLabelPlacer, LineLabelReservesTheTurnedBoxGrownByTwo)
{
    // A vertical line down the screen: the box of 68 by 24 turned a quarter: 24 wide, 68 high
    // round (288, 150); reserved from (274, 114) to (302, 186).
    MapLabelPlacer placer = passOver();
    const Line line = lineOf({{{300, 100}, {300, 200}}});
    ASSERT_TRUE(placer.placeAlongLine(line.points, line.ends, QSizeF(60, 16), 2));
    EXPECT_TRUE(taken(placer, MapRect{301.9, 150, 310, 151}));
    EXPECT_FALSE(taken(placer, MapRect{302, 150, 310, 151}));
    EXPECT_FALSE(taken(placer, MapRect{270, 186, 280, 190}));
    EXPECT_TRUE(taken(placer, MapRect{270, 185.9, 280, 190}));
    EXPECT_FALSE(taken(placer, MapRect{270, 110, 274, 120}));
}

TEST(MapLabelPlacer, LineMayHoldOnlyWithAPartLongEnoughForAnEmptyText)
{
    // An empty text with a halo of 2 needs 12 pixels of line.
    const struct {
        std::vector<std::vector<QPointF>> parts;
        bool mayHold;
    } cases[] = {
        {{{{0, 0}, {11.9, 0}}}, false},
        {{{{0, 0}, {12, 0}}}, true},
        {{{{0, 0}, {6, 0}}, {{0, 0}, {6, 0}, {6, 8}}}, true},
        {{{{0, 0}}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const Line line = lineOf(c.parts);
        EXPECT_EQ(MapLabelPlacer::lineMayHold(line.points, line.ends, 0, 2), c.mayHold) << line.points.size();
    }
}

TEST(MapLabelPlacer, MayFitAgreesWithPlacingWhereItSaysNo)
{
    // Wherever the quick test says no for a least size, placing a text of that size or
    // larger fails too; and it says no somewhere.
    MapLabelPlacer placer = passOver();
    for (int i = 0; i < 40; ++i)
        placer.placeCentred(QPointF(25.0 * i, 20.0 * (i % 7)), QSizeF(30, 12), 0);
    const QSizeF least(0, 14);
    const QSizeF sizes[] = {{0, 14}, {5, 14}, {80, 20}, {300, 40}};
    int refused = 0;
    for (int x = 0; x < 1000; x += 7) {
        for (int y = 0; y < 160; y += 5) {
            const QPointF p(x, y);
            const bool symbol = placer.besideSymbolMayFit(p, 4, least, 1);
            const bool beside = placer.besidePointMayFit(p, 8, least, 1);
            const bool centred = placer.centredMayFit(p, least, 1);
            refused += !symbol + !beside + !centred;
            for (const QSizeF size : sizes) {
                MapLabelPlacer a = placer;
                if (!symbol)
                    EXPECT_FALSE(a.placeBesideSymbol(p, 4, size, 1));
                if (!beside)
                    EXPECT_FALSE(a.placeBesidePoint(p, 8, size, 1));
                if (!centred)
                    EXPECT_FALSE(a.placeCentred(p, size, 1));
            }
        }
    }
    EXPECT_GT(refused, 1000);
}
