// The template file (.kvf): the writer (toJson) and reader (fromJson) of every model
// class, and the whole-file helpers. The writer always produces the current layout; the
// reader also accepts older layouts and falls back to defaults for anything irregular,
// failing only when the file declares itself as something other than a template.
#include "models/template_kvf.h"

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/number_format.h"
#include "core/text_util.h"
#include "models/template_format_error.h"

#include <rapidjson/document.h>

namespace formloom {

namespace {

// A file that carries either key must match both of these exactly; the writer puts them at the top
// of every file it produces.
const QString kFileType = QStringLiteral("OrvantisTemplate");
const QString kSignature = QStringLiteral("KVF");

// ---- writing ----

void writeStringList(JsonWriter& writer, const char* key, const QStringList& texts)
{
    // The key is always written, as [] when the list is empty.
    writer.key(key).beginArray();
    for (const QString& text : texts)
        writer.string(text);
    writer.endArray();
}

// Ptr is any pointer-like type whose target has toJson(JsonWriter&); each object writes one
// element, in vector order.
template <typename Ptr>
void writeObjectList(JsonWriter& writer, const char* key, const std::vector<Ptr>& objects)
{
    writer.key(key).beginArray();
    for (const Ptr& object : objects)
        object->toJson(writer);
    writer.endArray();
}

void writeValidators(JsonWriter& writer, const TemplateFieldModel& field)
{
    // The array is always written, empty when the field has none, and its entries always follow
    // this order: required, min, max, minLength, maxLength, pattern.
    writer.key("validators").beginArray();
    if (field.isRequired) {
        // A blank or whitespace-only message gets one built from the label, so a field labelled
        // "Depth" saves "Depth is required.".
        QString message = trimWhiteSpace(field.requiredMessage);
        if (message.isEmpty())
            message = field.label + QStringLiteral(" is required.");
        writer.beginObject().key("type").stringUtf8("required").key("message").string(message).endObject();
    }
    // A non-finite limit goes to number() as it is, and the writer's refusal surfaces from toJson.
    if (field.minimum)
        writer.beginObject().key("type").stringUtf8("min").key("value").number(*field.minimum).endObject();
    if (field.maximum)
        writer.beginObject().key("type").stringUtf8("max").key("value").number(*field.maximum).endObject();
    if (field.minimumLength)
        writer.beginObject().key("type").stringUtf8("minLength").key("value").integer(*field.minimumLength).endObject();
    if (field.maximumLength)
        writer.beginObject().key("type").stringUtf8("maxLength").key("value").integer(*field.maximumLength).endObject();
    // The pattern is saved trimmed, and only when something remains, so a whitespace-only pattern
    // disappears on save.
    const QString pattern = trimWhiteSpace(field.pattern);
    if (!pattern.isEmpty())
        writer.beginObject().key("type").stringUtf8("pattern").key("value").string(pattern).endObject();
    writer.endArray();
}

// ---- reading ----

// The text of `key`, or empty when the key is absent or null.
std::optional<QString> textOf(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = jsonMember(object, key);
    if (value == nullptr)
        return std::nullopt;
    return jsonValueText(*value);
}

QString textOr(const rapidjson::Value& object, const char* key, const QString& fallback = QString())
{
    // The fallback applies only when textOf gives no value; a present but empty text stays empty.
    return textOf(object, key).value_or(fallback);
}

// True only for the JSON value true; texts such as "true" do not count.
bool isJsonTrue(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = jsonMember(object, key);
    return value != nullptr && value->IsBool() && value->GetBool();
}

bool isJsonFalse(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = jsonMember(object, key);
    // Only a real JSON false counts, so a missing, null or text "false" value leaves a field
    // visible.
    return value != nullptr && value->IsBool() && !value->GetBool();
}

// The list under `key`, or null when it is absent or not a list.
const rapidjson::Value* listOf(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = jsonMember(object, key);
    // Callers pass the result straight to readObjects or readTexts, which treat null as an empty
    // list.
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// Builds one object per object element of `list`; other elements are skipped.
template <typename Ptr, typename Make>
std::vector<Ptr> readObjects(const rapidjson::Value* list, Make make)
{
    std::vector<Ptr> objects;
    if (list == nullptr)
        return objects;
    // The document is already parsed, so the size is bounded by the input.
    objects.reserve(list->Size());
    // make runs once per object element in file order, so the result keeps the file's order.
    for (const rapidjson::Value& element : list->GetArray()) {
        if (element.IsObject())
            objects.push_back(make(element));
    }
    return objects;
}

QStringList readTexts(const rapidjson::Value* list)
{
    QStringList texts;
    if (list == nullptr)
        return texts;
    texts.reserve(list->Size());
    // Unlike readObjects, every element is kept, whatever its JSON type, as jsonValueText renders
    // it.
    for (const rapidjson::Value& element : list->GetArray())
        texts.append(jsonValueText(element));
    return texts;
}

std::vector<FieldRuleConditionPtr> readConditions(const rapidjson::Value* list)
{
    return readObjects<FieldRuleConditionPtr>(list, &FieldRuleCondition::fromJson);
}

// A limit is kept as read, "NaN" and "Infinity" included: validation then shows what it
// makes of them, and saving refuses them rather than losing the validator.
std::optional<double> readLimit(const rapidjson::Value& validator)
{
    const rapidjson::Value* value = jsonMember(validator, "value");
    if (value == nullptr)
        return std::nullopt;
    // The value is read as text first, so a limit stored as a string parses the same way as a
    // number.
    return parseDecimal(jsonValueText(*value));
}

std::optional<std::int64_t> readLength(const rapidjson::Value& validator)
{
    const rapidjson::Value* value = jsonMember(validator, "value");
    if (value == nullptr)
        return std::nullopt;
    // A value that parseInteger cannot read gives whatever it returns, and that replaces any
    // earlier length of the same type.
    return parseInteger(jsonValueText(*value));
}

// Later validators of a type overwrite earlier ones; unknown types are ignored. The
// required flag itself never comes from here.
void readValidators(TemplateFieldModel& field, const rapidjson::Value* list)
{
    if (list == nullptr)
        return;
    for (const rapidjson::Value& validator : list->GetArray()) {
        if (!validator.IsObject())
            continue;
        const QString type = textOr(validator, "type");
        // The message is read even when the field is not required; isRequired itself comes from
        // the "required" key in fromJson.
        if (type == QLatin1String("required"))
            field.requiredMessage = textOr(validator, "message");
        else if (type == QLatin1String("min"))
            field.minimum = readLimit(validator);
        else if (type == QLatin1String("max"))
            field.maximum = readLimit(validator);
        else if (type == QLatin1String("minLength"))
            field.minimumLength = readLength(validator);
        else if (type == QLatin1String("maxLength"))
            field.maximumLength = readLength(validator);
        else if (type == QLatin1String("pattern"))
            field.pattern = textOr(validator, "value");
    }
}

// A checkbox default is stored as true/false or yes/no in any letter case.
std::optional<QString> readCheckboxDefault(const rapidjson::Value& object)
{
    const std::optional<QString> text = textOf(object, "defaultValue");
    if (!text)
        return std::nullopt;
    // Folding the case lets "TRUE" or "Yes" give "Yes"; any other text, such as "1", drops the
    // default entirely.
    const QString lowered = text->toLower();
    if (lowered == QLatin1String("true") || lowered == QLatin1String("yes"))
        return QStringLiteral("Yes");
    if (lowered == QLatin1String("false") || lowered == QLatin1String("no"))
        return QStringLiteral("No");
    return std::nullopt;
}

DateTime readTime(const rapidjson::Value& object, const char* key, const DateTime& now)
{
    // An absent or unparseable time takes now, so two reads of the same file can give different
    // times.
    const std::optional<QString> text = textOf(object, key);
    if (!text)
        return now;
    return DateTime::parse(*text).value_or(now);
}

std::vector<TemplateSectionPtr> readSections(const rapidjson::Value& object)
{
    return readObjects<TemplateSectionPtr>(listOf(object, "sections"), &TemplateSectionModel::fromJson);
}

// Files from before multi-feature templates describe their one feature at the top level.
TemplateFeaturePtr readSingleFeature(const rapidjson::Value& object)
{
    auto feature = std::make_shared<TemplateFeatureModel>();
    // featureId wins over id, and with neither the feature is "feature_1"; since id is also read
    // as the template id, a file with only "id": "t1" gives both the same id.
    feature->id = textOf(object, "featureId").value_or(textOr(object, "id", QStringLiteral("feature_1")));
    feature->title = textOf(object, "featureTitle").value_or(textOr(object, "title", QStringLiteral("Feature")));
    feature->description = textOr(object, "featureDescription");
    // Only the top-level geometryType applies here, and an unknown one gives point.
    feature->geometryType = templateGeometryTypeFromJsonValue(jsonMember(object, "geometryType"));
    feature->sections = readSections(object);
    return feature;
}

std::vector<TemplateFeaturePtr> readFeatures(const rapidjson::Value& object)
{
    // Keys are tried in this order, and the first one present decides. A list is read as the
    // features; any other value stops the search and falls back to the single-feature layout. So
    // "features": {} next to a "templates" list still yields one top-level feature.
    for (const char* key : {"features", "featureTemplates", "templates", "surveyTemplates"}) {
        const rapidjson::Value* value = jsonMember(object, key);
        if (value == nullptr)
            continue;
        if (value->IsArray())
            return readObjects<TemplateFeaturePtr>(value, &TemplateFeatureModel::fromJson);
        break;
    }
    // The fallback always yields exactly one feature, built from the top-level keys.
    return {readSingleFeature(object)};
}

} // namespace

// ---- FieldRuleCondition ----

void FieldRuleCondition::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("fieldId").string(fieldId);
    writer.key("operator").string(operatorName);
    writer.key("value").string(value);
    writer.endObject();
}

std::shared_ptr<FieldRuleCondition> FieldRuleCondition::fromJson(const rapidjson::Value& object)
{
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = textOr(object, "fieldId");
    // A missing operator reads as "equals"; any other text is kept without checking.
    condition->operatorName = textOr(object, "operator", QStringLiteral("equals"));
    condition->value = textOr(object, "value");
    return condition;
}

// ---- FieldRuleGroup ----

void FieldRuleGroup::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("logic").string(RuleLogicX::name(logic));
    writer.key("action").string(RuleActionX::name(action));
    writeObjectList(writer, "conditions", conditions);
    // The list is saved only for filterOptions, though fromJson reads it under every action; under
    // other actions it stays in memory but does not reach the file.
    if (action == RuleAction::filterOptions)
        writeStringList(writer, "allowedOptions", allowedOptions);
    writer.endObject();
}

