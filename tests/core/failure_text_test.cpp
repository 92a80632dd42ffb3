// What a screen shows for a failure: the program's own messages as they are, and failures
// from below the program (memory, the standard library) as sentences of its own.
#include "core/failure_text.h"

#include "core/user_error.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

using namespace formloom;

TEST(FailureText, SaysWhatAUserCanUnderstand)
{
    const QString doing = QStringLiteral("open the package");
    EXPECT_EQ(failureText(UserError(QStringLiteral("The .kvx package contains no readable layers.")), doing),
              QStringLiteral("The .kvx package contains no readable layers."));
    EXPECT_EQ(failureText(std::bad_alloc(), doing), QStringLiteral("There is not enough memory to open the package."));
    EXPECT_EQ(failureText(std::bad_array_new_length(), doing),
              QStringLiteral("There is not enough memory to open the package."));
    // A vector asked for more than it can hold.
    try {
        std::vector<char> huge;
        huge.reserve(huge.max_size() + 1);
        ADD_FAILURE() << "reserved";
    } catch (const std::exception& failure) {
        EXPECT_EQ(failureText(failure, doing), QStringLiteral("There is not enough memory to open the package."));
    }
    EXPECT_EQ(failureText(std::runtime_error("boom"), doing),
              QStringLiteral("Unable to open the package because of an unexpected error (boom)."));
    EXPECT_EQ(failureText(std::bad_alloc()), QStringLiteral("There is not enough memory to finish this operation."));
}
