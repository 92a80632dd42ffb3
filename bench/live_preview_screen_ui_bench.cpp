// The live preview's response to one keystroke on a form of 500 fields: the whole feature
// evaluated again and every widget brought up to date in place. Runs offscreen with a
// QApplication of its own.
#include "controllers/formloom_controller.h"
#include "screens/live_conditional_preview_screen.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include "offscreen_bench_main.h"

using namespace formloom;

namespace {

constexpr int kFieldCount = 500;
constexpr int kFieldsPerSection = 25;

QString fieldId(int i)
{
    return QStringLiteral("f%1").arg((i + kFieldCount) % kFieldCount);
}

FieldRuleGroupPtr ruleOn(RuleAction action, const QString& fieldId, const QString& op, const QString& value)
{
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = fieldId;
    condition->operatorName = op;
    condition->value = value;
    auto group = std::make_shared<FieldRuleGroup>();
    group->action = action;
    group->conditions.push_back(condition);
    return group;
}

// Twenty sections of 25 fields of every interactive type; each field has a show rule on the
// field before it (so typing there shows and hides neighbours) and a required rule.
void loadLargeTemplate(FormloomController& controller)
{
    controller.createNewTemplate(QStringLiteral("Large survey"));
    constexpr TemplateFieldType kTypes[] = {TemplateFieldType::text,     TemplateFieldType::integer,
                                            TemplateFieldType::checkbox, TemplateFieldType::dropdown,
                                            TemplateFieldType::decimal,  TemplateFieldType::date,
                                            TemplateFieldType::photo};
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = QStringLiteral("large");
    for (int i = 0; i < kFieldCount; ++i) {
        if (i % kFieldsPerSection == 0) {
            auto section = std::make_shared<TemplateSectionModel>();
            section->id = QStringLiteral("s%1").arg(i / kFieldsPerSection);
            section->title = QStringLiteral("Section %1").arg(i / kFieldsPerSection + 1);
            feature->sections.push_back(section);
        }
        auto field = std::make_shared<TemplateFieldModel>();
        field->id = fieldId(i);
        field->label = QStringLiteral("Field %1").arg(i + 1);
        field->type = kTypes[i % std::size(kTypes)];
        if (field->type == TemplateFieldType::dropdown)
            field->options = {QStringLiteral("Oak"), QStringLiteral("Pine"), QStringLiteral("Ash")};
        field->rules = {ruleOn(RuleAction::show, fieldId(i - 1), QStringLiteral("notEquals"), QStringLiteral("hide")),
                        ruleOn(RuleAction::makeRequired, fieldId(i + 1), QStringLiteral("isNotEmpty"), QString())};
        feature->sections.back()->fields.push_back(field);
    }
    controller.templateModel()->features = {feature};
}

// One keystroke: evaluation and the in-place update; with `settle`, also the layout and
// painting that the update causes.
void keystrokes(benchmark::State& state, bool settle)
{
    FormloomController controller;
    loadLargeTemplate(controller);
    LiveConditionalPreviewScreen screen(controller, {}, {});
    screen.resize(1280, 860);
    screen.show();
    QApplication::processEvents();
    // Alternate between a text that hides the next field and one that shows it again, so
    // every round changes what the form shows.
    const QString texts[] = {QStringLiteral("hide"), QStringLiteral("hid")};
    int round = 0;
    for (auto _ : state) {
        screen.setValue(fieldId(0), texts[round++ % 2]);
        if (settle)
            QApplication::processEvents();
        benchmark::DoNotOptimize(screen.states().size());
    }
    state.counters["fields"] = kFieldCount;
}

void BM_KeystrokeOn500Fields(benchmark::State& state)
{
    keystrokes(state, false);
}

void BM_KeystrokeOn500FieldsWithLayoutAndPaint(benchmark::State& state)
{
    keystrokes(state, true);
}

void BM_BuildScreenWith500Fields(benchmark::State& state)
{
    FormloomController controller;
    loadLargeTemplate(controller);
    for (auto _ : state) {
        LiveConditionalPreviewScreen screen(controller, {}, {});
        benchmark::DoNotOptimize(screen.states().size());
    }
}

} // namespace

BENCHMARK(BM_KeystrokeOn500Fields)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeOn500FieldsWithLayoutAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildScreenWith500Fields)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return formloom::bench::runBenchmarksOffscreen<QApplication>(argc, argv);
}
