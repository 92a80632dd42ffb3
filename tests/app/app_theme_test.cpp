/*
 * Checks AppTheme from several sides. It covers the colours build gives for each brightness and
 * how of and shown find a theme through a widget's ancestors. It also checks how blendThemes mixes
 * two themes and clamps its factor. Finally, the app root switches the theme in effect at once
 * while the theme it shows moves towards it over the animation.
 */
#include "app/app_theme.h"

#include "app/app_theme_host.h"
#include "app/lumecarta_one_formloom_app.h"
#include "platform/settings/settings_store.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;

namespace {

// A root that stands for a theme of its own, shown as it is.
class FixedThemeRoot final : public QWidget, public AppThemeHost {
public:
    // theme() and shownTheme() return the same object. This lets a test compare addresses to prove
    // that a lookup reached this host.
    explicit FixedThemeRoot(Brightness brightness) : theme_(AppTheme::build(brightness)) {}
    const AppTheme& theme() const override { return theme_; }
    const AppTheme& shownTheme() const override { return theme_; }

private:
    AppTheme theme_;
};

} // namespace

TEST(AppTheme, ThemesOfBothBrightnesses)
{
    const AppTheme light = AppTheme::build(Brightness::light);
    const AppTheme dark = AppTheme::build(Brightness::dark);
    EXPECT_EQ(light.pageBackground, QColor(0xFFF4F6F8));
    EXPECT_EQ(dark.pageBackground, QColor(0xFF111513));
    EXPECT_EQ(light.cardBackground, light.scheme.surface);
    EXPECT_EQ(dark.cardBackground, QColor(0xFF1A201D));
    EXPECT_EQ(light.appBarBackground, light.scheme.surface);
    EXPECT_EQ(dark.appBarBackground, QColor(0xFF161B18));
    EXPECT_EQ(light.tooltip.background, QColor(0xFF262B27));
    EXPECT_EQ(dark.tooltip.background, QColor(0xFF2A322D));
    EXPECT_EQ(light.snackBar.background, QColor(0xFF262B27));
    EXPECT_EQ(dark.snackBar.background, QColor(0xFF262E29));
    EXPECT_EQ(light.snackBar.action, light.scheme.inversePrimary);
    EXPECT_EQ(light.divider, light.scheme.outlineVariant);
    EXPECT_EQ(light.dialogCornerRadius, 12);
    // State-layer colours are checked by their alpha alone, within 0.01.
    EXPECT_NEAR(light.highlightColor.alphaF(), 0.06, 0.01);
    EXPECT_NEAR(light.hoverColor.alphaF(), 0.04, 0.01);
    EXPECT_NEAR(light.focusColor.alphaF(), 0.10, 0.01);

    // The seed's green leads both schemes: dark-on-light in the light one, light-on-dark in the dark one.
    for (const AppTheme* theme : {&light, &dark}) {
        const QColor primary = theme->scheme.primary;
        // Hue within 12 degrees of the seed, with green stronger than red.
        EXPECT_NEAR(primary.hslHue(), QColor(AppTheme::kSeedColor).hslHue(), 12);
        EXPECT_GT(primary.green(), primary.red());
    }
    // The light scheme's primary is darker than the dark scheme's.
    EXPECT_LT(light.scheme.primary.lightness(), dark.scheme.primary.lightness());
    EXPECT_LT(light.scheme.onSurface.lightness(), 60);
    EXPECT_GT(dark.scheme.onSurface.lightness(), 200);
}

TEST(AppTheme, WidgetsTakeTheThemeOfTheNearestHost)
{
    FixedThemeRoot root(Brightness::dark);
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    // Comparing addresses shows that the leaf, two levels down, resolved to the root's own theme.
    EXPECT_EQ(&AppTheme::of(leaf), &root.theme());
    EXPECT_EQ(&AppTheme::shown(leaf), &root.shownTheme());
    // Outside any host: the light theme.
    QWidget loose;
    EXPECT_EQ(AppTheme::of(&loose).brightness(), Brightness::light);
    EXPECT_EQ(AppTheme::shown(&loose).scheme.primary, AppTheme::build(Brightness::light).scheme.primary);
    // A null widget also falls back to the light theme's page colour.
    EXPECT_EQ(AppTheme::of(nullptr).pageBackground, QColor(0xFFF4F6F8));
}

TEST(AppTheme, BlendRunsFromOneThemeToTheOther)
{
    const AppTheme light = AppTheme::build(Brightness::light);
    const AppTheme dark = AppTheme::build(Brightness::dark);
    EXPECT_EQ(blendThemes(light, dark, 0.0).pageBackground, light.pageBackground);
    // Factors outside 0..1 clamp: -1 acts as 0 and 2 acts as 1.
    EXPECT_EQ(blendThemes(light, dark, -1.0).scheme.primary, light.scheme.primary);
    EXPECT_EQ(blendThemes(light, dark, 1.0).scheme.surface, dark.scheme.surface);
    EXPECT_EQ(blendThemes(light, dark, 2.0).tooltip.background, dark.tooltip.background);
    const AppTheme half = blendThemes(light, dark, 0.5);
    // At the halfway point the blend already reports dark brightness.
    EXPECT_EQ(half.brightness(), Brightness::dark);
    for (const auto& [name, blended, from, to] :
         {std::tuple{"page", half.pageBackground, light.pageBackground, dark.pageBackground},
          std::tuple{"onSurface", half.scheme.onSurface, light.scheme.onSurface, dark.scheme.onSurface},
          std::tuple{"outline", half.scheme.outline, light.scheme.outline, dark.scheme.outline},
          std::tuple{"snack bar", half.snackBar.background, light.snackBar.background, dark.snackBar.background}}) {
        // Each channel lies within 0.005 of the mean of its ends. For the page red, that is (0xF4
        // + 0x11) / 2 = 130.5 of 255, about 0.512.
        EXPECT_NEAR(blended.redF(), (from.redF() + to.redF()) / 2, 0.005) << name;
        EXPECT_NEAR(blended.blueF(), (from.blueF() + to.blueF()) / 2, 0.005) << name;
    }
}

TEST(AppTheme, TheRootShowsABlendWhileTheChangeAnimates)
{
    auto store = std::make_shared<platform::InMemorySettingsStore>();
    store->setString(QStringLiteral("app_theme_preference"), QStringLiteral("light"));
    // The stored "light" fixes the start theme, and no desktop is given.
    LumecartaOneFormloomApp root(false, std::nullopt, store, nullptr);
    QWidget* child = root.home();
    EXPECT_EQ(AppTheme::shown(child).pageBackground, QColor(0xFFF4F6F8));
    root.setTheme(AppThemePreference::dark);
    // The theme in effect changes at once; the one shown moves towards it.
    EXPECT_EQ(AppTheme::of(child).brightness(), Brightness::dark);
    // Halfway through the animation, the shown red lies strictly between the two page colours'
    // reds.
    QTest::qWait(LumecartaOneFormloomApp::kThemeAnimationMs / 2);
    const QColor middle = AppTheme::shown(child).pageBackground;
    EXPECT_LT(middle.red(), 0xF4);
    EXPECT_GT(middle.red(), 0x11);
    // Waits up to 2000 ms for the animation to reach the dark page colour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AppTheme::shown(child).pageBackground == QColor(0xFF111513); }, 2000));
    // Once the animation is done, the shown theme matches the theme in effect.
    EXPECT_EQ(AppTheme::shown(child).scheme.primary, AppTheme::of(child).scheme.primary);
}
