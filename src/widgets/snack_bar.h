#pragma once
// Short floating notices at the bottom of a screen. Showing one replaces the one shown.
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace formloom {

class SnackBarHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;

    // Floats over `screen`, following its size.
    explicit SnackBarHost(QWidget* screen);

    // Shows `message`, as plain text, for `durationMs`, replacing the notice shown now.
    void showMessage(const QString& message, int durationMs = kDefaultDurationMs);
    // Hides the notice shown now, if any.
    void hideMessage();

    // The notice on screen, or an empty text.
    QString currentMessage() const;
    bool isShowingMessage() const { return isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<QWidget> screen_;
    QLabel* label_;
    QTimer* timer_;
};

} // namespace formloom
