/*
 * Lays out the designer: the menu bar and toolbar on top, the explorer, canvas and properties pane
 * side by side, and the status bar below, with a snack bar host over them. Every toolbar and menu
 * action is wrapped by command(), so a pending text edit is committed before the action runs. File
 * commands ask through dialogs and desktop services and change the template only through the
 * controller. After each wait they check, through a QPointer and isShown(), that the screen still
 * exists and is on show. Controller notifications refresh the menu bar, toolbar and status bar.
 */
#include "screens/formloom_home_screen.h"

#include "app/web_addresses.h"
#include "controllers/formloom_controller.h"
#include "core/failure_text.h"
#include "screens/designer/designer_dialogs.h"
#include "screens/designer/designer_status_bar.h"
#include "screens/designer/form_designer_canvas.h"
#include "screens/designer/main_toolbar.h"
#include "screens/designer/properties/properties_panel.h"
#include "screens/designer/template_explorer.h"
#include "screens/designer/top_menu_bar.h"
#include "widgets/desktop_services.h"
#include "widgets/divider.h"
#include "widgets/modal_dialog.h"
#include "widgets/panel.h"
#include "widgets/replace_file_question.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace formloom {

namespace {

// Passed to the open and save file dialogs as the template file type.
const QString kTemplateExtension = QStringLiteral("kvf");

} // namespace

QString withKvfExtension(const QString& path)
{
    // The check is on a lowercased copy, so "plan.KVF" comes back unchanged, "plan" becomes
    // "plan.kvf" and "plan.kvf.bak" becomes "plan.kvf.bak.kvf".
    if (path.toLower().endsWith(QStringLiteral(".kvf")))
        return path;
    return path + QStringLiteral(".kvf");
}

FormloomHomeScreen::FormloomHomeScreen(FormloomController& controller, AppThemePreference themePreference,
                                       std::function<void(AppThemePreference)> onThemeChanged,
                                       std::function<void()> onHome, std::function<void()> onPreview,
                                       std::function<void()> onOpenMapViewer, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent), controller_(controller), desktop_(desktop)
{
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopMenuBar::Callbacks menus;
    // Wrapped by hand rather than through command() because it takes an argument, but it still
    // commits pending edits first and tolerates an empty callback.
    menus.onThemeChanged = [this, onThemeChanged = std::move(onThemeChanged)](AppThemePreference preference) {
        commitPendingEdits();
        if (onThemeChanged)
            onThemeChanged(preference);
    };
    menus.onHome = command(std::move(onHome));
    menus.onOpenMapViewer = command(std::move(onOpenMapViewer));
    menus.onOpenGuide = command([this] { openFormloomGuide(); });
    menuBar_ = new TopMenuBar(controller_, themePreference, std::move(menus), this, {}, this);
    // Must follow the menu bar's construction, since setOnPreview hands the command straight to
    // menuBar_.
    setOnPreview(std::move(onPreview));
    layout->addWidget(menuBar_);

    MainToolbar::Actions actions;
    actions.onNew = command([this] { createNewTemplate(); });
    actions.onOpen = command([this] { openTemplate(); });
    actions.onSave = command([this] { saveTemplate(); });
    actions.onAddFeature = command([this] { showAddFeatureDialog(); });
    // Adding a field also goes through command(), so a half-typed property is sent before the
    // field list changes.
    actions.onAddField = command([this] { controller_.addField(); });
    actions.onExport = command([this] { exportTemplate(); });
    toolbar_ = new MainToolbar(controller_, std::move(actions), this);
    layout->addWidget(toolbar_);

    auto* workArea = new QWidget(this);
    auto* panes = new QHBoxLayout(workArea);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The explorer's own add-feature action opens the same dialog, preset to the geometry type it
    // passes.
    explorer_ = new TemplateExplorer(
        controller_, [this](std::optional<TemplateGeometryType> preset) { showAddFeatureDialog(preset); }, this,
        workArea);
    explorer_->setFixedWidth(kExplorerWidth);
    panes->addWidget(explorer_);
    panes->addWidget(new Divider(Qt::Vertical, 1, 0, 0, workArea));
    designer_ = new Designer(controller_, workArea);
    // Stretch 1 gives the canvas all the width left over once the two fixed side panes and the two
    // 1-wide dividers are placed.
    panes->addWidget(designer_, 1);
    panes->addWidget(new Divider(Qt::Vertical, 1, 0, 0, workArea));
    propertiesPane_ = new PropertiesPanel(controller_, workArea);
    properties_ = new BuilderPanel(QStringLiteral("Properties"), propertiesPane_, {}, workArea);
    properties_->setFixedWidth(kPropertiesWidth);
    panes->addWidget(properties_);
    layout->addWidget(workArea, 1);

    statusBar_ = new DesignerStatusBar(controller_, this);
    layout->addWidget(statusBar_);
    snackBar_ = new SnackBarHost(this);

    // The subscription lives as long as the screen; the direct refresh() afterwards shows the
    // state the controller already has, for which no notification comes.
    subscription_ = controller_.addListener([this] { refresh(); });
    refresh();
}

