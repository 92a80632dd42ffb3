#pragma once
// A shown, active window with the Properties pane of a real controller, themed by an
// application root, beside two stand-ins for the rest of the designer: a text box that
// takes the focus on a click, and an explorer row that does not.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "screens/designer/properties/feature_properties.h"
#include "screens/designer/properties/field_properties.h"
#include "screens/designer/properties/properties_panel.h"
#include "screens/designer/properties/section_properties.h"
#include "screens/designer/properties/template_properties.h"
#include "widgets/property_text_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace formloom::test {

struct PaneWindow {
    explicit PaneWindow(FormloomController& controller, bool dark = false)
    {
        auto store = std::make_shared<platform::InMemorySettingsStore>();
        store->setString(QStringLiteral("app_theme_preference"),
                         dark ? QStringLiteral("dark") : QStringLiteral("light"));
        app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr);
        app->home()->hide();
        auto* row = new QWidget(app.get());
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* side = new QWidget(row);
        auto* sideLayout = new QVBoxLayout(side);
        elsewhere = new QLineEdit(side);
        sideLayout->addWidget(elsewhere);
        explorerRow = new QPushButton(QStringLiteral("explorer row"), side);
        explorerRow->setFocusPolicy(Qt::NoFocus);
        QObject::connect(explorerRow, &QPushButton::clicked, explorerRow, [this] {
            if (onExplorerRow)
                onExplorerRow();
        });
        sideLayout->addWidget(explorerRow);
        sideLayout->addStretch(1);
        layout->addWidget(side);
        panel = new PropertiesPanel(controller, row);
        panel->setFixedWidth(330);
        layout->addWidget(panel);
        app->layout()->addWidget(row);
        app->resize(560, 1000);
        app->show();
        app->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(app.get()));
    }

    FieldProperties* fieldForm() const { return dynamic_cast<FieldProperties*>(panel->form()); }
    PropertyTextField* input(const char* name) const
    {
        return panel->form() != nullptr ? panel->form()->textField(QString::fromUtf8(name)) : nullptr;
    }

    std::unique_ptr<LumecartaOneFormloomApp> app;
    PropertiesPanel* panel;
    QLineEdit* elsewhere;
    QPushButton* explorerRow;
    std::function<void()> onExplorerRow;
};

// Types `text` as keys into `widget`, a line break as the Enter key.
inline void typeKeys(QWidget* widget, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[i]);
    }
}

// Focuses the input, puts the caret at the end and types `text` as keys.
inline void typeInto(PropertyTextField* input, const QString& text)
{
    ASSERT_NE(input, nullptr);
    input->focusAtEnd();
    typeKeys(input->editor(), text);
}

// Replaces the input's whole text by typing `text`.
inline void retype(PropertyTextField* input, const QString& text)
{
    ASSERT_NE(input, nullptr);
    input->focusAtEnd();
    if (auto* line = qobject_cast<QLineEdit*>(input->editor()))
        line->selectAll();
    else
        qobject_cast<QPlainTextEdit*>(input->editor())->selectAll();
    if (text.isEmpty())
        QTest::keyClick(input->editor(), Qt::Key_Backspace);
    else
        typeKeys(input->editor(), text);
}

// Replaces a line box's text by typing `text` (Backspace for the empty text).
inline void retypeLine(QLineEdit* line, const QString& text)
{
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Backspace);
    else
        QTest::keyClicks(line, text);
}

// Where PNG grabs go.
inline QString testOutput(const QString& name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    return QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name;
}

} // namespace formloom::test
