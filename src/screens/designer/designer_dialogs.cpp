/*
 * Builds the designer's modal dialogs on ModalDialog and reports each answer through the dialog's
 * on-closed callback rather than from the button handlers. The buttons only record their answer
 * into state held by shared pointers, which both the button lambda and the on-closed lambda
 * capture, so the answer outlives this function's frame and is read once, however the dialog
 * closes. What the user typed or chose is copied at click time, and the callbacks read only those
 * copies. Each function opens its dialog and returns it; confirmDiscardChanges skips the dialog
 * when there is nothing to lose.
 */
#include "screens/designer/designer_dialogs.h"

#include "app/app_theme.h"
#include "screens/geometry_type_choice.h"
#include "widgets/app_button.h"
#include "widgets/divider.h"
#include "widgets/icons.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace formloom {

namespace {

// Focuses `editor` once the dialog holds the focus (open() gives it to the dialog itself).
void focusAfterOpen(ModalDialog* dialog, QWidget* editor)
{
    dialog->open();
    editor->setFocus(Qt::OtherFocusReason);
}

} // namespace

ModalDialog* showDiscardChangesDialog(QWidget* screen, std::function<void(bool)> onAnswer)
{
    auto* dialog = new ModalDialog(screen, QStringLiteral("Unsaved changes"), true);
    dialog->setMessage(QStringLiteral("The current template has unsaved changes. Continue and discard them?"));
    // Starts false and is set only by the discard button's handler, so Cancel and any other way of
    // closing both report false to onAnswer.
    auto discard = std::make_shared<bool>(false);
    dialog->addButton(QStringLiteral("Cancel"));
    dialog->addButton(
        QStringLiteral("Discard changes"), [discard] { *discard = true; }, true);
    dialog->setOnClosed([discard, onAnswer = std::move(onAnswer)] {
        if (onAnswer)
            onAnswer(*discard);
    });
    dialog->open();
    return dialog;
}

void confirmDiscardChanges(QWidget* screen, bool hasUnsavedChanges, std::function<void(bool)> then)
{
    // With nothing to lose, `then` runs synchronously, before this function returns; otherwise it
    // runs later, when the dialog closes, so callers must not rely on either order.
    if (!hasUnsavedChanges) {
        then(true);
        return;
    }
    showDiscardChangesDialog(screen, std::move(then));
}

ModalDialog* showNewTemplateDialog(QWidget* screen,
                                   std::function<void(const QString&, const GeometryTypeSet&)> onCreate)
{
    constexpr int kContentWidth = 440;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Create New Template"), true);
    // The card is the content width plus the dialog's own margins, so the 440-pixel column fits
    // exactly inside it.
    dialog->setCardWidth(kContentWidth + ModalDialog::kCardMargins);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name = OutlinedField::lineEdit(QStringLiteral("Template name"), QStringLiteral("Example: RICS"),
                                         QStringLiteral("New Template"), content);
    name->setObjectName(QStringLiteral("templateName"));
    layout->addWidget(name);
    layout->addSpacing(8);
    layout->addWidget(ModalDialog::textLabel(QStringLiteral("Feature types to include"), content, 14, QFont::Bold));
    auto* note = ModalDialog::textLabel(
        QStringLiteral("Select one or more. Feature names can be added after the template opens."), content, 13);
    note->setForegroundRole(text_role::muted);
    layout->addWidget(note);

    // Line before Point, as if they had been ticked in that order.
    auto* types =
        new GeometryTypeChoice(GeometryTypeSet{TemplateGeometryType::line, TemplateGeometryType::point}, content);
    layout->addWidget(types);
    dialog->setContent(content);

    // Filled by the Create button's handler from the name field and the type choice; onClosed
    // reads only these copies and runs onCreate only if that handler ran.
    auto confirmed = std::make_shared<bool>(false);
    auto title = std::make_shared<QString>();
    auto chosen = std::make_shared<GeometryTypeSet>();
    dialog->addButton(QStringLiteral("Cancel"));
    AppButton* create = dialog->addButton(
        QStringLiteral("Create Template"),
        [confirmed, title, chosen, name, types] {
            *confirmed = true;
            *title = name->lineEditor()->text();
            *chosen = types->chosen();
        },
        true);
    // Keeps Create disabled while no type is ticked, so onCreate never receives an empty set; the
    // next line sets the same state for the starting ticks, Line and Point, which leave it
    // enabled.
    types->setOnChanged([types, create] { create->setEnabled(!types->chosen().isEmpty()); });
    create->setEnabled(!types->chosen().isEmpty());
    dialog->setOnClosed([confirmed, title, chosen, onCreate = std::move(onCreate)] {
        if (*confirmed && onCreate)
            onCreate(*title, *chosen);
    });
    focusAfterOpen(dialog, name->lineEditor());
    return dialog;
}

