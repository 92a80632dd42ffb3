#pragma once
// Turning the test thread's event loop until something has happened: answers on channels,
// results handed back from workers and timers all arrive through it.
#include <QCoreApplication>
#include <QDeadlineTimer>

namespace formloom::test {

// Processes events until `done` holds or `timeoutMs` has passed; returns `done`'s last value.
template <typename Predicate>
bool processEventsUntil(Predicate done, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes the events that are due now, those they post included, a few rounds deep.
inline void processPendingEvents()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace formloom::test