std::shared_ptr<FieldRuleGroup> FieldRuleGroup::fromJson(const rapidjson::Value& object)
{
    auto group = std::make_shared<FieldRuleGroup>();
    group->logic = RuleLogicX::fromJson(jsonMember(object, "logic"));
    group->action = RuleActionX::fromJson(jsonMember(object, "action"));
    group->conditions = readConditions(listOf(object, "conditions"));
    // Elements of any JSON type are kept as text, so a numeric option becomes its text form.
    group->allowedOptions = readTexts(listOf(object, "allowedOptions"));
    return group;
}

// ---- TemplateFieldModel ----

void TemplateFieldModel::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("id").string(id);
    writer.key("label").string(label);
    writer.key("type").string(jsonValue(type));
    writer.key("required").boolean(isRequired);
    writer.key("readOnly").boolean(readOnly);
    writer.key("visible").boolean(visible);
    // defaultValue is always written, as null when absent, so every field object carries the key.
    writer.key("defaultValue");
    if (defaultValue)
        writer.string(*defaultValue);
    else
        writer.null();
    writeStringList(writer, "options", options);
    // This key and optionParentValues are left out when absent or empty, unlike the other keys,
    // which are always written.
    if (dependsOnFieldId)
        writer.key("dependsOnFieldId").string(*dependsOnFieldId);
    if (!optionParentValues.isEmpty()) {
        writer.key("optionParentValues").beginObject();
        // OrderedStringMap iterates in insertion order, and reading inserts in member order, so a
        // save and reload keeps the order.
        for (const auto& [option, parentValue] : optionParentValues)
            writer.key(option).string(parentValue);
        writer.endObject();
    }
    writer.key("hint").string(hint);
    writer.key("helperText").string(helperText);
    // Older readers know only "visibleWhen"; it mirrors a lone show rule.
    writer.key("visibleWhen").beginArray();
    // Only a lone show group is mirrored; with two groups, or a single group of another action,
    // the array is empty. The group's logic is not written into it.
    if (rules.size() == 1 && rules.front()->action == RuleAction::show) {
        for (const FieldRuleConditionPtr& condition : rules.front()->conditions)
            condition->toJson(writer);
    }
    writer.endArray();
    writeObjectList(writer, "rules", rules);
    writeValidators(writer, *this);
    writer.endObject();
}

