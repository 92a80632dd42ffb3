#pragma once
// The home shell's own dialogs, shown over the shell. Each hands its answer to a callback
// once it has closed; a dialog dismissed without an answer calls nothing.
#include "models/app_theme_preference.h"
#include "models/template_model.h"

#include <QString>

#include <functional>

class QWidget;

namespace formloom {

class ModalDialog;

// The answer of "Create New Template".
struct NewTemplateResult {
    QString id;                   // made from the name; may be empty
    QString name;                 // trimmed, never empty
    QString description;          // trimmed
    GeometryTypeSet featureTypes; // never empty, in the order they were ticked
};

// "Create New Template" (dismissible): a name (empty, focused), the geometry types (Line and
// Point ticked at start, in that order) and a description. "Create Template" is disabled
// while no type is ticked and does nothing while the trimmed name is empty.
ModalDialog* showCreateTemplateDialog(QWidget* screen, std::function<void(const NewTemplateResult&)> onCreate);

// The not-dismissible progress dialog of a shapefile conversion; close it with closeDialog().
ModalDialog* showConversionProgressDialog(QWidget* screen);

// A dismissible dialog with `text` selectable and one "Close" button.
ModalDialog* showSelectableMessage(QWidget* screen, const QString& title, const QString& text);

// "KVX Created Successfully" (not dismissible): "Close" answers false, "Open Data Viewer" true.
ModalDialog* showPackageCreatedDialog(QWidget* screen, std::function<void(bool openViewer)> onAnswer);

// "Settings" (dismissible): the three theme choices with `current` selected; a choice calls
// `onChoose` at once and moves the selection. "Done" closes it.
ModalDialog* showSettingsDialog(QWidget* screen, AppThemePreference current,
                                std::function<void(AppThemePreference)> onChoose);

} // namespace formloom
