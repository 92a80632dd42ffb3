/*
 * Keeps a list of label/value entries in step with the combo box's items, so an item index is also
 * an index into entries_. Changes made from code (setEntries, setValue) run under a signal
 * blocker. Only activated reaches onPicked_ with the entry's value: Qt emits it for user picks,
 * and pickText emits it itself. The size hints fix the height at the font height plus 8. Wheel
 * events are ignored, so they pass to the parent.
 */
#include "widgets/value_drop_down.h"

#include <QWheelEvent>

namespace formloom {

ValueDropDown::ValueDropDown(QWidget* parent) : ThemedComboBox(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(4);
    // The range check drops an index of -1. A pick made while no callback is set is also dropped.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (onPicked_ && index >= 0 && index < entries_.size())
            onPicked_(entries_[index].value);
    });
}

void ValueDropDown::setEntries(const ChoiceList& entries)
{
    // Equal entries return early, so the items are not rebuilt.
    if (entries == entries_)
        return;
    // Read before entries_ changes, because value() looks the index up in entries_. For example,
    // if "b" is shown at index 1 and the new entries are ["b","c"], "b" ends up shown at index 0.
    const std::optional<QString> shown = value();
    entries_ = entries;
    const QSignalBlocker block(this);
    clear();
    for (const ChoiceEntry& entry : entries_)
        addItem(entry.label);
    // Adding to the emptied box makes item 0 current, so the old value is looked up again. The
    // index becomes -1 when no new entry has that value.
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
            // setCurrentIndex does not emit activated, so it is emitted here to follow the same
            // path as a user pick, onPicked_ included.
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
    // With a 16-pixel font line the height is 24.
    return QSize(QComboBox::sizeHint().width(), metrics.height() + 8);
}

QSize ValueDropDown::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Four 'M' advances plus 24 for the arrow and padding, to match setMinimumContentsLength(4).
    // For example, a 10-pixel 'M' gives a width of 64.
    return QSize(metrics.horizontalAdvance(QLatin1Char('M')) * 4 + 24, metrics.height() + 8);
}

void ValueDropDown::wheelEvent(QWheelEvent* event)
{
    // Scrolling a form over a drop-down must not change what it stores.
    event->ignore();
}

} // namespace formloom
