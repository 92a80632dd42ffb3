/*
 * Opens two modal dialogs on a screen and returns them. The rename dialog reports its result
 * through onAnswer when it closes. The information dialog only shows selectable, unwrapped text in
 * a scroll area.
 */
#include "screens/data_viewer/layer_dialogs.h"

#include "core/text_util.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <memory>

namespace formloom {

ModalDialog* showRenameLayerDialog(QWidget* screen, const QString& name,
                                   std::function<void(std::optional<QString>)> onAnswer)
{
    auto* dialog = new ModalDialog(screen, QStringLiteral("Rename Layer"), true);
    auto* field = OutlinedField::lineEdit(QStringLiteral("Layer name"), QString(), name);
    field->setObjectName(QStringLiteral("layerNameField"));
    dialog->setContent(field);
    // Shared by the Rename handler and the close handler. It stays empty unless Rename is pressed,
    // so Cancel or any other close reports std::nullopt.
    auto answer = std::make_shared<std::optional<QString>>();
    QLineEdit* editor = field->lineEditor();
    dialog->addButton(QStringLiteral("Cancel"));
    // Not the dialog's main action: Enter in the field must not rename.
    dialog->addButton(QStringLiteral("Rename"), [answer, editor] { *answer = trimWhiteSpace(editor->text()); });
    dialog->setOnClosed([answer, onAnswer = std::move(onAnswer)] { onAnswer(*answer); });
    dialog->open();
    // Focus and selection come after open(), so typing replaces the whole current name.
    editor->setFocus();
    editor->selectAll();
    return dialog;
}

ModalDialog* showLayerInformationDialog(QWidget* screen, const QString& name, const QString& text)
{
    constexpr int kTextWidth = 520;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Layer Information — ") + name, true);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(kTextWidth);
    auto* label = ModalDialog::textLabel(text, nullptr);
    label->setObjectName(QStringLiteral("layerInformationText"));
    // No wrapping, so long lines scroll sideways inside the fixed 520 width.
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    scroll->setWidget(label);
    scroll->setMaximumHeight(320);
    // Short text gets just its own height plus 4, and longer text is capped at 320 and scrolls. A
    // hint of 100 gives 104, and a hint of 500 gives 320.
    scroll->setMinimumHeight(std::min(label->sizeHint().height() + 4, 320));
    dialog->setContent(scroll);
    // The card widens to hold the fixed text width plus the dialog's own margins.
    dialog->setCardWidth(kTextWidth + ModalDialog::kCardMargins);
    dialog->addButton(QStringLiteral("Close"));
    dialog->open();
    return dialog;
}

} // namespace formloom
