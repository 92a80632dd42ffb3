#pragma once
// The last group of a field's form: its conditional rules, one card per rule, and the
// button that adds one. A field with no other field in the active feature to test shows
// only a note, whatever rules it holds.
#include "models/template_model.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace formloom {

class FieldRuleEditor;
class FormloomController;

class ConditionalRulesGroup final : public QWidget {
public:
    explicit ConditionalRulesGroup(FormloomController& controller, QWidget* parent = nullptr);

    // Shows the rules of `field`, whose conditions may test `candidates`.
    void refresh(const TemplateFieldPtr& field, const std::vector<TemplateFieldPtr>& candidates);

    int ruleEditorCount() const { return static_cast<int>(editors_.size()); }
    FieldRuleEditor* ruleEditor(int index) const;
    QAbstractButton* addRuleButton() const { return addRule_; }
    QLabel* noCandidateNote() const { return noCandidate_; }

private:
    FormloomController& controller_;
    QWidget* rulesBlock_;
    QVBoxLayout* rulesLayout_;
    std::vector<FieldRuleEditor*> editors_;
    QAbstractButton* addRule_;
    QLabel* noCandidate_;
};

} // namespace formloom
