#pragma once
// An in-window modal dialog: a scrim over the whole screen with a card holding a title, a
// message or other content and a row of buttons. A dismissible dialog closes on Escape and
// on a click outside the card; a non-dismissible one only through its own buttons.
#include "widgets/icons.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace formloom {

class AppButton;

class ModalDialog : public QWidget {
    Q_OBJECT
public:
    // A dialog over `screen` (it covers the screen's whole area). Not shown until open().
    // Its title, message and text labels show their texts as plain text, never as markup.
    ModalDialog(QWidget* screen, const QString& title, bool dismissible);

    // Shows `icon` in front of the title, 10 away from it.
    void setTitleIcon(const QPixmap& icon);
    // Shows `icon` in `style` in front of the title, in the theme's primary colour, which
    // it follows when the theme changes while the dialog is open.
    void setTitleIcon(Icon icon, IconStyle style);
    // Sets the message text under the title.
    void setMessage(const QString& message);
    // Puts `content` under the title (in place of a message); the dialog takes it over.
    void setContent(QWidget* content);
    // Adds a button at the right end of the button row; a click runs `onClick` (after which
    // the dialog closes unless `keepOpen`). `primary` draws it filled, as the main action, which
    // Enter activates while it is enabled; the others are text buttons.
    AppButton* addButton(const QString& text, std::function<void()> onClick = {}, bool primary = false,
                         bool keepOpen = false);
    // Width of the card in logical pixels (default 420).
    void setCardWidth(int width);

    // Shows the dialog on top of everything else on the screen and gives it focus.
    void open();
    // Closes and deletes the dialog, then runs the closed callback.
    void closeDialog();
    // Runs when the dialog has closed, by any way.
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    QString title() const;
    QString message() const;
    bool isDismissible() const { return dismissible_; }

    // A dismissible dialog with `message` and one "Close" button.
    static ModalDialog* showMessage(QWidget* screen, const QString& title, const QString& message);

    // The card's inner margins on the left and the right together: a card holding content
    // `w` wide is `w + kCardMargins` wide.
    static constexpr int kCardMargins = 48;

    // A word-wrapped plain text of a dialog's content at `pixelSize` logical pixels and `weight`.
    static QLabel* textLabel(const QString& text, QWidget* parent, int pixelSize = 14,
                             QFont::Weight weight = QFont::Normal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* screen_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    QHBoxLayout* titleRow_;
    QLabel* titleIcon_;
    QLabel* title_;
    QLabel* message_;
    QWidget* content_ = nullptr;
    QHBoxLayout* buttons_;
    QPointer<AppButton> primary_;
    bool dismissible_;
    bool closing_ = false;
    std::function<void()> onClosed_;
};

} // namespace formloom