std::shared_ptr<TemplateFieldModel> TemplateFieldModel::fromJson(const rapidjson::Value& object)
{
    auto field = std::make_shared<TemplateFieldModel>();
    readValidators(*field, listOf(object, "validators"));

    // Rules win over visibleWhen: the legacy list is read only when "rules" is absent, not a list,
    // or holds no object element.
    field->rules = readObjects<FieldRuleGroupPtr>(listOf(object, "rules"), &FieldRuleGroup::fromJson);
    if (field->rules.empty()) {
        std::vector<FieldRuleConditionPtr> conditions = readConditions(listOf(object, "visibleWhen"));
        if (!conditions.empty()) {
            // The new group keeps the defaults, all and show, so a file with only visibleWhen
            // reads back as one show rule, which toJson mirrors into visibleWhen again.
            auto group = std::make_shared<FieldRuleGroup>();
            group->conditions = std::move(conditions);
            field->rules.push_back(std::move(group));
        }
    }

    field->id = textOr(object, "id");
    field->label = textOr(object, "label");
    field->hint = textOr(object, "hint");
    field->helperText = textOr(object, "helperText");
    field->type = templateFieldTypeFromJsonValue(jsonMember(object, "type"));

    // Only checkbox defaults are normalised to Yes or No; other types keep the text as read, an
    // empty one included.
    if (field->type == TemplateFieldType::checkbox)
        field->defaultValue = readCheckboxDefault(object);
    else
        field->defaultValue = textOf(object, "defaultValue");

    field->options = readTexts(listOf(object, "options"));

    // A blank or whitespace-only parent id counts as none; a set one is stored trimmed.
    if (const std::optional<QString> parent = textOf(object, "dependsOnFieldId")) {
        QString trimmed = trimWhiteSpace(*parent);
        if (!trimmed.isEmpty())
            field->dependsOnFieldId = std::move(trimmed);
    }

    const rapidjson::Value* parentValues = jsonMember(object, "optionParentValues");
    if (parentValues != nullptr && parentValues->IsObject()) {
        // A name that repeats keeps its first position and takes the last value, since
        // OrderedStringMap::insert replaces in place.
        for (const auto& member : parentValues->GetObject())
            field->optionParentValues.insert(jsonString(member.name), jsonValueText(member.value));
    }

    // Only real JSON booleans change these flags; otherwise required and readOnly stay false and
    // visible stays true.
    field->isRequired = isJsonTrue(object, "required");
    field->visible = !isJsonFalse(object, "visible");
    field->readOnly = isJsonTrue(object, "readOnly");
    return field;
}

