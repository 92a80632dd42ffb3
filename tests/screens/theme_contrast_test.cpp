// How well the icons and texts of the main window stand out from what they are drawn on, in
// both themes, measured on the window's own pictures: the home view, its dialogs, the
// designer and the live preview.
#include "app/lumecarta_one_formloom_app.h"
#include "platform/settings/settings_store.h"
#include "screens/app_shell_screen.h"
#include "services/template_library_service.h"
#include "support/contrast.h"
#include "support/test_support.h"
#include "support/window_input.h"
#include "widgets/desktop_services.h"
#include "widgets/elided_label.h"
#include "widgets/icon_view.h"
#include "widgets/modal_dialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;

namespace {

// The main window at its starting size, with one recent template and a file dialog that
// answers with the rich template.
struct ContrastWindow {
    explicit ContrastWindow(const QString& theme)
        : store(std::make_shared<platform::InMemorySettingsStore>()),
          desktop(std::make_shared<ScriptedDesktopServices>())
    {
        store->setString(QStringLiteral("app_theme_preference"), theme);
        store->setStringList(TemplateLibraryService::settingsKey(),
                             {RecentTemplateEntry{QStringLiteral("/home/ana/surveys/Tree Survey 2024.kvf"),
                                                  QStringLiteral("Tree Survey"),
                                                  *DateTime::parse(QStringLiteral("2025-12-17T09:07:00.000"))}
                                  .toJsonText()});
        desktop->fileAnswers << test::fixturePath(QStringLiteral("designer/rich.kvf"));
        app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr, nullptr, desktop);
        test::showAsWindow(app.get(), QSize(1440, 900));
        auto* shell = dynamic_cast<AppShellScreen*>(app->home());
        EXPECT_TRUE(test::waitFor([shell] { return !shell->isLoadingRecent(); }, 2000));
        QTest::qWait(30);
    }

    QImage picture(const QString& name) const
    {
        test::settleEvents();
        const QImage image = app->grab().toImage();
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT "/contrast"));
        image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/contrast/") + name + QStringLiteral(".png"));
        return image;
    }

    std::shared_ptr<platform::InMemorySettingsStore> store;
    std::shared_ptr<ScriptedDesktopServices> desktop;
    std::unique_ptr<LumecartaOneFormloomApp> app;
};

// Whether `widget` is text a person reads (4.5 : 1 wanted) rather than an icon (3 : 1).
bool isText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().isEmpty();
    return dynamic_cast<const ElidedLabel*>(widget) != nullptr;
}

// Whether `widget` draws a text or an icon of its own that a person is meant to see.
bool drawsInk(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    if (const auto* elided = dynamic_cast<const ElidedLabel*>(widget))
        return !elided->text().trimmed().isEmpty();
    if (qobject_cast<const IconView*>(widget) != nullptr)
        return true;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty() || !button->icon().isNull();
    return false;
}

// Every enabled text and icon of the window's picture that stands out less than it should,
// one line each ("" when none does).
std::string weakInk(const ContrastWindow& window, const QImage& picture)
{
    std::string weak;
    const QWidget* root = window.app.get();
    // An open dialog's scrim dims what lies behind it: only the dialog is read then.
    const QWidget* front = root;
    for (const ModalDialog* dialog : root->findChildren<ModalDialog*>())
        if (dialog->isVisible())
            front = dialog;
    for (const QWidget* widget : front->findChildren<QWidget*>()) {
        if (!test::isReachable(widget) || !widget->isEnabled() || !drawsInk(widget))
            continue;
        const QRect area =
            widget->visibleRegion().boundingRect().translated(widget->mapTo(root, QPoint(0, 0))) & picture.rect();
        if (area.width() < 4 || area.height() < 4)
            continue;
        const double wanted = isText(widget) ? 4.5 : 3.0;
        const double ratio = test::inkContrast(picture, area);
        if (ratio < wanted) {
            weak += widget->metaObject()->className() + std::string(" '") + test::visibleTextOf(widget).toStdString() +
                    "' " + widget->objectName().toStdString() + " " + std::to_string(ratio) + "\n";
        }
    }
    return weak;
}

