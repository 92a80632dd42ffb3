#include "screens/app_shell_views.h"

#include "screens/placeholder_screen.h"

namespace formloom {

// The designer and the live preview take these places as they land; until then each view
// names itself.
QWidget* buildDesignerView(const DesignerViewInputs&, QWidget* parent)
{
    return new PlaceholderScreen(QStringLiteral("Designer"), QString(), parent);
}

QWidget* buildPreviewView(const PreviewViewInputs&, QWidget* parent)
{
    return new PlaceholderScreen(QStringLiteral("Live Preview"), QString(), parent);
}

} // namespace formloom