ModalDialog* showAddFeatureDialog(QWidget* screen, TemplateGeometryType initial,
                                  std::function<void(TemplateGeometryType, const QString&)> onAdd)
{
    constexpr int kContentWidth = 380;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Add Feature"), true);
    dialog->setCardWidth(kContentWidth + ModalDialog::kCardMargins);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* name = OutlinedField::lineEdit(QStringLiteral("Feature name"),
                                         QStringLiteral("Example: Road, Culvert, Building"), QString(), content);
    name->setObjectName(QStringLiteral("featureName"));
    layout->addWidget(name);
    QStringList labels;
    // The combo's entries follow kTemplateGeometryTypes in order, so entry i stands for
    // kTemplateGeometryTypes[i]; the code below relies on that mapping both ways.
    for (const TemplateGeometryType type : kTemplateGeometryTypes)
        labels << label(type);
    auto* geometry = OutlinedField::comboBox(QStringLiteral("Geometry type"), labels, content);
    geometry->setObjectName(QStringLiteral("geometryType"));
    // Uses the enum's numeric value as the entry index, so this holds only while the enum's values
    // match the positions in kTemplateGeometryTypes.
    geometry->comboEditor()->setCurrentIndex(static_cast<int>(initial));
    layout->addWidget(geometry);
    dialog->setContent(content);

    // One shared record for the answer; its default type is read only when confirmed is true, and
    // the Add handler sets confirmed together with the other two members.
    struct Answer {
        bool confirmed = false;
        TemplateGeometryType type = TemplateGeometryType::point;
        QString name;
    };
    auto answer = std::make_shared<Answer>();
    dialog->addButton(QStringLiteral("Cancel"));
    dialog->addButton(
        QStringLiteral("Add"),
        [answer, name, geometry] {
            answer->confirmed = true;
            answer->type = kTemplateGeometryTypes[static_cast<size_t>(geometry->comboEditor()->currentIndex())];
            answer->name = name->lineEditor()->text();
        },
        true);
    dialog->setOnClosed([answer, onAdd = std::move(onAdd)] {
        if (answer->confirmed && onAdd)
            onAdd(answer->type, answer->name);
    });
    focusAfterOpen(dialog, name->lineEditor());
    return dialog;
}

ModalDialog* showValidationResultsDialog(QWidget* screen, const QStringList& issues)
{
    constexpr int kContentWidth = 520;
    constexpr int kNumberGap = 10;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Validation results"), true);
    dialog->setCardWidth(kContentWidth + ModalDialog::kCardMargins);
    dialog->setTitleIcon(iconPixmap(Icon::warning, 24, AppTheme::of(screen).scheme.error, screen->devicePixelRatioF()));

    auto* rows = new QWidget();
    rows->setObjectName(QStringLiteral("issueList"));
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A divider goes only between rows, never above the first or below the last: three issues give
    // two dividers.
    for (int i = 0; i < issues.size(); ++i) {
        if (i > 0)
            layout->addWidget(new Divider(Qt::Horizontal, 16, 0, 0, rows));
        auto* row = new QHBoxLayout();
        row->setSpacing(kNumberGap);
        auto* number = ModalDialog::textLabel(QStringLiteral("%1.").arg(i + 1), rows);
        number->setObjectName(QStringLiteral("issueNumber"));
        // The number stays on one line and is aligned to the top, so a sentence that wraps keeps
        // its number beside its first line.
        number->setWordWrap(false);
        row->addWidget(number, 0, Qt::AlignTop);
        auto* sentence = ModalDialog::textLabel(issues[i], rows);
        sentence->setObjectName(QStringLiteral("issueText"));
        sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(sentence, 1);
        layout->addLayout(row);
    }
    rows->setFixedWidth(kContentWidth);
    // Word-wrapped labels take their height from the width, so the height is measured at the fixed
    // 520-pixel width rather than read from the size hint alone.
    const int rowsHeight = rows->hasHeightForWidth() ? rows->heightForWidth(kContentWidth) : rows->sizeHint().height();
    // As tall as the rows, unless that leaves the dialog taller than the screen.
    const int room = std::max(120, screen->height() - 220);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    // The viewport paints no background, so the dialog's card shows behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    // Capped at the room the screen leaves: a 900-pixel screen leaves 680, and the floor of 120
    // applies on screens under 340 pixels high. On the 900-pixel screen, rows 400 pixels tall show
    // whole, while rows 1000 pixels tall scroll within 680.
    scroll->setFixedSize(kContentWidth, std::min(rowsHeight, room));
    // The vertical bar is switched off only when everything fits, so no bar shows for a short
    // list.
    if (rowsHeight <= room)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows keep their measured height inside the scroll area, so the viewport scrolls over
    // that height instead of squeezing the rows to fit.
    rows->setFixedHeight(rowsHeight);
    dialog->setContent(scroll);
    dialog->addButton(QStringLiteral("Close"));
    dialog->open();
    return dialog;
}

} // namespace formloom
