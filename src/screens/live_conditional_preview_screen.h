#pragma once
// The live preview: the open template's active feature as an interactive phone form whose
// rules are evaluated again after every change of a test value, with a rule debugger that
// explains the state of one field. It reads the template through the controller whenever
// it updates and never changes it. The form's widgets are made once for the feature and
// then updated in place, so a text input keeps its focus and caret while the user types.
// The rules are compiled into a plan once per template and compiled again after the
// controller reports a change, so a keystroke only evaluates the plan.
#include "app/app_theme.h"
#include "controllers/formloom_controller.h"
#include "controllers/live_preview_session.h"
#include "services/template_rule_evaluator.h"
#include "services/template_rule_plan.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace formloom {

namespace live_preview {
class LiveSection;
class PhoneHeader;
class RuleDebugPanel;
} // namespace live_preview

class LiveConditionalPreviewScreen : public QWidget {
public:
    // The preview of `controller`'s template, starting from the default test values.
    // `onHome` and `onBackToDesign` run when the user leaves by Home or Back to Design.
    LiveConditionalPreviewScreen(FormloomController& controller, std::function<void()> onHome,
                                 std::function<void()> onBackToDesign, QWidget* parent = nullptr);
    ~LiveConditionalPreviewScreen() override;

    // Gives every field its default test value again and updates the form.
    void resetValues();
    // Stores a test value (the first one also selects its field) and updates the form.
    void setValue(const QString& fieldId, const QString& value);
    // Makes a field the one the debugger inspects and updates the form.
    void selectField(const QString& fieldId);
    // Shows or hides the rule debugger.
    void toggleDebugger();

    // The test values, the selected field and the debugger switch.
    const LivePreviewSession& session() const { return session_; }
    // The field states of the last update.
    const PreviewFieldStateMap& states() const { return states_; }
    // The section cards of the form, in order (empty without a template).
    const std::vector<live_preview::LiveSection*>& sections() const { return sections_; }
    live_preview::RuleDebugPanel* debugger() const { return debugger_; }
    live_preview::PhoneHeader* phoneHeader() const { return header_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // Evaluates the rules afresh and brings every widget up to date: the screen's rebuild.
    void refresh();
    // Whether the form's cards were made for exactly these sections and fields.
    bool formMatches(const TemplateFeatureModel* feature) const;
    // Makes the cards of the feature's sections anew.
    void buildForm(const TemplateFeatureModel* feature);
    void openDatePicker(const QString& fieldId);
    void applyThemeColours();
    // Sets the debugger toggle's icon and tooltip for whether the debugger shows.
    void showDebuggerButton();
    QWidget* buildAppBar();
    QWidget* buildPreview();

    FormloomController& controller_;
    std::function<void()> onHome_;
    std::function<void()> onBackToDesign_;
    // The plan of `planModel_`; dropped whenever the controller reports a change.
    std::optional<TemplateRulePlan> plan_;
    const TemplateModel* planModel_ = nullptr;
    ChangeNotifier::Subscription templateChanges_;
    LivePreviewSession session_;
    PreviewFieldStateMap states_;
    std::shared_ptr<const AppTheme> phoneTheme_;

    QToolButton* homeButton_ = nullptr;
    QLabel* title_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QToolButton* debuggerButton_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* formScroll_ = nullptr;
    QWidget* form_ = nullptr;
    QLabel* description_ = nullptr;
    live_preview::PhoneHeader* header_ = nullptr;
    live_preview::RuleDebugPanel* debugger_ = nullptr;
    std::vector<live_preview::LiveSection*> sections_;
    std::optional<bool> debuggerIconShown_;
};

} // namespace formloom
