/*
 * Builds and runs an in-window modal dialog: a widget covering its screen that paints a
 * translucent scrim and a rounded card, with the card's title row, message, optional content and
 * button row in one vertical layout. open() places and raises the dialog and takes focus. Resizes
 * of the screen and layout requests of the card re-place the card while the dialog is visible.
 * Escape, Enter, presses on the scrim and button clicks all end in closeDialog, which hides the
 * dialog, schedules its deletion and then runs the closed callback once.
 */
#include "widgets/modal_dialog.h"

#include "app/app_theme.h"
#include "widgets/app_button.h"
#include "widgets/icon_view.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace formloom {

ModalDialog::ModalDialog(QWidget* screen, const QString& title, bool dismissible)
    : QWidget(screen), screen_(screen), card_(new QWidget(this)), dismissible_(dismissible)
{
    // Strong focus lets open() give the dialog keyboard focus, so Escape and Enter reach
    // keyPressEvent when no child takes them.
    setFocusPolicy(Qt::StrongFocus);
    // Stays hidden until open(), which places the card before showing it.
    hide();
    const AppTheme& theme = AppTheme::of(screen);

    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(24, 22, 24, 16);
    cardLayout_->setSpacing(14);
    auto* titleRow = new QHBoxLayout();
    titleRow_ = titleRow;
    titleRow->setSpacing(10);
    titleIcon_ = new QLabel(card_);
    titleIcon_->hide();
    // The icon label sits first in the title row and stays hidden until a non-null pixmap is set.
    titleRow->addWidget(titleIcon_, 0, Qt::AlignVCenter);
    // Titles and messages often hold a layer, field or file name: never read as markup.
    title_ = new QLabel(card_);
    title_->setTextFormat(Qt::PlainText);
    title_->setText(title);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setWordWrap(true);
    // A dialog without a title (a progress notice) starts with its content.
    title_->setVisible(!title.isEmpty());
    titleRow->addWidget(title_, 1);
    cardLayout_->addLayout(titleRow);
    message_ = new QLabel(card_);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont messageFont = message_->font();
    messageFont.setPixelSize(14);
    message_->setFont(messageFont);
    message_->hide();
    cardLayout_->addWidget(message_);
    buttons_ = new QHBoxLayout();
    // The stretch comes before any button, so every button added later is pushed to the right end,
    // in the order the buttons are added.
    buttons_->addStretch(1);
    buttons_->setSpacing(8);
    // Layout order in the card is title row at index 0, message at 1 and button row at 2, which is
    // why setContent inserts at index 2.
    cardLayout_->addLayout(buttons_);

    QPalette palette = card_->palette();
    palette.setColor(QPalette::Window, theme.dialogBackground);
    card_->setPalette(palette);
    card_->setFixedWidth(420);
    // Resizes of the screen and layout requests of the card come back through eventFilter to
    // re-place the card.
    screen->installEventFilter(this);
    card_->installEventFilter(this);
}

void ModalDialog::setTitleIcon(const QPixmap& icon)
{
    titleIcon_->setPixmap(icon);
    titleIcon_->setVisible(!icon.isNull());
}

void ModalDialog::setTitleIcon(Icon icon, IconStyle style)
{
    // The view is inserted at the front of the title row and the pixmap label is hidden, so only
    // this icon shows before the title.
    titleIcon_->hide();
    auto* view = new IconView(icon, 24, card_);
    view->setObjectName(QStringLiteral("dialogTitleIcon"));
    view->setIconStyle(style);
    view->setForegroundRole(text_role::primary);
    titleRow_->insertWidget(0, view, 0, Qt::AlignVCenter);
}