// ---- TemplateSectionModel ----

void TemplateSectionModel::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("id").string(id);
    writer.key("title").string(title);
    writer.key("description").string(description);
    // isDefault is written only when true, which reads back the same, since absence means false.
    if (isDefault)
        writer.key("isDefault").boolean(true);
    writeObjectList(writer, "fields", fields);
    writer.endObject();
}

std::shared_ptr<TemplateSectionModel> TemplateSectionModel::fromJson(const rapidjson::Value& object)
{
    auto section = std::make_shared<TemplateSectionModel>();
    section->id = textOr(object, "id");
    section->title = textOr(object, "title");
    section->description = textOr(object, "description");
    section->isDefault = isJsonTrue(object, "isDefault");
    section->fields = readObjects<TemplateFieldPtr>(listOf(object, "fields"), &TemplateFieldModel::fromJson);
    return section;
}

// ---- TemplateFeatureModel ----

void TemplateFeatureModel::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("id").string(id);
    writer.key("title").string(title);
    // The title is also written as "name", which fromJson falls back to only when "title" is
    // absent.
    writer.key("name").string(title);
    writer.key("description").string(description);
    writer.key("geometryType").string(jsonValue(geometryType));
    writeObjectList(writer, "sections", sections);
    writer.endObject();
}

std::shared_ptr<TemplateFeatureModel> TemplateFeatureModel::fromJson(const rapidjson::Value& object)
{
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = textOr(object, "id");
    feature->title = textOf(object, "title").value_or(textOr(object, "name"));
    feature->description = textOr(object, "description");
    feature->geometryType = templateGeometryTypeFromJsonValue(jsonMember(object, "geometryType"));
    feature->sections = readSections(object);
    return feature;
}

// ---- TemplateModel ----