// The picture of `widget` in the window's picture.
QRect areaOf(const ContrastWindow& window, const QWidget* widget)
{
    return {widget->mapTo(window.app.get(), QPoint(0, 0)), widget->size()};
}

} // namespace

TEST(ThemeContrast, EveryTextAndIconOfTheMainWindowStandsOut)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(theme.toStdString());
        ContrastWindow window(theme);
        QWidget* root = window.app.get();
        EXPECT_EQ(weakInk(window, window.picture(QStringLiteral("home_") + theme)), "");

        ASSERT_TRUE(test::clickText(root, QStringLiteral("New Template")));
        EXPECT_EQ(weakInk(window, window.picture(QStringLiteral("new_template_") + theme)), "");
        test::keyClick(root, Qt::Key_Escape);

        ASSERT_TRUE(test::clickText(root, QStringLiteral("Open Template")));
        EXPECT_EQ(weakInk(window, window.picture(QStringLiteral("designer_") + theme)), "");

        ASSERT_TRUE(test::clickText(root, QStringLiteral("Preview")));
        EXPECT_EQ(weakInk(window, window.picture(QStringLiteral("preview_") + theme)), "");
    }
}

TEST(ThemeContrast, SettingsIconsFollowTheThemeChosenInTheDialog)
{
    for (const auto& [from, to] : {std::pair{QStringLiteral("light"), QStringLiteral("Dark")},
                                      std::pair{QStringLiteral("dark"), QStringLiteral("Light")}}) {
        SCOPED_TRACE(from.toStdString());
        ContrastWindow window(from);
        QWidget* root = window.app.get();
        ASSERT_TRUE(test::clickText(root, QStringLiteral("Settings")));
        ASSERT_TRUE(test::clickText(root, to));
        QTest::qWait(LumecartaOneFormloomApp::kThemeAnimationMs + 100);
        const QImage picture = window.picture(QStringLiteral("settings_") + to.toLower());
        const QWidget* desktopIcon = root->findChild<QWidget*>(QStringLiteral("editionIcon"));
        const QWidget* titleIcon = root->findChild<QWidget*>(QStringLiteral("dialogTitleIcon"));
        ASSERT_NE(desktopIcon, nullptr);
        ASSERT_NE(titleIcon, nullptr);
        EXPECT_GE(test::inkContrast(picture, areaOf(window, desktopIcon)), 3.0);
        EXPECT_GE(test::inkContrast(picture, areaOf(window, titleIcon)), 3.0);
        EXPECT_EQ(weakInk(window, picture), "");
    }
}

TEST(ThemeContrast, PhoneStatusIconsStandOutFromTheStrip)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        SCOPED_TRACE(theme.toStdString());
        ContrastWindow window(theme);
        ASSERT_TRUE(test::clickText(window.app.get(), QStringLiteral("Open Template")));
        const QWidget* phone = window.app->findChild<QWidget*>(QStringLiteral("mobileFormPreview"));
        ASSERT_NE(phone, nullptr);
        const QImage picture = window.picture(QStringLiteral("phone_strip_") + theme);
        // The strip runs along the card's top, inside the room left for the card's shadow;
        // the signal bars sit at its left, the location fix and the battery at its right.
        const QRect card = areaOf(window, phone).adjusted(6, 6, -6, -6);
        const QRect strip(card.left() + 12, card.top() + 4, card.width() - 24, 26);
        EXPECT_GE(test::inkContrast(picture, QRect(strip.left(), strip.top(), 40, strip.height())), 3.0);
        EXPECT_GE(test::inkContrast(picture, QRect(strip.right() - 60, strip.top(), 60, strip.height())), 3.0);
    }
}
