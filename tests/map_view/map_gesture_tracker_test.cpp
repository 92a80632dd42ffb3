// Taps, drags and pinches told apart among the pointers on a map.
#include "map_view/map_gesture_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formloom;

namespace {

struct Recorder {
    std::vector<std::string> events;
    std::vector<double> scales;
    QPointF moved;
    QPointF tappedAt;

    MapGestureTracker tracker()
    {
        // The handlers run in order tapDown, tapUp, start, update and end. update adds each move,
        // so moved holds the whole translation.
        return MapGestureTracker(MapGestureTracker::Handlers{[this] { events.push_back("tapDown"); },
                                                             [this](QPointF at) {
                                                                 events.push_back("tapUp");
                                                                 tappedAt = at;
                                                             },
                                                             [this] { events.push_back("start"); },
                                                             [this](double scale, QPointF move) {
                                                                 events.push_back("update");
                                                                 scales.push_back(scale);
                                                                 moved += move;
                                                             },
                                                             [this] { events.push_back("end"); }});
    }
};

using Events = std::vector<std::string>;

} // namespace

TEST(MapGestureTracker, TapsStayWithinTheirSlop)
{
    Recorder r;
    MapGestureTracker t = r.tracker();
    t.pointerDown(1, {10, 10}, 3);
    // A move of (2, 1) stays within the slop, so the press is still a tap.
    t.pointerMove(1, {12, 11});
    t.pointerUp(1, {12, 11});
    EXPECT_EQ(r.events, (Events{"tapDown", "tapUp"}));
    EXPECT_EQ(r.tappedAt, QPointF(12, 11));

    // A held press reports its press once, before the release.
    r.events.clear();
    t.pointerDown(1, {10, 10}, 3);
    // Repeated holds report tapDown only once.
    t.pressHeld();
    t.pressHeld();
    t.pointerUp(1, {10, 10});
    EXPECT_EQ(r.events, (Events{"tapDown", "tapUp"}));

    // A cancelled sequence is no tap.
    r.events.clear();
    t.pointerDown(1, {10, 10}, 3);
    // Cancel reports nothing and forgets the pointer.
    t.cancel();
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(t.pointerCount(), 0u);
}

TEST(MapGestureTracker, DragsTakeTheWholeWayFromThePress)
{
    Recorder r;
    MapGestureTracker t = r.tracker();
    t.pointerDown(1, {10, 10}, 3);
    // Ten pixels is past the slop, so the drag starts here. The updates still add up to the whole
    // way from (10, 10) to (50, 30).
    t.pointerMove(1, {20, 10});
    t.pointerMove(1, {50, 30});
    t.pointerUp(1, {50, 30});
    EXPECT_EQ(r.events, (Events{"start", "update", "update", "end"}));
    EXPECT_EQ(r.moved, QPointF(40, 20));
    // With one pointer the scale stays 1.
    EXPECT_EQ(r.scales, (std::vector<double>{1, 1}));
}

TEST(MapGestureTracker, PinchesScaleAgainstTheFingersAtTheStart)
{
    Recorder r;
    MapGestureTracker t = r.tracker();
    t.pointerDown(1, {100, 100}, 18);
    t.pointerDown(2, {200, 100}, 18);
    // Spread from 100 apart to 200 apart, about a fixed centre.
    for (int i = 1; i <= 10; ++i) {
        t.pointerMove(1, {100 - 5.0 * i, 100});
        t.pointerMove(2, {200 + 5.0 * i, 100});
    }
    EXPECT_NEAR(r.scales.back(), 2.0, 1e-12);
    EXPECT_NEAR(r.moved.x(), 0.0, 1e-12);

    // Lifting one finger ends the pinch and goes on as a drag of the other.
    r.events.clear();
    // The pinch ends and a one-finger drag starts from the finger that stayed down.
    t.pointerUp(2, {250, 100});
    EXPECT_EQ(r.events, (Events{"end", "start"}));
    t.pointerMove(1, {60, 120});
    // The new drag measures against one finger again, so the scale is 1.
    EXPECT_EQ(r.scales.back(), 1.0);
    t.pointerUp(1, {60, 120});
    EXPECT_EQ(r.events.back(), "end");
    EXPECT_FALSE(t.isGesturing());
    EXPECT_FALSE(t.isTapPending());
}
