#pragma once
// One line of text that is cut with an ellipsis when it does not fit. It asks for the room
// of its whole text but can be squeezed to almost nothing.
#include <QString>
#include <QWidget>

namespace formloom {

class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // The whole text, before any cut.
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as it is drawn now (with the ellipsis when cut).
    QString shownText() const;

    // Font size in logical pixels and weight.
    void setFontStyle(double pixelSize, QFont::Weight weight = QFont::Normal);
    // Where the text sits in the label's box (left and vertically centred by default).
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace formloom
