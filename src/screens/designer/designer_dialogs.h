#pragma once
// The designer's own modal dialogs, shown over a screen. Each hands its answer to a
// callback once it has closed, by whatever way; a dialog dismissed without an answer calls
// nothing (the confirmation answers false).
#include "models/template_field_type.h"
#include "models/template_model.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace formloom {

class ModalDialog;

// "Unsaved changes": "Cancel" or dismissing answers false, "Discard changes" true.
ModalDialog* showDiscardChangesDialog(QWidget* screen, std::function<void(bool discard)> onAnswer);
// Calls `then` with true at once when `hasUnsavedChanges` is false; otherwise asks with the
// dialog above over `screen` and calls `then` with the answer.
void confirmDiscardChanges(QWidget* screen, bool hasUnsavedChanges, std::function<void(bool goOn)> then);

// "Create New Template": a name (starting as "New Template", focused) and the geometry types
// to include (Line and Point ticked at start, kept in the order they were ticked). While no
// type is ticked an error line shows and "Create Template" is disabled. "Create Template"
// hands over the name as typed and the chosen types.
ModalDialog* showNewTemplateDialog(QWidget* screen,
                                   std::function<void(const QString& title, const GeometryTypeSet& types)> onCreate);

// "Add Feature": a name (empty, focused) and a geometry type starting at `initial`. "Add"
// hands over the chosen type and the name as typed.
ModalDialog* showAddFeatureDialog(QWidget* screen, TemplateGeometryType initial,
                                  std::function<void(TemplateGeometryType type, const QString& name)> onAdd);

// "Validation results": the issues numbered "1.", "2.", …, one row each, and "Close". The
// list scrolls when it is taller than the screen leaves room for.
ModalDialog* showValidationResultsDialog(QWidget* screen, const QStringList& issues);

} // namespace formloom
