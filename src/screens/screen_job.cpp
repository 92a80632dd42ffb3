/*
 * The watcher behind runScreenJob: a QObject parented to the screen that filters its events. It
 * cancels the shared Feedback on a hide the program itself caused, and again when the watcher is
 * destroyed, either with the screen or by deleteLater.
 */
#include "screens/screen_job.h"

#include <QEvent>

namespace formloom {

namespace {

class ScreenJobWatch : public QObject {
public:
    ScreenJobWatch(QWidget* screen, std::shared_ptr<Feedback> feedback)
        : QObject(screen), feedback_(std::move(feedback))
    {
        screen->installEventFilter(this);
    }
    ~ScreenJobWatch() override { feedback_->cancel(); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's own hide events (a window minimised) leave the screen shown.
        if (event->type() == QEvent::Hide && !event->spontaneous())
            feedback_->cancel();
        return QObject::eventFilter(watched, event);
    }

private:
    std::shared_ptr<Feedback> feedback_;
};

} // namespace

QObject* watchScreenForJob(QWidget* screen, std::shared_ptr<Feedback> feedback)
{
    return new ScreenJobWatch(screen, std::move(feedback));
}

} // namespace formloom
