/*
 * Turns pointer events into tap and gesture callbacks. `pointers_` holds each down pointer's
 * position by id. The tap state (`tapCandidate_`, `tapDownReported_`, `pressPosition_`, `slop_`)
 * lives only while a lone pointer stays within its slop. `startGesture` resets `lastFocal_` and
 * `initialSpan_` whenever the set of pointers changes. Each update's scale is the current `span`
 * over `initialSpan_`.
 */
#include "map_view/map_gesture_tracker.h"

#include <cmath>

namespace formloom {

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

void MapGestureTracker::pointerDown(int id, QPointF position, double slop)
{
    pointers_[id] = position;
    if (pointers_.size() == 1 && !gesturing_) {
        tapCandidate_ = true;
        tapDownReported_ = false;
        pressPosition_ = position;
        slop_ = slop;
        return;
    }
    // A second finger: no tap any more, and the gesture compares against the new set.
    tapCandidate_ = false;
    // The running gesture ends first, so the new one measures its scale against the new set of
    // pointers.
    if (gesturing_)
        endGesture();
    startGesture(focal());
}

void MapGestureTracker::pointerMove(int id, QPointF position)
{
    const auto found = pointers_.find(id);
    if (found == pointers_.end())
        return;
    found->second = position;
    if (tapCandidate_) {
        if (distance(position, pressPosition_) <= slop_)
            return;
        // The drag takes the whole way from the press, so the map stays under the pointer.
        tapCandidate_ = false;
        // `lastFocal_` starts at the press, so the first update moves by the whole way. For
        // example, a press at (10,10) with slop 4 that moves to (16,10) reports a move of (6,0).
        startGesture(pressPosition_);
    }
    if (!gesturing_)
        return;
    const QPointF centre = focal();
    // With a single pointer the span is 0, so the scale stays 1. Two pointers at (0,0) and (10,0)
    // give focal (5,0) and span 5.
    const double scale = initialSpan_ > 0.0 ? span(centre) / initialSpan_ : 1.0;
    const QPointF move = centre - lastFocal_;
    lastFocal_ = centre;
    if (handlers_.gestureUpdate)
        handlers_.gestureUpdate(scale, move);
}

void MapGestureTracker::pointerUp(int id, QPointF position)
{
    if (pointers_.erase(id) == 0)
        return;
    if (gesturing_) {
        endGesture();
        if (!pointers_.empty())
            startGesture(focal());
        return;
    }
    if (tapCandidate_ && pointers_.empty()) {
        tapCandidate_ = false;
        // `tapDown` is reported exactly once, either earlier by `pressHeld` or here, just before
        // `tapUp`.
        if (!tapDownReported_ && handlers_.tapDown)
            handlers_.tapDown();
        if (handlers_.tapUp)
            handlers_.tapUp(position);
    }
}

void MapGestureTracker::cancel()
{
    pointers_.clear();
    tapCandidate_ = false;
    if (gesturing_)
        endGesture();
}

void MapGestureTracker::pressHeld()
{
    if (!tapCandidate_ || tapDownReported_)
        return;
    tapDownReported_ = true;
    if (handlers_.tapDown)
        handlers_.tapDown();
}

void MapGestureTracker::startGesture(QPointF focalFrom)
{
    gesturing_ = true;
    lastFocal_ = focalFrom;
    // The span is measured at the current focal point, not `focalFrom`, so every gesture starts at
    // scale 1.
    initialSpan_ = span(focal());
    if (handlers_.gestureStart)
        handlers_.gestureStart();
}

void MapGestureTracker::endGesture()
{
    gesturing_ = false;
    if (handlers_.gestureEnd)
        handlers_.gestureEnd();
}

QPointF MapGestureTracker::focal() const
{
    QPointF sum;
    for (const auto& [id, position] : pointers_)
        sum += position;
    // With no pointers this returns (0,0) instead of dividing by zero.
    return pointers_.empty() ? sum : sum / static_cast<double>(pointers_.size());
}

double MapGestureTracker::span(QPointF centre) const
{
    if (pointers_.size() < 2)
        return 0.0;
    double sum = 0.0;
    for (const auto& [id, position] : pointers_)
        sum += distance(position, centre);
    return sum / static_cast<double>(pointers_.size());
}

} // namespace formloom
