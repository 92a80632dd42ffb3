/*
 * Builds the home shell's modal dialogs on ModalDialog. Each function creates the dialog over
 * `screen`, fills a content widget, adds buttons, opens it and returns the pointer so the caller
 * can keep or close it. An answer picked by a button is stored in shared state that both the
 * button handler and the close callback capture. The caller's callback runs only from setOnClosed,
 * so it sees the answer after the dialog has closed. The settings dialog is the one exception: it
 * reports each theme choice at once.
 */
#include "screens/shell/app_shell_dialogs.h"

#include "app/app_theme.h"
#include "core/text_util.h"
#include "screens/geometry_type_choice.h"
#include "widgets/app_button.h"
#include "widgets/divider.h"
#include "widgets/icon_view.h"
#include "widgets/icons.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"
#include "widgets/progress_spinner.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace formloom {

namespace {} // namespace

// The name field gets focus, and the default types are ticked before anything is checked. The
// dialog reports to `onCreate` only after a valid "Create Template" click has stored a result and
// closed it.
ModalDialog* showCreateTemplateDialog(QWidget* screen, std::function<void(const NewTemplateResult&)> onCreate)
{
    constexpr int kCardWidth = 520;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Create New Template"), true);
    dialog->setCardWidth(kCardWidth);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* name =
        OutlinedField::lineEdit(QStringLiteral("Template name"), QStringLiteral("Example: RICS"), QString(), content);
    name->setObjectName(QStringLiteral("templateName"));
    layout->addWidget(name);
    layout->addSpacing(8);
    layout->addWidget(ModalDialog::textLabel(QStringLiteral("Feature types to include"), content, 14, QFont::Bold));
    auto* note = ModalDialog::textLabel(
        QStringLiteral("Select one or more. You will name the individual features after the template opens."), content,
        13);
    note->setForegroundRole(text_role::muted);
    layout->addWidget(note);

    // Starts with Line and Point ticked, in that order; that order carries into featureTypes.
    auto* types =
        new GeometryTypeChoice(GeometryTypeSet{TemplateGeometryType::line, TemplateGeometryType::point}, content);
    layout->addWidget(types);
    layout->addSpacing(8);

    // Created without a parent; the OutlinedField wrapping it on the next lines takes it into the
    // layout. Tab moves focus instead of typing a tab character.
    auto* descriptionEditor = new QPlainTextEdit();
    descriptionEditor->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(descriptionEditor->font()).lineSpacing();
    // Room for three text lines plus 16 px for the field's padding: a 20 px line spacing gives 76
    // px.
    descriptionEditor->setFixedHeight(lineHeight * 3 + 16);
    auto* description = new OutlinedField(QStringLiteral("Description"), descriptionEditor, content);
    description->setHint(QStringLiteral("Describe the purpose of this template package"));
    description->setObjectName(QStringLiteral("templateDescription"));
    layout->addWidget(description);
    dialog->setContent(content);

    // Shared by the click handler and the close callback. It stays empty when the dialog is closed
    // any other way, so `onCreate` is then not called.
    auto result = std::make_shared<std::optional<NewTemplateResult>>();
    dialog->addButton(QStringLiteral("Cancel"));
    AppButton* create = dialog->addButton(QStringLiteral("Create Template"), {}, true, true);
    // Validates again on click. A name of "  RICS  " gives title "RICS", and the id comes from
    // normalizeIdentifier of that title. An empty trimmed name or no ticked type leaves the dialog
    // open with nothing stored.
    QObject::connect(create, &QAbstractButton::clicked, dialog, [dialog, result, types, name, descriptionEditor] {
        const QString title = trimWhiteSpace(name->lineEditor()->text());
        if (title.isEmpty() || types->chosen().isEmpty())
            return;
        *result = NewTemplateResult{normalizeIdentifier(title), title, trimWhiteSpace(descriptionEditor->toPlainText()),
                                    types->chosen()};
        // The result is stored before closing, so the close callback finds it filled.
        dialog->closeDialog();
    });
    // Keeps the button's enabled state in step with later tick changes; the line after sets it
    // once for the starting ticks.
    types->setOnChanged([types, create] { create->setEnabled(!types->chosen().isEmpty()); });
    create->setEnabled(!types->chosen().isEmpty());
    // Runs on every close. It passes the stored answer only if one exists and the callback is
    // non-empty.
    dialog->setOnClosed([result, onCreate = std::move(onCreate)] {
        if (*result && onCreate)
            onCreate(**result);
    });
    dialog->open();
    // Focus is set after open() so that the name field gets it.
    name->lineEditor()->setFocus(Qt::OtherFocusReason);
    return dialog;
}

