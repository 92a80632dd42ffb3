#pragma once
// A drop-down whose list opens in the colours of the window's theme as it is at that moment
// (the list is a window of its own, which takes no palette from the window it opens over).
// A flat one draws only its text and a small arrow, for a frame drawn around it.
#include <QComboBox>

namespace formloom {

class ThemedComboBox : public QComboBox {
public:
    explicit ThemedComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Draws only the text and the arrow, without a frame or a face of its own.
    void setFlat(bool flat);
    bool isFlat() const { return flat_; }

    // Opens the list in the window's colours.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool flat_ = false;
};

} // namespace formloom
