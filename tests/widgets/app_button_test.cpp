/*
 * Checks that AppButton grows and stays centred in its large size, and that it shows focus only
 * when the keyboard brings it. Both tests judge the result by grabbing the painted button, not by
 * reading its state. So they break if the look changes even when the logic stays the same.
 */
#include "widgets/app_button.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

// The first and the last column between `from` and `to` where the middle band of `image`, as
// high as the icon, shows anything but the button's face.
std::pair<int, int> inkedColumns(const QImage& image, int from, int to)
{
    // The band runs from mid - 9 to mid + 9, which is 19 rows. On the 40-pixel-high grab below,
    // that is rows 11 to 29.
    const int mid = image.height() / 2;
    // The face colour is sampled at the starting column, so the caller must start in a column with
    // no ink. If no pixel in the band differs from it, both results stay at -1.
    const QRgb background = image.pixel(from, mid);
    int first = -1;
    int last = -1;
    for (int x = from; x < to; ++x) {
        for (int y = mid - 9; y <= mid + 9; ++y) {
            if (image.pixel(x, y) != background) {
                if (first < 0)
                    first = x;
                last = x;
                // One differing pixel is enough to mark the column as inked, so the rest of its
                // rows are skipped.
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

TEST(AppButton, ALargeButtonIsTallerAndCentresItsIconAndLabel)
{
    AppButton medium(QStringLiteral("Open"), Icon::openFolder, AppButton::Style::filled);
    AppButton large(QStringLiteral("Open"), Icon::openFolder, AppButton::Style::filled);
    large.setButtonSize(AppButton::Size::large);
    large.setIconStyle(IconStyle::light);
    EXPECT_EQ(medium.sizeHint().height(), 36);
    EXPECT_EQ(large.sizeHint().height(), 40);
    EXPECT_EQ(large.font().weight(), QFont::DemiBold);

    // Stretched, the large button keeps its content in the middle.
    large.resize(240, 40);
    const QImage image = large.grab().toImage();
    const auto [first, last] = inkedColumns(image, 8, image.width() - 8);
    // With the button stretched to 240 pixels, centred content starts far from the left. Ink at or
    // before column 60 would mean the content hugs the left edge.
    ASSERT_GT(first, 60);
    // The gap left of the ink must match the gap right of it within 2 pixels. For example, with
    // width 240 and first = 90, last must lie between 147 and 151.
    EXPECT_NEAR(first, image.width() - 1 - last, 2);
}

TEST(AppButton, FocusShowsOnlyWhenTheKeyboardBringsIt)
{
    QWidget window;
    auto* before = new AppButton(QStringLiteral("Before"), std::nullopt, AppButton::Style::filled, &window);
    auto* button = new AppButton(QStringLiteral("Next"), std::nullopt, AppButton::Style::filled, &window);
    before->move(0, 0);
    button->move(0, 60);
    window.resize(200, 120);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // This point is 4 pixels in from the left edge at mid-height, clear of the centred label. It
    // is where the two grabs are compared.
    const QPoint inside(4, button->height() / 2);

    // Focus given for window activation is the reference look. The Tab below gives the same button
    // focus for a keyboard reason, and only that must change this pixel.
    button->setFocus(Qt::ActiveWindowFocusReason);
    const QImage plain = button->grab().toImage();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage().pixel(inside), plain.pixel(inside));
}
