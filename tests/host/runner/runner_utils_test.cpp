/*
 * Tests the runner's text and environment helpers. WideToUtf8 is checked on valid UTF-16, on
 * unpaired or reversed surrogates, which empty the result, on a null pointer and on the cut after
 * 32,767 units; CommandLineArgumentsAsUtf8 drops the program name, empties arguments that are not
 * valid UTF-8 and cuts long ones the same way. EnsurePrivateRuntimeFolder is run with
 * XDG_RUNTIME_DIR set, unset, empty and with a planted link, and the variable is restored
 * afterwards.
 */
#include "host/runner/utils.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using formloom::host::CommandLineArgumentsAsUtf8;
using formloom::host::EnsurePrivateRuntimeFolder;
using formloom::host::WideToUtf8;

namespace {

// A UTF-16 text of `count` letters a followed by `tail`.
std::u16string padded(std::size_t count, std::u16string_view tail)
{
    // For example, padded(32766, pair) puts the pair's high unit at index 32766, the last one
    // kept, and its low unit past the cut, so the result is empty; padded(32765, pair + z) keeps
    // the whole pair and cuts only the z.
    return std::u16string(count, u'a') + std::u16string(tail);
}

} // namespace

TEST(WideToUtf8, ConvertsValidTextsAndEmptiesInvalidOnes)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"empty", u"", ""},
        {"ascii", u"--flag=1", "--flag=1"},
        {"two and three bytes", u"\u00C6r\u00F8 \u20AC", "\xC3\x86r\xC3\xB8 \xE2\x82\xAC"},
        {"around the surrogates", u"\uD7FF\uE000\uFFFF", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        {"pair", u"\xD83D\xDDFA", "\xF0\x9F\x97\xBA"},
        {"stops at a zero unit", std::u16string(u"ab\0cd", 5), "ab"},
        {"lone high at the end", u"ab\xD83D", ""},
        {"lone high before a letter", u"\xD83Dx", ""},
        {"lone low", u"x\xDDFA", ""},
        {"pair in the wrong order", u"\xDDFA\xD83D", ""},
        {"cut after 32,767 units", padded(32767, u"b"), std::string(32767, 'a')},
        {"pair split by the cut", padded(32766, u"\xD83D\xDDFA"), ""},
        {"pair just inside the cut", padded(32765, u"\xD83D\xDDFAz"), std::string(32765, 'a') + "\xF0\x9F\x97\xBA"},
    };
    // Each text goes in through c_str(), so WideToUtf8 sees a zero-terminated pointer and the
    // embedded-zero case ends at its first zero unit.
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(c.text.c_str()), c.expected) << c.name;
    EXPECT_EQ(WideToUtf8(nullptr), "");
}

TEST(CommandLineArgumentsAsUtf8, SkipsTheProgramAndEmptiesInvalidTexts)
{
    char program[] = "LumecartaOneFormloom";
    char plain[] = "--flag";
    char empty[] = "";
    char accented[] = "Ærø \xF0\x9F\x97\xBA";
    char broken[] = "bad\xC3(";
    char surrogate[] = "\xED\xA0\x80";
    char overlong[] = "\xC0\xAF";
    char beyondUnicode[] = "\xF4\x90\x80\x80";
    char* argv[] = {program, plain, empty, accented, broken, surrogate, overlong, beyondUnicode, nullptr};
    // argv[0] is skipped, so seven results come from eight entries, and the empty argument stays
    // in place as an empty string.
    const std::vector<std::string> expected{"--flag", "", "Ærø \xF0\x9F\x97\xBA", "", "", "", ""};
    EXPECT_EQ(CommandLineArgumentsAsUtf8(8, argv), expected);
    EXPECT_TRUE(CommandLineArgumentsAsUtf8(1, argv).empty());
    EXPECT_TRUE(CommandLineArgumentsAsUtf8(0, nullptr).empty());
}

TEST(CommandLineArgumentsAsUtf8, LongArgumentsAreCutLikeAnyWideText)
{
    // A broken byte beyond the cut is never looked at; one before it empties the argument.
    std::string longTail = std::string(40000, 'a') + "\xFF";
    // The invalid byte here lies inside the first 32,767 bytes, so the whole argument is emptied,
    // whereas the one in longTail sits at index 40,000, past the cut.
    std::string brokenEarly = "\xFF" + std::string(40000, 'a');
    char program[] = "LumecartaOneFormloom";
    char* argv[] = {program, longTail.data(), brokenEarly.data(), nullptr};
    const std::vector<std::string> expected{std::string(32767, 'a'), ""};
    EXPECT_EQ(CommandLineArgumentsAsUtf8(3, argv), expected);
}

TEST(EnsurePrivateRuntimeFolder, MakesAnOwnerOnlyFolderOnlyWhenTheSessionNamesNone)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The old value is copied out because setenv and unsetenv may invalidate the pointer getenv
    // returned; the copy is put back at the end.
    const std::string previous = saved != nullptr ? saved : "";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const std::string root = base.path().toStdString();

    setenv("XDG_RUNTIME_DIR", "/run/user/elsewhere", 1);
    EXPECT_EQ(EnsurePrivateRuntimeFolder(root), "/run/user/elsewhere");

    // Unset and empty both count as naming no folder; the second pass finds the folder made by the
    // first and must still return and export it.
    for (const bool empty : {false, true}) {
        if (empty)
            setenv("XDG_RUNTIME_DIR", "", 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        const std::string folder = EnsurePrivateRuntimeFolder(root);
        EXPECT_EQ(folder, root + "/lumecarta-runtime-" + std::to_string(getuid()));
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
        EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder);
    }

    // A link in its place is not followed.
    QTemporaryDir other;
    const std::string planted = other.path().toStdString() + "/lumecarta-runtime-" + std::to_string(getuid());
    // A symlink with the expected name, pointing at an existing folder, makes the function return
    // an empty string.
    ASSERT_EQ(symlink(root.c_str(), planted.c_str()), 0);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(EnsurePrivateRuntimeFolder(other.path().toStdString()), "");

    if (saved != nullptr)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