// Has no title and no buttons; the caller closes it through the returned pointer once the
// conversion ends. The spinner uses the theme's primary colour at size 24.
ModalDialog* showConversionProgressDialog(QWidget* screen)
{
    auto* dialog = new ModalDialog(screen, QString(), false);
    auto* content = new QWidget();
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* spinner = new ProgressSpinner(AppTheme::of(screen).scheme.primary, 24, content);
    spinner->setObjectName(QStringLiteral("conversionSpinner"));
    row->addWidget(spinner);
    // Stretch 1 gives the label all width left beside the spinner.
    row->addWidget(ModalDialog::textLabel(QStringLiteral("Converting Shapefile to Lumecarta package\u2026"), content),
                   1);
    dialog->setContent(content);
    dialog->open();
    return dialog;
}

// The label is created without a parent; setContent places it in the dialog. Mouse and keyboard
// selection let the user copy the text.
ModalDialog* showSelectableMessage(QWidget* screen, const QString& title, const QString& text)
{
    auto* dialog = new ModalDialog(screen, title, true);
    auto* message = ModalDialog::textLabel(text, nullptr);
    message->setObjectName(QStringLiteral("dialogText"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    dialog->setContent(message);
    dialog->addButton(QStringLiteral("Close"));
    dialog->open();
    return dialog;
}

ModalDialog* showPackageCreatedDialog(QWidget* screen, std::function<void(bool)> onAnswer)
{
    auto* dialog = new ModalDialog(screen, QStringLiteral("KVX Created Successfully"), false);
    dialog->setMessage(
        QStringLiteral("The Lumecarta package has been saved. Would you like to open it in Data Viewer now?"));
    // Only "Open Data Viewer" sets this. "Close" leaves it false, so clicking Open gives
    // onAnswer(true) and Close gives onAnswer(false).
    auto open = std::make_shared<bool>(false);
    dialog->addButton(QStringLiteral("Close"));
    dialog->addButton(
        QStringLiteral("Open Data Viewer"), [open] { *open = true; }, true);
    dialog->setOnClosed([open, onAnswer = std::move(onAnswer)] {
        if (onAnswer)
            onAnswer(*open);
    });
    dialog->open();
    return dialog;
}

// Builds one radio button per AppThemePreference value. Each choice calls `onChoose` at once, so
// the theme changes while the dialog is open.
ModalDialog* showSettingsDialog(QWidget* screen, AppThemePreference current,
                                std::function<void(AppThemePreference)> onChoose)
{
    constexpr int kCardWidth = 430;
    auto* dialog = new ModalDialog(screen, QStringLiteral("Settings"), true);
    dialog->setCardWidth(kCardWidth);
    // The dialog changes the theme while it is open: its icons follow the palette.
    dialog->setTitleIcon(Icon::settings, IconStyle::light);

    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ModalDialog::textLabel(QStringLiteral("Appearance"), content, 14, QFont::Bold));
    auto* note = ModalDialog::textLabel(
        QStringLiteral("Choose how Lumecarta One \u2013 Formloom follows the Windows theme."), content, 13);
    note->setForegroundRole(text_role::muted);
    layout->addWidget(note);
    // The group keeps the radios exclusive, so checking one unchecks the previous one.
    auto* group = new QButtonGroup(content);
    for (const auto value : AppThemePreference::values()) {
        const AppThemePreference preference(value);
        auto* radio = new QRadioButton(preference.label(), content);
        radio->setObjectName(QStringLiteral("theme_") + preference.storageName());
        QFont f = radio->font();
        f.setPixelSize(14);
        radio->setFont(f);
        // Checked before the toggled handler is connected, so the starting selection does not call
        // `onChoose`.
        radio->setChecked(preference == current);
        group->addButton(radio);
        layout->addWidget(radio, 0, Qt::AlignLeft);
        // Toggled fires for both the radio that turns off and the one that turns on. The `on` test
        // makes each pick call `onChoose` once, with the new preference. The dialog is the
        // connection context, so the handler goes away with the dialog.
        QObject::connect(radio, &QRadioButton::toggled, dialog, [preference, onChoose](bool on) {
            if (on && onChoose)
                onChoose(preference);
        });
    }
    layout->addWidget(new Divider(Qt::Horizontal, 16, 0, 0, content));
    layout->addWidget(ModalDialog::textLabel(QStringLiteral("Application"), content, 14, QFont::Bold));
    // Created without a parent; the addLayout call further down places it in the column.
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    auto* icon = new IconView(Icon::desktop, 24, content);
    icon->setObjectName(QStringLiteral("editionIcon"));
    icon->setForegroundRole(text_role::muted);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(ModalDialog::textLabel(QStringLiteral("Windows desktop edition"), content));
    auto* subtitle = ModalDialog::textLabel(QStringLiteral("Lumecarta One \u2013 Formloom"), content, 13);
    subtitle->setForegroundRole(text_role::muted);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    dialog->setContent(content);
    dialog->addButton(QStringLiteral("Done"), {}, true);
    dialog->open();
    return dialog;
}

} // namespace formloom
