#include "screens/app_shell_views.h"

#include "screens/formloom_home_screen.h"
#include "screens/placeholder_screen.h"

#include <QPointer>

#include <memory>

namespace formloom {

QWidget* buildDesignerView(const DesignerViewInputs& inputs, QWidget* parent)
{
    // The root has taken a chosen theme by the time onThemeChanged returns; the designer
    // then shows the preference in effect.
    auto designer = std::make_shared<QPointer<FormloomHomeScreen>>();
    auto* screen = new FormloomHomeScreen(
        inputs.controller, inputs.themePreference(),
        [designer, change = inputs.onThemeChanged, current = inputs.themePreference](AppThemePreference chosen) {
            if (change)
                change(chosen);
            if (*designer)
                (*designer)->setThemePreference(current());
        },
        inputs.onHome, inputs.onPreview, inputs.onOpenMapViewer, inputs.desktop, parent);
    *designer = screen;
    return screen;
}

// The live preview takes this place as it lands; until then it names itself.
QWidget* buildPreviewView(const PreviewViewInputs&, QWidget* parent)
{
    return new PlaceholderScreen(QStringLiteral("Live Preview"), QString(), parent);
}

} // namespace formloom
