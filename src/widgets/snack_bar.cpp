/*
 * Shows one plain-text notice at a time in a rounded bar at the bottom centre of a screen widget,
 * and a single-shot timer hides it again. The host is a child of the screen and watches the
 * screen's resizes through an event filter, so place recomputes its geometry while it shows. Each
 * showMessage call restyles the label, places, raises and restarts the timer.
 */
#include "widgets/snack_bar.h"

#include "app/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace formloom {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
} // namespace

SnackBarHost::SnackBarHost(QWidget* screen)
    : QWidget(screen), screen_(screen), label_(new QLabel(this)), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    // Messages often hold a layer name or a path: never read as markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &SnackBarHost::hideMessage);
    // The filter keeps the bar centred and sized to the screen; without it a resize would leave
    // the bar at its old position and width.
    screen->installEventFilter(this);
    hide();
}

void SnackBarHost::showMessage(const QString& message, int durationMs)
{
    const AppTheme& theme = AppTheme::of(this);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, theme.snackBar.text);
    label_->setPalette(palette);
    QFont font = label_->font();
    font.setPixelSize(14);
    label_->setFont(font);
    label_->setText(message);
    place();
    show();
    raise();
    timer_->start(durationMs);
}

void SnackBarHost::hideMessage()
{
    timer_->stop();
    hide();
    label_->clear();
}

QString SnackBarHost::currentMessage() const
{
    return isVisible() ? label_->text() : QString();
}

void SnackBarHost::place()
{
    if (!screen_)
        return;
    // The width is the screen less 16 px on each side, kept between 120 and 560: a 400 px screen
    // gives 368, a 1000 px screen gives 560. The label gets 32 px less, the layout's left and
    // right margins.
    const int width = std::min(kMaxWidth, std::max(120, screen_->width() - 2 * kMargin));
    label_->setFixedWidth(width - 32);
    adjustSize();
    const int height = sizeHint().height();
    setGeometry((screen_->width() - width) / 2, screen_->height() - height - kMargin, width, height);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == screen_ && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.snackBar.background);
    painter.drawRoundedRect(rect(), theme.snackBar.cornerRadius, theme.snackBar.cornerRadius);
}

} // namespace formloom
