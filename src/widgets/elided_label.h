#pragma once
// A one-line text that is cut with an ellipsis when it does not fit, and never asks for more
// width than its text needs. The full text stays readable through text().
#include <QWidget>

namespace formloom {

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text as drawn now (with an ellipsis when cut).
    QString shownText() const;
    // The pixel size and weight of the text.
    void setTextStyle(int pixelSize, QFont::Weight weight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace formloom
