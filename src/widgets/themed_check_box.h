#pragma once
// A check box drawn in the window's theme: an unticked box is outlined in the muted text
// colour, which shows on dark cards as on light ones; a ticked one is filled with the
// primary colour and carries a tick. The label follows in the text colour.
#include <QCheckBox>

namespace formloom {

class ThemedCheckBox : public QCheckBox {
public:
    explicit ThemedCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace formloom
