// The home view's texts show whole at the main window's smallest size and at its starting
// size: the action cards' descriptions, the recent list's column headings and the time a
// template was last opened.
#include "app/lumecarta_one_formloom_app.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "services/template_library_service.h"
#include "support/ink_extent.h"
#include "support/window_input.h"
#include "widgets/desktop_services.h"
#include "widgets/elided_label.h"
#include "widgets/fonts.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace formloom;

namespace {

// How wide the drawing in `area` of `widget` is.
int inkWidthIn(QWidget* widget, const QRect& area)
{
    return test::inkWidth(widget->grab(area).toImage());
}

// The main window on its home view at `size`, with the settings of `store`, once its recent
// list has loaded, grabbed to `grabName` in the test output.
std::unique_ptr<LumecartaOneFormloomApp> homeWindow(std::shared_ptr<platform::InMemorySettingsStore> store,
                                                    QSize size, const QString& grabName)
{
    auto app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, std::move(store), nullptr, nullptr,
                                                         std::make_shared<ScriptedDesktopServices>());
    test::showAsWindow(app.get(), size);
    auto* shell = dynamic_cast<AppShellScreen*>(app->home());
    if (shell == nullptr || !test::waitFor([shell] { return !shell->isLoadingRecent(); }, 2000))
        return nullptr;
    test::settleEvents();
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    app->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + grabName);
    return app;
}

} // namespace

TEST(HomeWindowTexts, ShowWholeFromTheSmallestWindowUp)
{
    const QString opened = QStringLiteral("Dec 17, 2025  10:07 AM");
    for (const QSize size : {QSize(960, 600), QSize(1440, 900)}) {
        SCOPED_TRACE(size.width());
        auto store = std::make_shared<platform::InMemorySettingsStore>();
        store->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
        store->setStringList(TemplateLibraryService::settingsKey(),
                             {RecentTemplateEntry{QStringLiteral("C:\\Users\\ana\\Documents\\Surveys 2025\\Road "
                                                                 "Inventory of the Northern District.kvf"),
                                                  QStringLiteral("Road Inventory"),
                                                  *DateTime::parse(QStringLiteral("2025-12-17T10:07:00.000"))}
                                  .toJsonText()});
        const auto window = homeWindow(store, size, QStringLiteral("home_texts_%1.png").arg(size.width()));
        ASSERT_NE(window, nullptr);
        LumecartaOneFormloomApp& app = *window;

        // Each card's first description line, drawn at its own size in its band above the
        // card's bottom: as wide as the whole line, so nothing of it was cut.
        const QFontMetricsF description(logicalFont(&app, 12));
        for (const auto& [card, line] : {std::pair{"card:New Template", "Create a new template"},
                                         std::pair{"card:Open Template", "Open an existing"},
                                         std::pair{"card:Map Viewer", "Open the Map Viewer"}}) {
            SCOPED_TRACE(card);
            QWidget* widget = app.findChild<QWidget*>(QString::fromLatin1(card));
            ASSERT_NE(widget, nullptr);
            // The card's body lies in the middle of its widget, which leaves room round it to
            // grow into; the band stays clear of the body's border.
            const int growth = static_cast<int>(std::ceil(0.0175 * std::max(widget->width(), widget->height()))) + 1;
            const double lineStep = 12 * 1.38;
            const double bodyBottom = widget->height() - growth;
            const QRect band(growth + 3, static_cast<int>(std::ceil(bodyBottom - 16 - 2 * lineStep)),
                             widget->width() - 2 * growth - 6, static_cast<int>(lineStep) - 1);
            EXPECT_GE(inkWidthIn(widget, band), description.horizontalAdvance(QString::fromLatin1(line)) - 3);
        }

        // The column headings are whole.
        const auto headings = app.findChildren<ElidedLabel*>(QStringLiteral("columnHeading"));
        ASSERT_EQ(headings.size(), 3);
        for (const ElidedLabel* heading : headings)
            EXPECT_EQ(heading->shownText(), heading->text());

        // The time under "Last Opened" is drawn whole; the long path gives way.
        const ElidedLabel* openedHeading = nullptr;
        for (const ElidedLabel* heading : headings)
            if (heading->text() == QLatin1String("Last Opened"))
                openedHeading = heading;
        ASSERT_NE(openedHeading, nullptr);
        QWidget* row = app.findChild<QWidget*>(QStringLiteral("recentRow"));
        ASSERT_NE(row, nullptr);
        const int left = openedHeading->mapTo(&app, QPoint(0, 0)).x() - row->mapTo(&app, QPoint(0, 0)).x();
        const QRect column(left, 0, openedHeading->width() + 4, row->height());
        EXPECT_GE(inkWidthIn(row, column), QFontMetricsF(logicalFont(row, 11.2)).horizontalAdvance(opened) - 3);
    }
}

TEST(HomeWindowTexts, TheEmptyLibraryFitsItsPanelFromTheSmallestWindowUp)
{
    for (const QSize size : {QSize(960, 600), QSize(1440, 900)}) {
        for (const char* theme : {"light", "dark"}) {
            SCOPED_TRACE(std::to_string(size.width()) + " " + theme);
            auto store = std::make_shared<platform::InMemorySettingsStore>();
            store->setString(QStringLiteral("app_theme_preference"), QString::fromLatin1(theme));
            const auto window =
                homeWindow(store, size, QStringLiteral("home_empty_%1_%2.png").arg(size.width()).arg(theme));
            ASSERT_NE(window, nullptr);
            LumecartaOneFormloomApp& app = *window;

            // The folder, the title, the advice and the buttons lie one under another, none
            // over the next, and the title and advice are as tall as their text needs; when
            // the panel is lower than they are, they scroll.
            QWidget* empty = app.findChild<QWidget*>(QStringLiteral("emptyLibrary"));
            ASSERT_NE(empty, nullptr);
            ASSERT_TRUE(empty->isVisible());
            QList<QWidget*> parts;
            for (QWidget* part : empty->findChildren<QWidget*>())
                if (part->isVisible() && part->parentWidget() != empty && part->parentWidget()->parentWidget() == empty)
                    parts.append(part);
            ASSERT_GE(parts.size(), 4);
            // Title, advice and both commands are in view; the folder only where there is room.
            const QRect inView(empty->mapFrom(empty->parentWidget(), QPoint(0, 0)), empty->parentWidget()->size());
            for (const char* text : {"No templates found", "New Template", "Open"}) {
                QWidget* widget = test::findIn(empty, QString::fromLatin1(text));
                ASSERT_NE(widget, nullptr) << text;
                EXPECT_TRUE(inView.contains(QRect(widget->mapTo(empty, QPoint(0, 0)), widget->size()))) << text;
            }
            QWidget* folder = empty->findChild<QWidget*>(QStringLiteral("emptyFolder"));
            ASSERT_NE(folder, nullptr);
            EXPECT_EQ(folder->isVisible(), size.height() > 600);

            // Its "New Template", clicked through the window where it is drawn, starts one.
            test::clickOn(test::findIn(empty, QStringLiteral("New Template")));
            EXPECT_TRUE(test::waitFor(
                [&] { return test::findVisible(&app, QStringLiteral("Create New Template")) != nullptr; }, 2000));
            for (QWidget* a : parts) {
                EXPECT_GE(a->height(), a->minimumSizeHint().height()) << a->metaObject()->className();
                for (QWidget* b : parts)
                    if (a != b)
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << a->metaObject()->className() << " over " << b->metaObject()->className() << " "
                            << a->geometry().y() << "+" << a->height() << " " << b->geometry().y() << "+"
                            << b->height();
            }
        }
    }
}
