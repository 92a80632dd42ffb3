// The one icon set: every icon in every style, and what a style an icon lacks falls back to.
#include "widgets/icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <iterator>

using namespace formloom;

TEST(Icons, EveryIconDrawsInsideItsBoxInTheGivenColourInEveryStyle)
{
    // This assumes the Icon values run without gaps from 0 to kLastIcon.
    constexpr int kCount = static_cast<int>(kLastIcon) + 1;
    constexpr IconStyle kStyles[] = {IconStyle::regular, IconStyle::light, IconStyle::filled};
    // The sheet has one row per style and one 72-pixel cell per icon. Each icon is painted into a
    // 64-pixel box inset 4 pixels in its cell.
    QImage sheet(kCount * 72, 72 * std::size(kStyles), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (size_t row = 0; row < std::size(kStyles); ++row)
        for (int i = 0; i < kCount; ++i)
            paintIcon(painter, static_cast<Icon>(i), QRectF(i * 72 + 4, row * 72 + 4, 64, 64), QColor(0x1B5E20),
                      kStyles[row]);
    painter.end();
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    // The sheet is only written out. No check below reads it back.
    sheet.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/icons.png"));

    for (const IconStyle style : kStyles) {
        for (int i = 0; i < kCount; ++i) {
            const QImage image = iconPixmap(static_cast<Icon>(i), 24, Qt::red, 1.0, style).toImage();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (const QColor c = image.pixelColor(x, y); c.alpha() > 128) {
                        ++inked;
                        EXPECT_GT(c.red(), 200) << "icon " << i;
                        EXPECT_LT(c.green(), 60) << "icon " << i;
                    }
            // An icon must ink between 13 and 287 of its 576 pixels. Fewer means it is nearly
            // blank, and half or more means it is a solid blob.
            EXPECT_GT(inked, 12) << "icon " << i << " style " << static_cast<int>(style) << " draws almost nothing";
            EXPECT_LT(inked, 24 * 24 / 2) << "icon " << i << " style " << static_cast<int>(style) << " is a blob";
        }
    }
}

TEST(Icons, AStyleAnIconLacksDrawsItsRegularLook)
{
    // Images are compared whole, so equal means pixel-identical at 24 pixels in black.
    const auto image = [](Icon icon, IconStyle style) { return iconPixmap(icon, 24, Qt::black, 1.0, style).toImage(); };
    // The same shape in another style is drawn otherwise.
    EXPECT_NE(image(Icon::home, IconStyle::light), image(Icon::home, IconStyle::regular));
    EXPECT_NE(image(Icon::home, IconStyle::filled), image(Icon::home, IconStyle::regular));
    EXPECT_NE(image(Icon::bug, IconStyle::filled), image(Icon::bug, IconStyle::light));
    // Without a drawing of its own in a style, an icon keeps its regular look, else its light one.
    EXPECT_EQ(image(Icon::trash, IconStyle::filled), image(Icon::trash, IconStyle::regular));
    EXPECT_EQ(image(Icon::rocket, IconStyle::regular), image(Icon::rocket, IconStyle::light));
    EXPECT_EQ(image(Icon::edit, IconStyle::light), image(Icon::edit, IconStyle::filled));
}
