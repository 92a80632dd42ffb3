// evaluate IN VALUES: reads a template file and prints the evaluated state of every field
// of its active feature for the field values in a JSON object, as the live preview and
// its rule debugger would show them.
#include "probe_command.h"

#include "core/atomic_file.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/text_util.h"
#include "core/user_error.h"
#include "models/template_kvf.h"
#include "services/template_rule_evaluator.h"

#include <vector>

namespace formloom::probe {

namespace {

FieldTestValue testValueOf(const rapidjson::Value& json)
{
    switch (json.GetType()) {
    case rapidjson::kNullType:
        return FieldTestValue();
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        return FieldTestValue::fromBoolean(json.GetBool());
    case rapidjson::kStringType:
        return FieldTestValue::fromText(jsonString(json));
    case rapidjson::kNumberType:
        if (json.IsInt64())
            return FieldTestValue::fromInteger(json.GetInt64());
        return FieldTestValue::fromNumber(json.GetDouble());
    case rapidjson::kArrayType: {
        std::vector<FieldTestValue> elements;
        elements.reserve(json.Size());
        for (const auto& element : json.GetArray())
            elements.push_back(testValueOf(element));
        return FieldTestValue::fromList(std::move(elements));
    }
    case rapidjson::kObjectType:
        // An object compares by the text the field app prints for it.
        return FieldTestValue::fromText(jsonValueText(json));
    }
    return FieldTestValue();
}

// VALUES is the JSON text itself when it starts with "{" or "[", otherwise a file holding it.
FieldTestValues readValues(const QString& argument)
{
    const QStringView start = trimWhiteSpaceView(argument);
    const bool isInlineText = start.startsWith(QLatin1Char('{')) || start.startsWith(QLatin1Char('['));
    const QByteArray bytes = isInlineText ? argument.toUtf8() : readWholeFile(argument);
    const rapidjson::Document document = parseJson(bytes);
    if (!document.IsObject())
        throw UserError(QStringLiteral("The field values are not a JSON object."));
    FieldTestValues values;
    values.reserve(static_cast<qsizetype>(document.MemberCount()));
    for (const auto& member : document.GetObject())
        values.insert(jsonString(member.name), testValueOf(member.value));
    return values;
}

void writeTexts(JsonWriter& writer, const QStringList& texts)
{
    writer.beginArray();
    for (const QString& text : texts)
        writer.string(text);
    writer.endArray();
}

int runEvaluate(const QStringList& args)
{
    if (args.size() != 2)
        throw UsageError("evaluate needs IN and VALUES");
    const TemplateModelPtr model = readTemplateKvf(readWholeFile(args.at(0)));
    const FieldTestValues values = readValues(args.at(1));
    const PreviewFieldStateMap states = TemplateRuleEvaluator().evaluate(*model, values);

    JsonWriter writer(JsonWriter::Layout::Compact);
    writer.beginArray();
    for (const auto& [id, state] : states) {
        writer.beginObject();
        writer.key("id").string(id);
        writer.key("visible").boolean(state.visible);
        writer.key("enabled").boolean(state.enabled);
        writer.key("required").boolean(state.required);
        writer.key("readOnly").boolean(state.readOnly);
        writer.key("explanation");
        writeTexts(writer, state.explanation);
        writer.key("options");
        writeTexts(writer, state.options);
        writer.endObject();
    }
    writer.endArray();
    printOut(writer.toByteArray());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kEvaluateCommand = {"evaluate", "IN VALUES", &runEvaluate};

} // namespace formloom::probe
