// Pictures of the main window's three views in both themes, at a fixed size and with fixed
// content, so that a change to how they are drawn can be compared pixel for pixel. They are
// written to $FORMLOOM_GRAB_DIR when it is set, else to the test output folder.
#include "app/lumecarta_one_formloom_app.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "services/template_library_service.h"
#include "support/test_support.h"
#include "widgets/branding/animated_lumecarta_header.h"
#include "widgets/desktop_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace formloom;

namespace {

const QSize kWindowSize(1440, 900);

QString grabFolder()
{
    const QString chosen = qEnvironmentVariable("FORMLOOM_GRAB_DIR");
    const QString folder = chosen.isEmpty() ? QStringLiteral(FORMLOOM_TEST_OUTPUT "/grabs") : chosen;
    QDir().mkpath(folder);
    return folder;
}

std::shared_ptr<platform::InMemorySettingsStore> storeFor(const QString& theme, bool withRecent)
{
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), theme);
    if (withRecent) {
        const QStringList entries = {
            RecentTemplateEntry{QStringLiteral("/home/ana/surveys/Tree Survey 2024.kvf"), QStringLiteral("Tree Survey"),
                                *DateTime::parse(QStringLiteral("2026-01-01T00:05:00.000"))}
                .toJsonText(),
            RecentTemplateEntry{QStringLiteral("/srv/projects/water/Water Points.kvf"), QStringLiteral("Water Points"),
                                *DateTime::parse(QStringLiteral("2025-12-30T13:00:00.000"))}
                .toJsonText(),
        };
        store->setStringList(TemplateLibraryService::settingsKey(), entries);
    }
    return store;
}

// The window's picture with the turning marks covered (where a globe stands depends on the
// time since it was shown), once layouts posted for later have run and nothing moves any more.
QImage steadyGrab(QWidget& root)
{
    auto grab = [&root] {
        QImage image = root.grab().toImage();
        QPainter painter(&image);
        for (const auto* mark : root.findChildren<AnimatedLumecartaMark*>())
            if (mark->isVisible())
                painter.fillRect(QRect(mark->mapTo(&root, QPoint(0, 0)), mark->size()), Qt::magenta);
        return image;
    };
    QImage last;
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(25);
        QImage image = grab();
        if (image == last)
            break;
        last = std::move(image);
    }
    return last;
}

// The scenes, each set up on a freshly shown main window.
const std::map<QString, std::function<void(AppShellScreen&)>>& scenes()
{
    static const std::map<QString, std::function<void(AppShellScreen&)>> all = {
        {QStringLiteral("home_recent"), [](AppShellScreen&) {}},
        {QStringLiteral("home_empty"), [](AppShellScreen&) {}},
        {QStringLiteral("home_settings"), [](AppShellScreen& shell) { shell.openSettings(); }},
        {QStringLiteral("designer_empty"), [](AppShellScreen& shell) { shell.setMode(AppMode::design); }},
        {QStringLiteral("designer"),
         [](AppShellScreen& shell) {
             shell.controller().openTemplateFile(test::fixturePath(QStringLiteral("designer/rich.kvf")));
             shell.setMode(AppMode::design);
         }},
        {QStringLiteral("preview"),
         [](AppShellScreen& shell) {
             shell.controller().openTemplateFile(test::fixturePath(QStringLiteral("designer/rich.kvf")));
             shell.setMode(AppMode::preview);
         }},
        {QStringLiteral("preview_form_end"),
         [](AppShellScreen& shell) {
             shell.controller().openTemplateFile(test::fixturePath(QStringLiteral("designer/rich.kvf")));
             shell.setMode(AppMode::preview);
             QApplication::processEvents();
             QScrollBar* bar = shell.findChild<QScrollArea*>(QStringLiteral("phoneForm"))->verticalScrollBar();
             bar->setValue(bar->maximum());
         }},
        {QStringLiteral("preview_debugger"),
         [](AppShellScreen& shell) {
             shell.controller().openTemplateFile(test::fixturePath(QStringLiteral("rules/preview.kvf")));
             shell.setMode(AppMode::preview);
             shell.findChild<QAbstractButton*>(QStringLiteral("debuggerButton"))->click();
         }},
    };
    return all;
}

QImage grabScene(const QString& scene, const QString& theme)
{
    const bool withRecent = scene == QLatin1String("home_recent");
    LumecartaOneFormloomApp root(false, std::nullopt, storeFor(theme, withRecent), nullptr, nullptr,
                                 std::make_shared<ScriptedDesktopServices>());
    root.resize(kWindowSize);
    root.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
    auto* shell = dynamic_cast<AppShellScreen*>(root.home());
    EXPECT_TRUE(QTest::qWaitFor([shell] { return !shell->isLoadingRecent(); }, 2000));
    scenes().at(scene)(*shell);
    return steadyGrab(root);
}

} // namespace

TEST(ScreenGrabs, EachViewDrawsTheSamePixelsEveryTime)
{
    const QString folder = grabFolder();
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const auto& [scene, setUp] : scenes()) {
            const QImage first = grabScene(scene, theme);
            first.save(folder + QStringLiteral("/%1_%2.png").arg(scene, theme));
            // The same scene built anew: a picture that depends on anything but the scene
            // cannot be compared across changes.
            EXPECT_EQ(grabScene(scene, theme), first) << scene.toStdString() << " " << theme.toStdString();
        }
    }
}
