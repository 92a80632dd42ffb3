#pragma once
// The Data Viewer's small layer dialogs: renaming a layer and showing what a layer holds.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace formloom {

class ModalDialog;

// "Rename Layer" with one "Layer name" field holding `name`, focused. "Rename" answers the
// field's trimmed text; "Cancel", Escape and a click outside answer none. Enter in the field
// does not confirm. `onAnswer` runs once the dialog has closed.
ModalDialog* showRenameLayerDialog(QWidget* screen, const QString& name,
                                   std::function<void(std::optional<QString>)> onAnswer);

// "Layer Information — <name>": `text`, plain, selectable and scrollable, 520 wide and
// wrapped (anywhere in a long path) so that all of it shows at once, and "Close".
ModalDialog* showLayerInformationDialog(QWidget* screen, const QString& name, const QString& text);

} // namespace formloom
