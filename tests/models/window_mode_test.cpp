/*
 * Checks how a launch argument chooses between the main window and the Data Viewer with an
 * optional package path, and the percent-encoding used to carry that path.
 */
#include "models/window_mode.h"

#include <gtest/gtest.h>

using formloom::WindowMode;

// Only the exact, case-sensitive text "data-viewer" opens the Data Viewer. Without "|" there is no
// path; with "|" the rest is percent-decoded as UTF-8, so "data-viewer|" gives an empty path
// rather than none. "+" stays a plus while "%20" becomes a space. A bad escape or invalid UTF-8
// still opens the viewer, only without a path.
TEST(WindowMode, ArgumentSelectsTheWindow)
{
    const QString windowsPath = QStringLiteral("C:\\Users\\Åsa Öberg\\Karten 2024\\Straßen & Wege.kvx");
    struct Case {
        QString argument;
        WindowMode expected;
    };
    const Case cases[] = {
        {QStringLiteral("data-viewer"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|"), {true, QString()}},
        {formloom::dataViewerArgument(windowsPath), {true, windowsPath}},
        {QStringLiteral("data-viewer|a+b%20c"), {true, QStringLiteral("a+b c")}},
        {QStringLiteral("data-viewer|%e6%97%a5"), {true, QStringLiteral("日")}},
        // Near misses are the main window.
        {QString(), {}},
        {QStringLiteral("Data-Viewer"), {}},
        {QStringLiteral("DATA-VIEWER|x"), {}},
        {QStringLiteral("data-viewer "), {}},
        {QStringLiteral(" data-viewer"), {}},
        {QStringLiteral("data-viewer/x"), {}},
        {QStringLiteral("data-viewerx"), {}},
        {QStringLiteral("data-viewe"), {}},
        {QStringLiteral("main"), {}},
        // A path that is not a valid encoding opens a Data Viewer without a package.
        {QStringLiteral("data-viewer|%"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%4"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%zz"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%C3"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%C0%AF"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%ED%A0%80"), {true, std::nullopt}},
        {QStringLiteral("data-viewer|%FF"), {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        const WindowMode mode = WindowMode::fromArgument(c.argument);
        EXPECT_EQ(mode.isDataViewer, c.expected.isDataViewer) << c.argument.toStdString();
        EXPECT_EQ(mode.initialPath, c.expected.initialPath) << c.argument.toStdString();
    }
}

// Letters, digits and -_.!~*'() pass through; every other character becomes its UTF-8 bytes as
// upper-case %XX escapes, so a character outside the basic plane gives four escapes. Decoding an
// encoded path returns it unchanged, even with a literal "%41" and "+" in it.
TEST(WindowMode, UriComponentEncoding)
{
    EXPECT_EQ(formloom::encodeUriComponent(QStringLiteral("C:\\My Maps\\Ærø (1).kvx")),
              QStringLiteral("C%3A%5CMy%20Maps%5C%C3%86r%C3%B8%20(1).kvx"));
    EXPECT_EQ(formloom::encodeUriComponent(QStringLiteral("AZaz09-_.!~*'()")), QStringLiteral("AZaz09-_.!~*'()"));
    EXPECT_EQ(formloom::encodeUriComponent(QStringLiteral("a+b/c?d#e%")), QStringLiteral("a%2Bb%2Fc%3Fd%23e%25"));
    EXPECT_EQ(formloom::encodeUriComponent(QStringLiteral("\U0001F5FA")), QStringLiteral("%F0%9F%97%BA"));
    const QString path = QStringLiteral("/home/ü ser/%41+\U0001F5FA\u00A0\uFEFF.kvx");
    EXPECT_EQ(formloom::decodeUriComponent(formloom::encodeUriComponent(path)), path);
    EXPECT_EQ(formloom::dataViewerArgument(QString()), QStringLiteral("data-viewer|"));
}
