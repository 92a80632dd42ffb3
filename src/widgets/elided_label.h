#pragma once
// Text that is cut with an ellipsis where it does not fit: one line, or several split at
// line breaks, each cut on its own. It asks for the room of its whole text but can be
// squeezed to almost nothing. It draws in the colour of its foreground role, at the exact
// size its font asks for, fractions of a pixel included.
#include <QString>
#include <QStringList>
#include <QWidget>

namespace formloom {

class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The whole text, before any cut.
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as it is drawn now (with an ellipsis on each line that is cut).
    QString shownText() const;

    // Font size in logical pixels and weight.
    void setFontStyle(double pixelSize, QFont::Weight weight = QFont::Normal);
    // Where the text sits in the label's box, or in each line's band (left and vertically
    // centred by default).
    void setAlignment(Qt::Alignment alignment);
    // Gives each line a band `pixels` high; by default the lines share the label's height.
    void setLineHeight(double pixels);
    // Lets the font shrink, down to three quarters of its size, so that the widest line fits
    // before any is cut.
    void setShrinkToFit(bool shrink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The font drawn with at the label's width now.
    QFont shownFont() const;

    QString text_;
    QStringList lines_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    double lineHeight_ = 0;
    bool shrinkToFit_ = false;
};

} // namespace formloom
