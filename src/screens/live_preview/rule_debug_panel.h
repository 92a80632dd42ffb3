#pragma once
// The rule debugger beside the preview's phone: a drop-down of every field of the active
// feature and, for the inspected field, its four state chips, its test value and the
// evaluator's explanation lines. It follows the window's theme.
#include "controllers/live_preview_session.h"
#include "services/template_rule_evaluator.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace formloom::live_preview {

// A small rounded label naming one side of a field's state ("Visible", "Read-only").
class StateChip : public QWidget {
public:
    explicit StateChip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

class RuleDebugPanel : public QWidget {
public:
    static constexpr int kWidth = 360;

    // A panel whose drop-down calls `select` with the id of the chosen field.
    explicit RuleDebugPanel(std::function<void(const QString& fieldId)> select, QWidget* parent = nullptr);

    // Shows the inspected field of `fields` (every field of the active feature, in order)
    // with its state from `states` and its value from `session`.
    void showInspection(const std::vector<TemplateFieldPtr>& fields, const PreviewFieldStateMap& states,
                        const LivePreviewSession& session);

    // The drop-down "Inspect field".
    QComboBox* inspectBox() const { return inspect_; }
    // Whether the panel shows "Add fields to inspect rule behaviour." in place of a field.
    bool showsPlaceholder() const;
    // The texts of the four chips, in order.
    QStringList chipTexts() const;
    // The test value shown under "Current value".
    QString currentValue() const;
    // The explanation lines as shown, each with its bullet.
    QStringList evaluationLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* heading(const QString& text, double size);

    std::function<void(const QString&)> select_;
    std::vector<TemplateFieldPtr> listed_;
    QStringList listedLabels_;
    QComboBox* inspect_;
    QStackedWidget* pages_;
    QLabel* placeholder_;
    StateChip* chips_[4];
    QLabel* value_;
    QVBoxLayout* linesLayout_;
    std::vector<QLabel*> lines_;
    int shownLines_ = 0;
};

} // namespace formloom::live_preview