FormloomHomeScreen::~FormloomHomeScreen() = default;

PropertiesPanel* FormloomHomeScreen::propertiesPane() const
{
    return propertiesPane_.data();
}

void FormloomHomeScreen::setThemePreference(AppThemePreference preference)
{
    menuBar_->setThemePreference(preference);
}

AppThemePreference FormloomHomeScreen::themePreference() const
{
    return menuBar_->themePreference();
}

void FormloomHomeScreen::setOnPreview(std::function<void()> onPreview)
{
    // An empty function stays empty instead of being wrapped, because the wrapper returned by
    // command() is never empty.
    menuBar_->setOnPreview(onPreview ? command(std::move(onPreview)) : std::function<void()>());
}

void FormloomHomeScreen::setTimerFactory(OneShotTimer::Factory timers)
{
    menuBar_->setTimerFactory(std::move(timers));
}

void FormloomHomeScreen::refresh()
{
    menuBar_->refresh();
    toolbar_->refresh();
    statusBar_->refresh();
}

bool FormloomHomeScreen::isShown() const
{
    // isVisible() is true only while this widget and all its ancestors are shown, so a hidden
    // screen or window counts as gone for pending dialog answers.
    return isVisible();
}

std::function<void()> FormloomHomeScreen::command(std::function<void()> run)
{
    return [this, run = std::move(run)] {
        commitPendingEdits();
        if (run)
            run();
    };
}

void FormloomHomeScreen::commitPendingEdits()
{
    // Moving the focus to the screen makes the editor inside it lose the focus and send its edit;
    // focus outside the screen, or already on it, is left alone.
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && focused != this && isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    // propertiesPane_ is a QPointer, which becomes null once that pane is deleted, so the check
    // keeps this away from a destroyed widget.
    if (propertiesPane_)
        propertiesPane_->commitPendingEdits();
}

void FormloomHomeScreen::confirmDiscardChanges(std::function<void(bool)> then)
{
    // With nothing unsaved, `then` runs synchronously, before this returns.
    if (!controller_.hasUnsavedChanges()) {
        then(true);
        return;
    }
    // The dialog answers later, so the callback holds a QPointer and drops the answer if the
    // screen was destroyed or hidden meanwhile.
    QPointer<FormloomHomeScreen> self(this);
    showDiscardChangesDialog(this, [self, then = std::move(then)](bool discard) {
        if (self && self->isShown())
            then(discard);
    });
}

void FormloomHomeScreen::createNewTemplate()
{
    QPointer<FormloomHomeScreen> self(this);
    confirmDiscardChanges([self](bool goOn) {
        if (!goOn)
            return;
        // self is live and shown here, because confirmDiscardChanges either calls back
        // synchronously or checks both before answering.
        showNewTemplateDialog(self, [self](const QString& title, const GeometryTypeSet& types) {
            if (self && self->isShown())
                self->controller_.createNewTemplate(title, types);
        });
    });
}

void FormloomHomeScreen::openTemplate()
{
    QPointer<FormloomHomeScreen> self(this);
    confirmDiscardChanges([self](bool goOn) {
        if (!goOn)
            return;
        const std::optional<QString> path =
            self->desktop_.openFile(self, QStringLiteral("Open Lumecarta One template"), {kTemplateExtension});
        // The file dialog returns only once it is answered, so the screen is checked again before
        // the path is used; a cancelled dialog gives no path.
        if (!self || !self->isShown() || !path)
            return;
        try {
            self->controller_.openTemplateFile(*path);
        } catch (const std::exception& failure) {
            if (self && self->isShown())
                self->showFileError(QStringLiteral("Could not open template"),
                                    failureText(failure, QStringLiteral("open the template")));
        }
    });
}

