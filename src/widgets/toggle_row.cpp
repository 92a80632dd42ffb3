/*
 * Makes a checkable button with a 13 px font that reports user flips through onToggled_ and takes
 * states set from code silently.
 */
#include "widgets/toggle_row.h"

#include <QEvent>

namespace formloom {

ToggleRow::ToggleRow(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
    // clicked fires only for user clicks and keys, so states set through setChecked never reach
    // onToggled_.
    connect(this, &QAbstractButton::clicked, this, [this](bool on) {
        if (onToggled_)
            onToggled_(on);
    });
}

void ToggleRow::setOn(bool on)
{
    if (on == isChecked())
        return;
    const QSignalBlocker block(this);
    setChecked(on);
}

void ToggleRow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace formloom
