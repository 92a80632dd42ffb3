#pragma once
// A labelled text box that sends its text after a pause in typing. Each edit restarts a
// 350 ms wait, after which the text is sent; Enter (in a one-line box) and leaving the box
// send at once. A text equal to the last value sent or received is never sent, so a
// property only hears of real changes. A new value from outside replaces the text, with
// the caret at its end, only when it differs from that last value, so the user's own
// edits coming back leave the text, the caret and the focus alone.
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace formloom {

class OutlinedField;

class PropertyTextField : public QWidget {
public:
    using Sender = std::function<void(const QString& text)>;
    static constexpr int kDebounceMs = 350;

    // A box of `lines` visible lines (1 gives a one-line box) under `label`, holding `value`.
    PropertyTextField(const QString& label, const QString& value, Sender onSend, int lines = 1,
                      QWidget* parent = nullptr);
    // Sends nothing more: a pending send goes with the box.
    ~PropertyTextField() override;

    QString label() const;
    // The text in the box now.
    QString text() const;
    // The last value sent or received.
    const QString& lastValue() const { return lastValue_; }

    // Takes in a stored value: one that differs from the last value cancels a pending send
    // and replaces the text (caret at the end) when the text differs from it.
    void setValue(const QString& value);

    // Counts a stored value as this box's own edit coming back when `same(stored, last)`
    // holds, so a value the property stores in another spelling leaves the text alone.
    void setSameValue(std::function<bool(const QString& stored, const QString& last)> same)
    {
        sameValue_ = std::move(same);
    }

    // Whether an edit is waiting for its pause to end.
    bool hasPendingSend() const;
    // Cancels a pending send and sends the current text now (nothing when it is unchanged).
    void sendNow();
    // Cancels a pending send and sends nothing more: the box is about to go away.
    void release();

    // The editing widget (a QLineEdit for one line, else a QPlainTextEdit).
    QWidget* editor() const;
    // Gives the box the keyboard focus with the caret at the end of the text.
    void focusAtEnd();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited();
    void replaceText(const QString& text);

    OutlinedField* frame_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* block_ = nullptr;
    QTimer* timer_;
    Sender onSend_;
    std::function<bool(const QString&, const QString&)> sameValue_;
    QString lastValue_;
    QString shownText_; // the text after the last edit, to tell edits from other changes
    bool released_ = false;
};

} // namespace formloom
