/*
 * Checks how ElidedLabel fits text to its size. Each line of multi-line text is cut with an
 * ellipsis on its own within a set line height, and a single line sizes to its font. Shrink-to-fit
 * lowers the font to a floor before cutting, and half-pixel font sizes change the drawn width.
 * Sizes are checked through sizeHint and shownText, and the last test through the ink of a grabbed
 * image.
 */
#include "widgets/elided_label.h"

#include "support/ink_extent.h"
#include "widgets/fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

using namespace formloom;

TEST(ElidedLabel, EachLineIsCutOnItsOwnInItsBand)
{
    ElidedLabel label(QStringLiteral("A short line\nA line far too long to fit in the label's width"));
    label.setFont(logicalFont(&label, 12.5));
    label.setLineHeight(20);
    // Two lines in 20-pixel bands make a hint of 40. The minimum hint is the same, so the label
    // cannot be squeezed below both lines.
    EXPECT_EQ(label.sizeHint().height(), 40);
    EXPECT_EQ(label.minimumSizeHint().height(), 40);
    label.resize(120, 40);
    const QStringList shown = label.shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("A short line"));
    // At 120 pixels only the long line is cut. The ellipsis is added to the shown text, while
    // text() keeps the single newline.
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("…"))) << shown[1].toStdString();
    EXPECT_EQ(label.text().count(QLatin1Char('\n')), 1);

    // A band that is not whole still gives the whole of every line room.
    label.setLineHeight(12.5 * 1.42);
    // The band is 12.5 × 1.42 = 17.75, and two bands make 35.5. The hint rounds up to 36 so the
    // second line is not clipped.
    EXPECT_EQ(label.sizeHint().height(), 36);
}

TEST(ElidedLabel, OneLineFillsTheLabelsHeightAsBefore)
{
    ElidedLabel label(QStringLiteral("Trees"));
    label.setFontStyle(13, QFont::DemiBold);
    EXPECT_EQ(label.sizeHint().height(), label.fontMetrics().height());
    // The width hint is the text's advance plus one pixel.
    EXPECT_EQ(label.sizeHint().width(), label.fontMetrics().horizontalAdvance(QStringLiteral("Trees")) + 1);
    label.resize(300, 40);
    EXPECT_EQ(label.shownText(), QStringLiteral("Trees"));
}

TEST(ElidedLabel, ShrinkingToFitShowsTheWholeTextInANarrowLabel)
{
    const QString text = QStringLiteral("Use the Map Viewer to review");
    ElidedLabel label(text);
    label.setFont(logicalFont(&label, 12.5));
    const double full = QFontMetricsF(label.font()).horizontalAdvance(text);
    // At 90% of the text's full advance, the unshrunk text cannot fit and is cut.
    label.resize(static_cast<int>(full * 0.9), 20);
    EXPECT_NE(label.shownText(), text);
    label.setShrinkToFit(true);
    EXPECT_EQ(label.shownText(), text);
    // Beyond three quarters of its size the font shrinks no further, and the text is cut.
    label.resize(static_cast<int>(full * 0.5), 20);
    // Half the width would need a font at half size, which is below the three-quarters floor. So
    // the text is cut instead.
    EXPECT_NE(label.shownText(), text);
}

TEST(ElidedLabel, FontSizesAreDrawnAsGivenFractionsIncluded)
{
    // The width of the text as drawn at `pixels`, in black on white.
    const auto drawnWidth = [](double pixels) {
        ElidedLabel label(QStringLiteral("Formloom  \u2022  Data Viewer"));
        label.setFontStyle(pixels, QFont::Medium);
        // Pixel sizes are set as points at 96 per inch, so points × 4/3 must give back the pixels.
        EXPECT_NEAR(label.font().pointSizeF() * 4 / 3, pixels, 0.01);
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
        label.setContentsMargins(0, 0, 0, 0);
        label.resize(label.sizeHint() + QSize(8, 4));
        return test::inkWidth(label.grab().toImage());
    };
    for (const double pixels : {10.5, 11.5, 12.5, 13.5, 14.5}) {
        const int drawn = drawnWidth(pixels);
        // Each half-pixel step must change the drawn width in both directions, so fractional sizes
        // are not rounded to whole pixels. For 12.5, the widths at 12.0, 12.5 and 13.0 must rise
        // strictly.
        EXPECT_LT(drawnWidth(pixels - 0.5), drawn) << pixels;
        EXPECT_LT(drawn, drawnWidth(pixels + 0.5)) << pixels;
    }
}
