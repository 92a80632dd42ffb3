/*
 * Builds a centred column: stretches above and below keep a large demibold heading named "mode",
 * and an optional selectable detail named "detail", in the vertical middle.
 */
#include "support/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

PlaceholderScreen::PlaceholderScreen(const QString& mode, const QString& detail, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* heading = new QLabel(mode, this);
    heading->setObjectName(QStringLiteral("mode"));
    QFont font = heading->font();
    font.setPixelSize(28);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    // With an empty detail no "detail" label exists at all.
    if (!detail.isEmpty()) {
        auto* text = new QLabel(detail, this);
        text->setObjectName(QStringLiteral("detail"));
        text->setAlignment(Qt::AlignCenter);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont small = text->font();
        small.setPixelSize(14);
        text->setFont(small);
        layout->addWidget(text);
    }
    layout->addStretch(1);
}

} // namespace formloom
