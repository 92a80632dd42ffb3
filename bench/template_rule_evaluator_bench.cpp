// Rule evaluation as the live preview runs it on every keystroke: a feature of 500 fields
// with three rule groups each, and a text value for every field; once per call through the
// evaluator, and through a plan compiled once (the compile timed on its own).
#include "services/template_rule_evaluator.h"
#include "services/template_rule_plan.h"

#include <benchmark/benchmark.h>

using namespace formloom;

namespace {

constexpr int kFieldCount = 500;

// Builds one rule group from its action, its logic and a list of (field id, operator name, value)
// triples, one new condition object per triple, so no two groups share a condition.
FieldRuleGroupPtr group(RuleAction action, RuleLogic logic, std::initializer_list<std::array<QString, 3>> conditions)
{
    auto g = std::make_shared<FieldRuleGroup>();
    g->action = action;
    g->logic = logic;
    for (const auto& [fieldId, op, value] : conditions) {
        auto c = std::make_shared<FieldRuleCondition>();
        c->fieldId = fieldId;
        c->operatorName = op;
        c->value = value;
        g->conditions.push_back(c);
    }
    return g;
}

// Builds one feature with one section of 500 fields. Each field's rules point at its neighbours in
// a ring: for i = 0 the previous field is field_499, since (0 + 500 - 1) % 500 = 499, and for i =
// 499 the next field is field_0. Adding kFieldCount before subtracting keeps the remainder from
// going negative.
TemplateModel buildTemplate()
{
    auto section = std::make_shared<TemplateSectionModel>();
    for (int i = 0; i < kFieldCount; ++i) {
        auto field = std::make_shared<TemplateFieldModel>();
        field->id = QStringLiteral("field_%1").arg(i);
        field->label = QStringLiteral("Field %1").arg(i);
        // Every tenth field (0, 10, 20, …) is a dropdown with four options; the rest keep the
        // default type and no options.
        if (i % 10 == 0) {
            field->type = TemplateFieldType::dropdown;
            field->options = {QStringLiteral("Oak"), QStringLiteral("Pine"), QStringLiteral("Birch"),
                              QStringLiteral("Ash")};
        }
        const QString previous = QStringLiteral("field_%1").arg((i + kFieldCount - 1) % kFieldCount);
        const QString next = QStringLiteral("field_%1").arg((i + 1) % kFieldCount);
        // Each field gets three groups in a fixed order: show when all conditions hold, make
        // required when any holds, and filter options. Together they use six operators over both
        // neighbours.
        field->rules = {
            group(RuleAction::show, RuleLogic::all,
                  {{previous, QStringLiteral("equals"), QStringLiteral("Yes")},
                   {next, QStringLiteral("isNotEmpty"), QString()}}),
            group(RuleAction::makeRequired, RuleLogic::any,
                  {{previous, QStringLiteral("greaterThan"), QStringLiteral("10")},
                   {next, QStringLiteral("contains"), QStringLiteral("Ab")}}),
            group(RuleAction::filterOptions, RuleLogic::all,
                  {{previous, QStringLiteral("notEquals"), QStringLiteral("no")}}),
        };
        // Index 2 is the filterOptions group built just above, so reordering the list would put
        // the allowed options on another group.
        field->rules[2]->allowedOptions = {QStringLiteral("Oak"), QStringLiteral("Ash")};
        section->fields.push_back(field);
    }
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = QStringLiteral("feature_1");
    feature->sections.push_back(section);
    TemplateModel model;
    model.features.push_back(feature);
    return model;
}

// Gives every field a text value, cycling by i % 4: "yes", the number i as text, "Cabin i", or an
// empty text. For example, field_7 (7 % 4 = 3) gets an empty text.
FieldTestValues buildValues()
{
    FieldTestValues values;
    values.reserve(kFieldCount);
    for (int i = 0; i < kFieldCount; ++i) {
        QString text;
        switch (i % 4) {
        case 0:
            text = QStringLiteral("yes");
            break;
        case 1:
            text = QString::number(i);
            break;
        case 2:
            text = QStringLiteral("Cabin %1").arg(i);
            break;
        default:
            break;
        }
        values.insert(QStringLiteral("field_%1").arg(i), FieldTestValue::fromText(text));
    }
    return values;
}

void BM_EvaluateFeature(benchmark::State& state)
{
    // The model and values are built before the loop, so only evaluate() is timed.
    const TemplateModel model = buildTemplate();
    const FieldTestValues values = buildValues();
    const TemplateRuleEvaluator evaluator;
    for (auto _ : state) {
        PreviewFieldStateMap states = evaluator.evaluate(model, values);
        benchmark::DoNotOptimize(states);
    }
    state.counters["fields"] = kFieldCount;
}

void BM_EvaluatePlan(benchmark::State& state)
{
    const TemplateModel model = buildTemplate();
    const FieldTestValues values = buildValues();
    // The plan is compiled once outside the loop, so the loop times evaluation alone. That makes
    // it comparable with BM_EvaluateFeature on the same model and values.
    const TemplateRulePlan plan(model);
    for (auto _ : state) {
        PreviewFieldStateMap states = plan.evaluate(values);
        benchmark::DoNotOptimize(states);
    }
    state.counters["fields"] = kFieldCount;
}

void BM_CompilePlan(benchmark::State& state)
{
    const TemplateModel model = buildTemplate();
    for (auto _ : state) {
        // A new plan is built in every iteration, which times compiling on its own.
        TemplateRulePlan plan(model);
        benchmark::DoNotOptimize(plan);
    }
    state.counters["fields"] = kFieldCount;
}

} // namespace

// No iteration count is fixed, so the library picks one; results are shown in microseconds.
BENCHMARK(BM_EvaluateFeature)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluatePlan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompilePlan)->Unit(benchmark::kMicrosecond);
