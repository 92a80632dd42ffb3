#include "widgets/value_drop_down.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

namespace formloom {

ValueDropDown::ValueDropDown(QWidget* parent) : QComboBox(parent)
{
    setFrame(false);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onPicked_ && index >= 0 && index < entries_.size())
            onPicked_(entries_[index].value);
    });
}

void ValueDropDown::setEntries(const ChoiceList& entries)
{
    if (entries == entries_)
        return;
    const std::optional<QString> shown = value();
    entries_ = entries;
    const QSignalBlocker block(this);
    clear();
    for (const ChoiceEntry& entry : entries_)
        addItem(entry.label);
    setValue(shown);
}

void ValueDropDown::setValue(const std::optional<QString>& value)
{
    int index = -1;
    if (value) {
        for (int i = 0; i < entries_.size(); ++i) {
            if (entries_[i].value == *value) {
                index = i;
                break;
            }
        }
    }
    if (index != currentIndex()) {
        const QSignalBlocker block(this);
        setCurrentIndex(index);
        update();
    }
}

std::optional<QString> ValueDropDown::value() const
{
    const int index = currentIndex();
    if (index < 0 || index >= entries_.size())
        return std::nullopt;
    return entries_[index].value;
}

QString ValueDropDown::shownText() const
{
    const int index = currentIndex();
    return index >= 0 && index < entries_.size() ? entries_[index].label : QString();
}

bool ValueDropDown::pickText(const QString& text)
{
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].label == text) {
            setCurrentIndex(i);
            Q_EMIT activated(i);
            return true;
        }
    }
    return false;
}

QSize ValueDropDown::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(QComboBox::sizeHint().width(), metrics.height() + 8);
}

QSize ValueDropDown::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(QLatin1Char('M')) * 4 + 24, metrics.height() + 8);
}

void ValueDropDown::showPopup()
{
    // The list is a window of its own, which takes no palette from the window it opens
    // over; the drop-down's own palette has a see-through base for its outlined frame.
    QWidget* list = view()->window();
    list->setPalette(window()->palette());
    view()->setPalette(window()->palette());
    QComboBox::showPopup();
}

void ValueDropDown::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor text = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);

    constexpr int kArrowBox = 18;
    // Two pixels in, where the text of a line edit in the same frame begins.
    const QRect textRect = rect().adjusted(2, 0, -kArrowBox - 2, 0);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(shownText(), Qt::ElideRight, textRect.width()));

    // A small solid arrow head pointing down.
    const QPointF centre(width() - kArrowBox / 2.0, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(centre.x() - 4.5, centre.y() - 2.25);
    arrow.lineTo(centre.x() + 4.5, centre.y() - 2.25);
    arrow.lineTo(centre.x(), centre.y() + 2.75);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText));
    painter.drawPath(arrow);
}

void ValueDropDown::wheelEvent(QWheelEvent* event)
{
    // Scrolling a form over a drop-down must not change what it stores.
    event->ignore();
}

} // namespace formloom
