#include "screens/data_viewer/panels/layer_dialogs.h"

#include "core/text_util.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"

#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

namespace formloom {

ModalDialog* showRenameLayerDialog(QWidget* screen, const QString& name,
                                   std::function<void(std::optional<QString>)> onAnswer)
{
    auto* dialog = new ModalDialog(screen, QStringLiteral("Rename Layer"), true);
    auto* field = OutlinedField::lineEdit(QStringLiteral("Layer name"), QString(), name);
    field->setObjectName(QStringLiteral("layerNameField"));
    dialog->setContent(field);
    auto answer = std::make_shared<std::optional<QString>>();
    QLineEdit* editor = field->lineEditor();
    dialog->addButton(QStringLiteral("Cancel"));
    // Not the dialog's main action: Enter in the field must not rename.
    dialog->addButton(QStringLiteral("Rename"), [answer, editor] { *answer = trimWhiteSpace(editor->text()); });
    dialog->setOnClosed([answer, onAnswer = std::move(onAnswer)] { onAnswer(*answer); });
    dialog->open();
    editor->setFocus();
    editor->selectAll();
    return dialog;
}

ModalDialog* showLayerInformationDialog(QWidget* screen, const QString& name, const QString& text)
{
    constexpr int kTextWidth = 520;
    constexpr int kMaxTextHeight = 320;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Layer Information — ") + name, true);
    // A read-only editor rather than a label: long paths and number runs wrap anywhere when
    // a line has no room to break, so the text never needs to scroll sideways.
    auto* view = new QTextEdit;
    view->setObjectName(QStringLiteral("layerInformationText"));
    view->setFrameShape(QFrame::NoFrame);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->viewport()->setAutoFillBackground(false);
    QFont font = view->font();
    font.setPixelSize(14);
    view->setFont(font);
    view->document()->setDocumentMargin(0);
    view->setPlainText(text);
    view->setFixedWidth(kTextWidth);
    // As high as the wrapped text, so that all of it shows; only a far longer text scrolls.
    view->document()->setTextWidth(kTextWidth);
    const int textHeight = static_cast<int>(std::ceil(view->document()->size().height()));
    view->setFixedHeight(std::min(textHeight, kMaxTextHeight));
    dialog->setContent(view);
    dialog->setCardWidth(kTextWidth + ModalDialog::kCardMargins);
    dialog->addButton(QStringLiteral("Close"));
    dialog->open();
    return dialog;
}

} // namespace formloom