void FormloomHomeScreen::saveTemplate()
{
    const TemplateModelPtr& model = controller_.templateModel();
    if (!model)
        return;
    // A known file is written again without asking; e.g. "forms/site" is saved as
    // "forms/site.kvf".
    if (const std::optional<QString> current = controller_.currentPath()) {
        saveTemplateTo(withKvfExtension(*current));
        return;
    }
    // With no file yet, the template's id plus ".kvf" is offered as the name.
    chooseTemplatePath(QStringLiteral("Save Lumecarta One template"), model->id + QStringLiteral(".kvf"),
                       [this](const QString& path) { saveTemplateTo(path); });
}

void FormloomHomeScreen::chooseTemplatePath(const QString& title, const QString& suggested,
                                            std::function<void(const QString&)> then)
{
    QPointer<FormloomHomeScreen> self(this);
    const std::optional<QString> chosen =
        desktop_.saveFile(this, title, {kTemplateExtension}, suggested, kTemplateExtension);
    if (!self || !self->isShown() || !chosen)
        return;
    // A chosen "survey" becomes "survey.kvf", and the replace question is asked about that final
    // path as well as the chosen name.
    const QString path = withKvfExtension(*chosen);
    confirmReplacingFile(this, *chosen, path, [self, path, then = std::move(then)](bool replace) {
        if (replace && self && self->isShown())
            then(path);
    });
}

void FormloomHomeScreen::saveTemplateTo(const QString& path)
{
    // Save ignores the result, because writeTemplate has already shown any failure.
    writeTemplate([&] { controller_.saveTemplateFile(path); }, QStringLiteral("Could not save template"));
}

bool FormloomHomeScreen::writeTemplate(const std::function<void()>& write, const QString& failureTitle)
{
    QPointer<FormloomHomeScreen> self(this);
    try {
        write();
    } catch (const std::exception& failure) {
        if (self && self->isShown())
            showFileError(failureTitle, failureText(failure, QStringLiteral("write the template")));
        return false;
    }
    // Success also requires that the screen is still shown, which lets exportTemplateTo skip its
    // snack bar otherwise.
    return self && self->isShown();
}

void FormloomHomeScreen::exportTemplate()
{
    // Any issue blocks the export; showValidationDialog validates again to list the issues.
    if (!controller_.validateTemplate().isEmpty()) {
        if (isShown())
            showValidationDialog();
        return;
    }
    // Guarded because no template may be open here, whereas saveTemplate returns early in that
    // case.
    const QString suggested =
        (controller_.templateModel() ? controller_.templateModel()->id : QString()) + QStringLiteral(".kvf");
    chooseTemplatePath(QStringLiteral("Export Lumecarta One template"), suggested,
                       [this](const QString& path) { exportTemplateTo(path); });
}

void FormloomHomeScreen::exportTemplateTo(const QString& path)
{
    if (writeTemplate([&] { controller_.exportTemplateFile(path); }, QStringLiteral("Could not export template")))
        snackBar_->showMessage(QStringLiteral("Template exported to ") + path);
}

void FormloomHomeScreen::showAddFeatureDialog(std::optional<TemplateGeometryType> initialGeometryType)
{
    QPointer<FormloomHomeScreen> self(this);
    // Qualified so that the free dialog function is called; unqualified, this member of the same
    // name would hide it.
    formloom::showAddFeatureDialog(this, initialGeometryType.value_or(TemplateGeometryType::point),
                                   [self](TemplateGeometryType type, const QString& name) {
                                       if (self && self->isShown())
                                           self->controller_.addFeature(type, name);
                                   });
}

void FormloomHomeScreen::showValidationDialog()
{
    const QStringList issues = controller_.validateTemplate();
    if (isShown())
        showValidationResultsDialog(this, issues);
}

void FormloomHomeScreen::showFileError(const QString& title, const QString& message)
{
    ModalDialog::showMessage(this, title, message);
}

void FormloomHomeScreen::openFormloomGuide()
{
    QPointer<FormloomHomeScreen> self(this);
    const bool opened = desktop_.openUrl(web::userGuide());
    // Only a failure gives feedback; a page that opens shows nothing here.
    if (!opened && self && self->isShown())
        snackBar_->showMessage(QStringLiteral("Unable to open the Formloom guide."));
}

} // namespace formloom
