#pragma once
// Shared pieces of the designer pane tests: a window root of either brightness to show a
// pane in, the rich template fixture, and pictures of panes for people to look at.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "support/test_support.h"
#include "support/window_input.h"

#include <QDir>
#include <QLayout>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

namespace formloom::test {

// A window root with the theme of `brightness`, its home screen hidden, so a pane added
// to it draws with that theme.
inline std::unique_ptr<LumecartaOneFormloomApp> themedRoot(Brightness brightness)
{
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"),
                     brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    auto root = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr);
    root->home()->hide();
    return root;
}

// Puts `pane` into the root's layout at `size` and shows the window, active, so focus
// moves as it does for a person.
inline void showIn(LumecartaOneFormloomApp& root, QWidget* pane, QSize size)
{
    root.layout()->addWidget(pane);
    root.resize(size);
    root.show();
    root.activateWindow();
    (void)QTest::qWaitForWindowActive(&root, 1000);
    QApplication::processEvents();
}

// Where `local` of `widget` lies in its window.
inline QPoint inWindow(const QWidget* widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

// Presses at `from` in `widget`, moves in steps to `to` (also in `widget`) and releases.
inline void dragWithin(const QWidget* widget, QPoint from, QPoint to)
{
    QApplication::processEvents();
    QWindow* window = widget->window()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(widget, from));
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i)
        QTest::mouseMove(window, inWindow(widget, from + (to - from) * i / kSteps));
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(widget, to));
}

// Opens the rich template: three features (point, two lines), several sections and every
// field type with its marks.
inline void openRich(FormloomController& controller)
{
    controller.openTemplateFile(fixturePath(QStringLiteral("designer/rich.kvf")));
}

// The labels of a section's fields, joined by commas (readable in failure messages).
inline std::string labels(const TemplateSectionModel& section)
{
    QStringList out;
    for (const TemplateFieldPtr& field : section.fields)
        out << field->label;
    return out.join(QStringLiteral(", ")).toStdString();
}

// Writes a picture of `widget` to the test output folder as `name`.png.
inline void savePicture(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    widget.grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name + QStringLiteral(".png"));
}

} // namespace formloom::test