void TemplateModel::toJson(JsonWriter& writer) const
{
    writer.beginObject();
    writer.key("fileType").string(kFileType);
    writer.key("signature").string(kSignature);
    // A newer schema read from a file is kept; anything older is written as the current one.
    writer.key("schemaVersion").integer(schemaVersion > 1 ? schemaVersion : 2);
    writer.key("minimumAppVersion").string(minimumAppVersion);
    writer.key("templateVersion").string(version);
    writer.key("id").string(id);
    writer.key("title").string(title);
    writer.key("description").string(description);
    writer.key("author").string(author);
    writer.key("createdWith").string(createdWith);
    writer.key("createdAt").string(createdAt.toIso8601());
    writer.key("modifiedAt").string(modifiedAt.toIso8601());
    writer.key("includedGeometryTypes").beginArray();
    for (TemplateGeometryType type : includedGeometryTypes)
        writer.string(jsonValue(type));
    writer.endArray();
    writeObjectList(writer, "features", features);
    writer.endObject();
}

std::shared_ptr<TemplateModel> TemplateModel::fromJson(const rapidjson::Value& object, const DateTime& now)
{
    // readTemplateKvf already refuses non-objects with TemplateFileError, so this check matters
    // only for direct callers.
    if (!object.IsObject())
        throw TemplateFormatError();

    // Files without either key predate the signature and are accepted.
    const rapidjson::Value* fileType = jsonMember(object, "fileType");
    const rapidjson::Value* signature = jsonMember(object, "signature");
    // With either key present, both must be texts equal to the constants, so a file carrying only
    // a matching fileType is refused.
    if (fileType != nullptr || signature != nullptr) {
        const bool valid = fileType != nullptr && fileType->IsString() && jsonString(*fileType) == kFileType &&
                           signature != nullptr && signature->IsString() && jsonString(*signature) == kSignature;
        if (!valid)
            throw TemplateFormatError();
    }

    auto model = std::make_shared<TemplateModel>();
    model->features = readFeatures(object);

    // Elements that are not known geometry texts read as point, so an odd entry still adds point
    // to the set.
    if (const rapidjson::Value* types = listOf(object, "includedGeometryTypes")) {
        for (const rapidjson::Value& element : types->GetArray())
            model->includedGeometryTypes.insert(templateGeometryTypeFromJsonValue(&element));
    }
    // When the list is absent, not a list, or empty, the types are taken from the features; with
    // no features the set stays empty.
    if (model->includedGeometryTypes.isEmpty()) {
        for (const TemplateFeaturePtr& feature : model->features)
            model->includedGeometryTypes.insert(feature->geometryType);
    }

    model->id = textOr(object, "id");
    model->title = textOr(object, "title");
    model->description = textOr(object, "description");
    // These defaults fill only keys that are absent; a present empty text stays empty.
    model->version = textOr(object, "templateVersion", QStringLiteral("1.0.0"));
    model->author = textOr(object, "author", QStringLiteral("Lumecarta One - Formloom"));
    model->minimumAppVersion = textOr(object, "minimumAppVersion", QStringLiteral("1.0.0"));
    model->createdWith = textOr(object, "createdWith", QStringLiteral("Lumecarta One - Formloom 1.0"));
    // The version is read as text and parsed, so an absent or unparseable value gives 2.
    model->schemaVersion = parseInteger(textOr(object, "schemaVersion", QStringLiteral("2"))).value_or(2);
    model->createdAt = readTime(object, "createdAt", now);
    model->modifiedAt = readTime(object, "modifiedAt", now);
    // The first feature is always active after a read, whatever the file held.
    model->activeFeatureIndex = 0;
    return model;
}

// ---- whole files ----

QByteArray writeTemplateKvf(const TemplateModel& model)
{
    JsonWriter writer(JsonWriter::Layout::Indented);
    writer.reserve(4096);
    model.toJson(writer);
    return writer.toByteArray();
}

TemplateModelPtr readTemplateKvf(QByteArrayView bytes, const DateTime& now)
{
    const rapidjson::Document document = parseJson(bytes);
    // Valid JSON that is not an object, such as a list, is refused here with its own message
    // rather than the generic format error.
    if (!document.IsObject())
        throw TemplateFileError(QStringLiteral("The selected file does not contain a template object."));
    return TemplateModel::fromJson(document, now);
}

TemplateModelPtr readTemplateKvf(QByteArrayView bytes)
{
    // Absent or unparseable creation and modification times take the current UTC time.
    return readTemplateKvf(bytes, DateTime::nowUtc());
}

} // namespace formloom
