/*
 * Compares two field-state maps in order and reports the first difference as a gtest assertion
 * result, giving the differing entry's id and, for explanations, both texts joined by '|'.
 */
#pragma once
// Comparison of two evaluations' field states, entry by entry, for tests that check one
// way of evaluating rules against another.
#include "services/template_rule_evaluator.h"

#include <gtest/gtest.h>

namespace formloom::testing_support {

inline ::testing::AssertionResult sameStates(const PreviewFieldStateMap& got, const PreviewFieldStateMap& wanted)
{
    if (got.size() != wanted.size())
        return ::testing::AssertionFailure() << got.size() << " states instead of " << wanted.size();
    // Entries are matched by position, so the same ids in a different order fail as an id
    // mismatch.
    for (qsizetype i = 0; i < got.size(); ++i) {
        const auto& [id, s] = got.entryAt(i);
        const auto& [wantedId, w] = wanted.entryAt(i);
        if (id != wantedId)
            return ::testing::AssertionFailure()
                   << "state " << i << " is " << id.toStdString() << " instead of " << wantedId.toStdString();
        // The four flags are checked together and reported as one failure without naming the flag.
        if (s.visible != w.visible || s.enabled != w.enabled || s.required != w.required || s.readOnly != w.readOnly)
            return ::testing::AssertionFailure() << "flags of " << id.toStdString() << " differ";
        if (s.explanation != w.explanation)
            return ::testing::AssertionFailure()
                   << "explanation of " << id.toStdString() << " differs: " << s.explanation.join(u'|').toStdString()
                   << " instead of " << w.explanation.join(u'|').toStdString();
        // Options are compared last, and their failure message does not show their values.
        if (s.options != w.options)
            return ::testing::AssertionFailure() << "options of " << id.toStdString() << " differ";
    }
    return ::testing::AssertionSuccess();
}

} // namespace formloom::testing_support
