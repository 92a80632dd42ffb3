#include "screens/shell/app_shell_views.h"

#include "screens/formloom_home_screen.h"
#include "screens/live_conditional_preview_screen.h"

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

QWidget* buildPreviewView(const PreviewViewInputs& inputs, QWidget* parent)
{
    return new LiveConditionalPreviewScreen(inputs.controller, inputs.onHome, inputs.onBackToDesign, parent);
}

} // namespace formloom
