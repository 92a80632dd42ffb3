#pragma once
// The question asked before a save replaces a file that the save dialog never named. A save
// dialog asks itself before the file it returns is replaced; when the program then writes to
// another name (its extension appended to what was typed), a file of that name is replaced
// only once the person agrees.
#include <QString>

#include <functional>

class QWidget;

namespace formloom {

// When `finalPath` is not `chosenPath` (the dialog's answer) and a file `finalPath` exists,
// asks over `screen`, in an in-window dialog, whether to replace it: "Cancel" (also Escape or
// a click outside) answers false, "Replace" true. `then` gets the answer once the dialog has
// closed, or true at once when there is nothing to ask.
void confirmReplacingFile(QWidget* screen, const QString& chosenPath, const QString& finalPath,
                          std::function<void(bool replace)> then);

} // namespace formloom
