#pragma once
// A controller with a small template built through its own operations, and a listener
// that counts notifications.
#include "controllers/formloom_controller.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace formloom::test {

// A text from UTF-8.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The texts as standard strings, which failure messages print readably.
inline std::vector<std::string> lines(const QStringList& texts)
{
    std::vector<std::string> out;
    for (const QString& text : texts)
        out.push_back(text.toStdString());
    return out;
}

// Counts the controller's notifications for as long as it lives.
struct CountingListener {
    explicit CountingListener(FormloomController& controller)
        : subscription(controller.addListener([this] { ++count; }))
    {}
    // The count since the last call.
    int take()
    {
        const int n = count;
        count = 0;
        return n;
    }

    int count = 0;
    ChangeNotifier::Subscription subscription;
};

// The template "Survey": the point feature Trees (feature_1) with the default section
// General Information (section_2) holding Field 1, Field 2 and Field 3 (field_3 to field_5),
// and the line feature Roads (feature_6) with its default section (section_7) holding
// Field 1 (field_8). Trees is active and selected; the counter stands at 8.
struct Scene {
    Scene();

    FormloomController controller;
    TemplateFeaturePtr trees;
    TemplateFeaturePtr roads;
    TemplateSectionPtr general;
    TemplateFieldPtr first;
    TemplateFieldPtr second;
    TemplateFieldPtr third;
    TemplateSectionPtr roadSection;
    TemplateFieldPtr roadField;
};

inline Scene::Scene()
{
    FormloomController& c = controller;
    c.createNewTemplate(QStringLiteral("Survey"), {TemplateGeometryType::point});
    c.addFeature(TemplateGeometryType::point, QStringLiteral("Trees"));
    c.addField();
    c.addField();
    c.addField();
    c.addFeature(TemplateGeometryType::line, QStringLiteral("Roads"));
    c.addField();
    const TemplateModelPtr& model = c.templateModel();
    trees = model->features[0];
    roads = model->features[1];
    general = trees->sections[0];
    first = general->fields[0];
    second = general->fields[1];
    third = general->fields[2];
    roadSection = roads->sections[0];
    roadField = roadSection->fields[0];
    c.selectFeature(trees);
}

} // namespace formloom::test
