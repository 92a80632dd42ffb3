/*
 * Wraps a QLineEdit (for one line) or a QPlainTextEdit in an OutlinedField and debounces edits
 * with a single-shot timer. Each edit goes through edited, which restarts the timer. The timeout,
 * Enter and focus loss (caught by the event filter on the editor) all go through sendNow, which
 * sends only when the text differs from lastValue_. setValue moves lastValue_ from outside and
 * rewrites the editor only when its text differs. Once release has run, edits and sends do
 * nothing.
 */
#include "widgets/property_text_field.h"

#include "widgets/outlined_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

PropertyTextField::PropertyTextField(const QString& label, const QString& value, Sender onSend, int lines,
                                     QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), onSend_(std::move(onSend)), lastValue_(value), shownText_(value)
{
    QWidget* editor = nullptr;
    if (lines <= 1) {
        line_ = new QLineEdit(value);
        // Puts the caret at the end of the initial text.
        line_->setCursorPosition(static_cast<int>(value.size()));
        connect(line_, &QLineEdit::textEdited, this, [this] { edited(); });
        connect(line_, &QLineEdit::returnPressed, this, [this] { sendNow(); });
        editor = line_;
    } else {
        block_ = new QPlainTextEdit();
        block_->setPlainText(value);
        block_->setTabChangesFocus(true);
        block_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        block_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lines up with the text of one-line boxes, which sits 2 pixels in.
        block_->document()->setDocumentMargin(2);
        block_->viewport()->setAutoFillBackground(false);
        connect(block_, &QPlainTextEdit::textChanged, this, [this] { edited(); });
        editor = block_;
    }
    editor->installEventFilter(this);
    frame_ = new OutlinedField(label, editor, this);
    // The frame sets the editor's font; the box is as tall as its lines in that font.
    if (block_ != nullptr)
        block_->setFixedHeight(QFontMetrics(block_->font()).lineSpacing() * std::clamp(lines, 1, 12) + 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    timer_->setSingleShot(true);
    timer_->setInterval(kDebounceMs);
    connect(timer_, &QTimer::timeout, this, [this] { sendNow(); });
}

PropertyTextField::~PropertyTextField()
{
    // Stops the timer before the members are destroyed, so no timeout can send during teardown.
    release();
    // The editor is destroyed later as a child widget; removing the filter stops it from routing
    // its events back to this half-destroyed box.
    editor()->removeEventFilter(this);
}

QString PropertyTextField::label() const
{
    return frame_->label();
}

QString PropertyTextField::text() const
{
    return line_ != nullptr ? line_->text() : block_->toPlainText();
}

QWidget* PropertyTextField::editor() const
{
    return line_ != nullptr ? static_cast<QWidget*>(line_) : block_;
}

void PropertyTextField::edited()
{
    const QString now = text();
    // A multi-line box reports every change of its document, also those made here.
    if (now == shownText_)
        return;
    // replaceText sets shownText_ before changing the editor, so the change signal that
    // setPlainText raises compares equal above and is ignored.
    shownText_ = now;
    // After release, edits still update shownText_ but start no timer.
    if (!released_)
        timer_->start();
}

bool PropertyTextField::hasPendingSend() const
{
    return timer_->isActive();
}

void PropertyTextField::sendNow()
{
    timer_->stop();
    if (released_)
        return;
    const QString now = text();
    // Typing a letter and then deleting it leaves the text equal to lastValue_, so nothing is
    // sent.
    if (now == lastValue_)
        return;
    lastValue_ = now;
    if (onSend_)
        onSend_(now);
}

void PropertyTextField::release()
{
    timer_->stop();
    released_ = true;
}

void PropertyTextField::setValue(const QString& value)
{
    // sameValue_(stored, last) lets a stored value in another spelling count as the one last sent;
    // for example, if it treats " 5" and "5" as alike, receiving "5" after sending " 5" leaves the
    // text alone.
    if (value == lastValue_ || (sameValue_ && sameValue_(value, lastValue_)))
        return;
    // The outside value wins over an edit not yet sent: the pending send is dropped.
    timer_->stop();
    lastValue_ = value;
    // When the text already matches, it is left untouched, so the caret and the selection stay
    // where they are.
    if (text() != value)
        replaceText(value);
}

void PropertyTextField::replaceText(const QString& text)
{
    shownText_ = text;
    if (line_ != nullptr) {
        line_->setText(text); // leaves the caret at the end
        return;
    }
    block_->setPlainText(text);
    block_->moveCursor(QTextCursor::End);
}

void PropertyTextField::focusAtEnd()
{
    editor()->setFocus(Qt::OtherFocusReason);
    if (line_ != nullptr)
        line_->end(false);
    else
        block_->moveCursor(QTextCursor::End);
}

bool PropertyTextField::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the editor sends a pending edit at once; the event is still passed on.
    if (watched == editor() && event->type() == QEvent::FocusOut)
        sendNow();
    return QWidget::eventFilter(watched, event);
}

} // namespace formloom
