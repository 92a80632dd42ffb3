#pragma once
// Tells taps from drags and pinches among the pointers on a map (a mouse button, or the
// fingers on a touch screen), and reports them as one scale gesture serves both: a start,
// updates with the scale relative to the start and the focal point's movement since the
// previous update, and an end. One pointer that moves no farther than its slop before it is
// lifted is a tap. When a finger is added or lifted during a gesture, that gesture ends and
// a new one starts with the fingers that remain, so the scale always compares like with like.
#include <QPointF>

#include <functional>
#include <map>

namespace formloom {

class MapGestureTracker {
public:
    struct Handlers {
        // A tap's press: the pointer is held in place, or released before that was reported.
        std::function<void()> tapDown;
        // A tap released at `position`.
        std::function<void(QPointF position)> tapUp;
        std::function<void()> gestureStart;
        // `scale` relative to the gesture's start; `focalMove` since the previous update.
        std::function<void(double scale, QPointF focalMove)> gestureUpdate;
        std::function<void()> gestureEnd;
    };

    explicit MapGestureTracker(Handlers handlers) : handlers_(std::move(handlers)) {}

    // A pointer went down; a lone one becomes a tap unless it moves farther than `slop`.
    void pointerDown(int id, QPointF position, double slop);
    void pointerMove(int id, QPointF position);
    void pointerUp(int id, QPointF position);
    // Every pointer is gone without a tap (a cancelled touch sequence).
    void cancel();
    // The press of a possible tap has been held a while: its press is reported now.
    void pressHeld();

    bool isGesturing() const { return gesturing_; }
    // Whether a lone pointer is down that may still become a tap.
    bool isTapPending() const { return tapCandidate_; }
    std::size_t pointerCount() const { return pointers_.size(); }

private:
    void startGesture(QPointF focalFrom);
    void endGesture();
    QPointF focal() const;
    double span(QPointF centre) const;

    Handlers handlers_;
    std::map<int, QPointF> pointers_;
    bool gesturing_ = false;
    bool tapCandidate_ = false;
    bool tapDownReported_ = false;
    QPointF pressPosition_;
    double slop_ = 0.0;
    QPointF lastFocal_;
    double initialSpan_ = 0.0;
};

} // namespace formloom
