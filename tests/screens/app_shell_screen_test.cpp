#include "app/lumecarta_one_formloom_app.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "screens/app_shell_widgets.h"
#include "widgets/desktop_services.h"
#include "widgets/progress_spinner.h"
#include "widgets/snack_bar.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace formloom;
using formloom::platform::InMemorySettingsStore;
using formloom::platform::SettingsStore;

namespace {

class NoDesktop final : public platform::DesktopColorScheme {
public:
    std::optional<bool> prefersDark() const override { return false; }
    void setChangeListener(std::function<void()>) override {}
};

QString entryText(const QString& path, const QString& title, const QString& openedAt)
{
    return RecentTemplateEntry{path, title, *DateTime::parse(openedAt)}.toJsonText();
}

std::shared_ptr<InMemorySettingsStore> storeWithEntries(int count)
{
    auto store = std::make_shared<InMemorySettingsStore>();
    const QStringList all = {
        entryText(QStringLiteral("/home/ana/surveys/Tree Survey 2024.kvf"), QStringLiteral("Tree Survey"),
                  QStringLiteral("2026-01-01T00:05:00.000")),
        entryText(QStringLiteral("C:\\Users\\ana\\Documents\\Road Inventory.kvf"), QStringLiteral("Road Inventory"),
                  QStringLiteral("2025-12-31T12:30:00.000")),
        entryText(QStringLiteral("/srv/projects/water/"), QStringLiteral("Water Points"),
                  QStringLiteral("2025-12-30T13:00:00.000")),
        entryText(QStringLiteral("/home/ana/a very long folder name that goes on and on/and on again/Wetlands.kvf"),
                  QStringLiteral("Wetlands"), QStringLiteral("2025-11-02T09:07:00.000")),
    };
    store->setStringList(TemplateLibraryService::settingsKey(), all.mid(0, count));
    return store;
}

// The main window's root with its shell, sized like the main window.
struct MainWindow {
    MainWindow(std::shared_ptr<InMemorySettingsStore> store, const QString& theme,
               QSize size = QSize(1440, 900))
        : store(std::move(store)), desktop(std::make_shared<ScriptedDesktopServices>())
    {
        this->store->setString(QStringLiteral("app_theme_preference"), theme);
        app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, this->store,
                                                        std::make_shared<NoDesktop>(), nullptr, desktop);
        app->resize(size);
        app->show();
        shell = dynamic_cast<AppShellScreen*>(app->home());
    }

    // Waits (bounded) until the recent list has loaded.
    bool loaded() const
    {
        return QTest::qWaitFor([this] { return !shell->isLoadingRecent(); }, 2000);
    }

    std::shared_ptr<InMemorySettingsStore> store;
    std::shared_ptr<ScriptedDesktopServices> desktop;
    std::unique_ptr<LumecartaOneFormloomApp> app;
    AppShellScreen* shell = nullptr;
};

QImage grabTo(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    const QImage image = widget.grab().toImage();
    image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name);
    return image;
}

int colorDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

TEST(AppShellScreen, HomeScreenGrabsInBothThemes)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        for (const int entries : {4, 0}) {
            MainWindow window(storeWithEntries(entries), theme);
            ASSERT_NE(window.shell, nullptr);
            ASSERT_TRUE(window.loaded());
            QTest::qWait(30);
            const QImage image = grabTo(*window.app, QStringLiteral("home_%1_%2.png")
                                                         .arg(theme, entries ? QStringLiteral("recent")
                                                                             : QStringLiteral("empty")));
            const AppTheme& t = window.app->theme();
            // The sidebar on the surface colour; the far corner of the content area fades
            // into the page background.
            EXPECT_LT(colorDistance(image.pixelColor(100, 850), t.scheme.surface), 4) << theme.toStdString();
            EXPECT_LT(colorDistance(image.pixelColor(195, 895), t.pageBackground), 24) << theme.toStdString();
        }
    }
}