void ModalDialog::setMessage(const QString& message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void ModalDialog::setContent(QWidget* content)
{
    // A previous content widget is only scheduled for deletion, so it stays valid until control
    // returns to the event loop.
    if (content_ != nullptr)
        content_->deleteLater();
    content_ = content;
    content_->setParent(card_);
    // Index 2 puts the content after the title row and the message and before the button row.
    cardLayout_->insertWidget(2, content_);
}

AppButton* ModalDialog::addButton(const QString& text, std::function<void()> onClick, bool primary, bool keepOpen)
{
    auto* button =
        new AppButton(text, std::nullopt, primary ? AppButton::Style::filled : AppButton::Style::text, card_);
    // When several primary buttons are added, the last one is the one Enter activates.
    if (primary)
        primary_ = button;
    // The callback runs before the dialog closes, so it can still read the dialog's widgets;
    // keepOpen leaves the dialog up, for a button that validates or shows progress.
    connect(button, &QAbstractButton::clicked, this, [this, onClick = std::move(onClick), keepOpen] {
        if (onClick)
            onClick();
        if (!keepOpen)
            closeDialog();
    });
    buttons_->addWidget(button);
    return button;
}

void ModalDialog::setCardWidth(int width)
{
    card_->setFixedWidth(width);
}

void ModalDialog::open()
{
    place();
    show();
    raise();
    // A notice shown just before (a finished operation's, say) stays readable above the
    // backdrop; one shown while the dialog is open comes above it by itself.
    if (screen_ != nullptr) {
        for (SnackBarHost* notice : screen_->findChildren<SnackBarHost*>(Qt::FindDirectChildrenOnly)) {
            if (notice->isVisible())
                notice->raise();
        }
    }
    // Focus goes to the dialog itself, so its own keys and the keys its children leave unhandled
    // land in keyPressEvent.
    setFocus(Qt::PopupFocusReason);
}

void ModalDialog::closeDialog()
{
    // The guard makes a second close, such as an Escape that arrives before deletion, do nothing,
    // so the callback runs at most once.
    if (closing_)
        return;
    closing_ = true;
    hide();
    if (screen_ != nullptr)
        screen_->removeEventFilter(this);
    // The callback is moved out first, which leaves onClosed_ empty; deleteLater only deletes once
    // control returns to the event loop, so the dialog still exists while the callback runs.
    auto onClosed = std::move(onClosed_);
    deleteLater();
    if (onClosed)
        onClosed();
}

QString ModalDialog::title() const
{
    return title_->text();
}

QString ModalDialog::message() const
{
    return message_->text();
}

ModalDialog* ModalDialog::showMessage(QWidget* screen, const QString& title, const QString& message)
{
    auto* dialog = new ModalDialog(screen, title, true);
    dialog->setMessage(message);
    dialog->addButton(QStringLiteral("Close"), {}, true);
    dialog->open();
    return dialog;
}

void ModalDialog::place()
{
    if (screen_ == nullptr)
        return;
    // The dialog covers the whole screen so that its scrim catches every press.
    setGeometry(screen_->rect());
    card_->adjustSize();
    // Wrapped texts need the height that goes with the card's fixed width.
    const int cardHeight =
        card_->hasHeightForWidth() ? card_->heightForWidth(card_->width()) : card_->sizeHint().height();
    // The card is centred across; down the screen it is centred but starts at least 16 from the
    // top. On a 600-high screen a 300-high card starts at 150, and a 700-high one starts at 16
    // rather than at -50.
    card_->setGeometry((width() - card_->width()) / 2, std::max(16, (height() - cardHeight) / 2), card_->width(),
                       cardHeight);
}

bool ModalDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only while visible: a hidden dialog is placed again by open().
    if (watched == screen_ && event->type() == QEvent::Resize && isVisible())
        place();
    // Content that grows or shrinks (a line shown or hidden) resizes the card.
    if (watched == card_ && event->type() == QEvent::LayoutRequest && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (dismissible_)
            closeDialog();
        // Escape is accepted even when the dialog is not dismissible, so it goes no further up to
        // the screen.
        event->accept();
        return;
    }
    // Reaches the dialog only when the focused editor has no use for the key itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A focused button answers for itself; otherwise the main action does.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        // isAncestorOf keeps a focused button elsewhere in the window from being clicked.
        if (focused && isAncestorOf(focused) && focused->isEnabled())
            focused->click();
        else if (primary_ && primary_->isEnabled())
            primary_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalDialog::mousePressEvent(QMouseEvent* event)
{
    // The card is a plain widget that leaves presses unaccepted, so a press on its background
    // arrives here at a point inside the card and does not close the dialog; every press is
    // accepted, so none reaches the widgets under the scrim.
    if (dismissible_ && !card_->geometry().contains(event->position().toPoint()))
        closeDialog();
    event->accept();
}

void ModalDialog::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Translucent black over the whole screen forms the scrim; the card's rounded shape is then
    // painted here at the card's geometry, since the card does not fill its own background.
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.dialogBackground);
    painter.drawRoundedRect(card_->geometry(), theme.dialogCornerRadius, theme.dialogCornerRadius);
}

// The plain-text format keeps markup in the given text from being interpreted, as with the
// dialog's own title and message.
QLabel* ModalDialog::textLabel(const QString& text, QWidget* parent, int pixelSize, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

} // namespace formloom
