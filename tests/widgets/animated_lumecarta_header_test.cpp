#include "widgets/branding/animated_lumecarta_header.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

using namespace formloom;

TEST(AnimatedLumecartaMark, CloseUp)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        QImage image(QSize(560, 280), QImage::Format_ARGB32_Premultiplied);
        image.fill(b == Brightness::light ? QColor(0xFFF4F6F8) : QColor(0xFF111513));
        QPainter p(&image);
        p.drawImage(0, 0, AnimatedLumecartaMark::render(QSize(280, 280), 0.0, b));
        p.drawImage(280, 0, AnimatedLumecartaMark::render(QSize(280, 280), 0.25, b));
        p.end();
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/mark_%1.png").arg(b == Brightness::light ? "light" : "dark"));
    }
}
