/*
 * Checks that trimWhiteSpace strips Unicode white space and the byte order mark from both ends of
 * a string. It keeps zero-width space, NUL and the information separators.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

using namespace formloom;

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAndByteOrderMarkOnly)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b")},
        {QString::fromUtf16(u"\u00a0\u2003x\u3000\ufeff"), QStringLiteral("x")},
        {QString::fromUtf16(u"\u0085\u2028y\u2029\u205f"), QStringLiteral("y")},
        {QString::fromUtf16(u"\t\n\v\f\r"), QString()},
        // NUL and the information separators are not white space here.
        {QString::fromUtf16(u"\u001fz\u0000", 3), QString::fromUtf16(u"\u001fz\u0000", 3)},
        {QString::fromUtf16(u"\u200bq"), QString::fromUtf16(u"\u200bq")},
    };
    // On failure the input is printed. The NUL cases pass an explicit length of 3 so that the
    // trailing NUL is part of the string.
    for (const auto& c : cases)
        EXPECT_EQ(trimWhiteSpace(c.in), c.out) << c.in.toStdString();
}
