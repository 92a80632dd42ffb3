#pragma once
// The views the home shell shows besides its home view: the designer and the live preview.
// Each is built through one factory, handed the shell's controller and its mode callbacks.
#include "models/app_theme_preference.h"

#include <functional>

class QWidget;

namespace formloom {

class DesktopServices;
class FormloomController;

// What the designer receives.
struct DesignerViewInputs {
    FormloomController& controller;
    // The theme preference in effect (it can change while the designer is shown).
    std::function<AppThemePreference()> themePreference;
    std::function<void(AppThemePreference)> onThemeChanged;
    std::function<void()> onHome;
    // Absent when the controller held no template as the designer was built.
    std::function<void()> onPreview;
    std::function<void()> onOpenMapViewer;
    // The file dialogs and web pages of the window.
    DesktopServices& desktop;
};

// What the live preview receives.
struct PreviewViewInputs {
    FormloomController& controller;
    std::function<void()> onHome;
    std::function<void()> onBackToDesign;
};

using DesignerViewFactory = std::function<QWidget*(const DesignerViewInputs&, QWidget* parent)>;
using PreviewViewFactory = std::function<QWidget*(const PreviewViewInputs&, QWidget* parent)>;

// The designer view for `inputs`.
QWidget* buildDesignerView(const DesignerViewInputs& inputs, QWidget* parent);
// The live preview view for `inputs`.
QWidget* buildPreviewView(const PreviewViewInputs& inputs, QWidget* parent);

} // namespace formloom
