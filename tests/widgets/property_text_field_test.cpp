/*
 * Tests three property inputs: a debounced text field, nullable number fields and a value
 * drop-down. Each PropertyTextField test builds a TextFieldWindow: a shown, active window holding
 * the field plus a second line edit, with the field's editor focused, so moving focus to the other
 * box is a real focus loss. The send callback appends to a vector, so each test checks the exact
 * order of sends. The number fields send a parsed optional on every keystroke. The drop-down maps
 * shown labels to stored values and reports only picks made by label.
 */
#include "widgets/nullable_number_field.h"
#include "widgets/property_text_field.h"
#include "widgets/value_drop_down.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace formloom;

namespace {

// A shown, active window holding a debounced input and another input to move the focus to.
struct TextFieldWindow {
    // `lines` picks the editor: 1 gives a QLineEdit (see lineOf) and 3 gives a QPlainTextEdit. The
    // callback captures `this`, so every send lands in this object's `sent`. The window owns the
    // field and the other box through parenting.
    explicit TextFieldWindow(const QString& value, int lines = 1)
    {
        auto* layout = new QVBoxLayout(&window);
        field = new PropertyTextField(
            QStringLiteral("Field label"), value, [this](const QString& text) { sent.push_back(text); }, lines,
            &window);
        layout->addWidget(field);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // A window that never becomes active is reported here, but construction still carries on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus is given only after the window is active so the editor really holds it; the
        // focus-loss sends in the tests below depend on this.
        field->editor()->setFocus();
    }

    QWidget window;
    PropertyTextField* field;
    QLineEdit* other;
    std::vector<QString> sent;
};

// Returns null for multi-line fields, whose editor is a QPlainTextEdit rather than a QLineEdit.
QLineEdit* lineOf(PropertyTextField* field)
{
    return qobject_cast<QLineEdit*>(field->editor());
}

} // namespace

TEST(PropertyTextField, TypingWithoutPauseSendsOnceAfterTheWait)
{
    TextFieldWindow w{QString()};
    QElapsedTimer clock;
    clock.start();
    // keyClicks delivers every key at once with no pause, so at this point only the debounce timer
    // is running and nothing has been sent.
    QTest::keyClicks(w.field->editor(), QStringLiteral("Tree height"));
    EXPECT_TRUE(w.sent.empty());
    EXPECT_TRUE(w.field->hasPendingSend());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.sent.empty(); }, 3000));
    // Qt may fire coarse timers a little early; the wait is still the debounce's.
    EXPECT_GE(clock.elapsed(), PropertyTextField::kDebounceMs * 95 / 100);
    EXPECT_EQ(w.sent, (std::vector<QString>{QStringLiteral("Tree height")}));
    // Waiting 60 ms more shows that no second, later send follows the first one.
    QTest::qWait(60);
    EXPECT_EQ(w.sent.size(), 1u);
}

TEST(PropertyTextField, EnterAndFocusLossSendAtOnceAndNothingAfter)
{
    TextFieldWindow w(QStringLiteral("Old"));
    QLineEdit* line = lineOf(w.field);
    // Selecting all first makes the typed "Name" replace "Old" instead of being appended to it.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Name"));
    // Enter sends at once and stops the pending timer, so hasPendingSend is false straight after.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(w.sent, (std::vector<QString>{QStringLiteral("Name")}));
    EXPECT_FALSE(w.field->hasPendingSend());

    QTest::keyClicks(line, QStringLiteral("s"));
    w.other->setFocus(); // well within the wait
    EXPECT_EQ(w.sent, (std::vector<QString>{QStringLiteral("Name"), QStringLiteral("Names")}));
    EXPECT_FALSE(w.field->hasPendingSend());
    // Waiting past the debounce proves that the timer cancelled by focus loss does not fire a
    // third send.
    QTest::qWait(PropertyTextField::kDebounceMs + 100);
    EXPECT_EQ(w.sent.size(), 2u);
}

TEST(PropertyTextField, TheSameTextIsNeverSentTwice)
{
    TextFieldWindow w(QStringLiteral("Plot"));
    QLineEdit* line = lineOf(w.field);
    // Retyping the value it already holds.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("Plot"));
    // The text equals the field's starting value "Plot", so Enter sends nothing: edits are
    // compared with the last known value, not merely checked for having happened.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(w.sent.empty());
    // Typing away and back before the wait ends.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, QStringLiteral("t"));
    // Backspace then "t" brings the text back to "Plot", so focus loss finds nothing new to send.
    w.other->setFocus();
    EXPECT_TRUE(w.sent.empty());

    // After a send, the sent text is the one to compare with.
    w.field->editor()->setFocus();
    QTest::keyClicks(line, QStringLiteral("s"));
    w.field->sendNow();
    // The second sendNow sends nothing, because "Plots" now equals the last sent text.
    w.field->sendNow();
    EXPECT_EQ(w.sent, (std::vector<QString>{QStringLiteral("Plots")}));
}

TEST(PropertyTextField, ANewValueReplacesTheTextWithTheCaretAtTheEnd)
{
    TextFieldWindow w{QString()};
    QLineEdit* line = lineOf(w.field);
    QTest::keyClicks(line, QStringLiteral("My Field"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(w.sent.size(), 1u);

    // The property stored the text in another form: it comes into the box.
    w.field->setValue(QStringLiteral("my_field"));
    EXPECT_EQ(line->text(), QStringLiteral("my_field"));
    EXPECT_EQ(line->cursorPosition(), 8);
    EXPECT_TRUE(line->hasFocus());

    // The user's own edit coming back leaves text and caret alone.
    QTest::keyClicks(line, QStringLiteral("_x"));
    line->setCursorPosition(3);
    w.field->sendNow();
    // This value equals the text the user just sent, so the field treats it as its own edit coming
    // back and leaves the caret at 3.
    w.field->setValue(QStringLiteral("my_field_x"));
    EXPECT_EQ(line->cursorPosition(), 3);

    // A changed value cancels a pending send.
    QTest::keyClicks(line, QStringLiteral("y"));
    ASSERT_TRUE(w.field->hasPendingSend());
    // The pending send of "my_field_xy" is dropped, so `sent` still holds only "My Field" and
    // "my_field_x".
    w.field->setValue(QStringLiteral("other"));
    EXPECT_FALSE(w.field->hasPendingSend());
    EXPECT_EQ(line->text(), QStringLiteral("other"));
    EXPECT_EQ(w.sent.size(), 2u);
}

TEST(PropertyTextField, MultiLineBoxesSendOnFocusLossNotOnEnter)
{
    TextFieldWindow w(QStringLiteral("first"), 3);
    auto* block = qobject_cast<QPlainTextEdit*>(w.field->editor());
    ASSERT_NE(block, nullptr);
    block->moveCursor(QTextCursor::End);
    // In a multi-line box Return inserts a newline instead of sending.
    QTest::keyClick(block, Qt::Key_Return);
    QTest::keyClicks(block, QStringLiteral("second"));
    EXPECT_TRUE(w.sent.empty());
    w.other->setFocus();
    EXPECT_EQ(w.sent, (std::vector<QString>{QStringLiteral("first\nsecond")}));

    w.field->setValue(QStringLiteral("a\nb"));
    EXPECT_EQ(block->toPlainText(), QStringLiteral("a\nb"));
    // "a\nb" is 3 characters long, so a caret at the end sits at position 3.
    EXPECT_EQ(block->textCursor().position(), 3);
    EXPECT_EQ(w.sent.size(), 1u); // a value from outside is not an edit
}

TEST(PropertyTextField, GoingAwayCancelsThePendingSend)
{
    std::vector<QString> sent;
    {
        TextFieldWindow w{QString()};
        QTest::keyClicks(w.field->editor(), QStringLiteral("lost"));
        // After release(), the focus loss on the next line sends nothing, even though the field
        // holds unsent text.
        w.field->release();
        w.other->setFocus();
        EXPECT_TRUE(w.sent.empty());

        // This field sends into the outer `sent`, which outlives the block, so a timer that fired
        // after the delete would show up there.
        auto* doomed = new PropertyTextField(
            QStringLiteral("L"), QString(), [&sent](const QString& text) { sent.push_back(text); }, 1, &w.window);
        doomed->show();
        doomed->editor()->setFocus();
        QTest::keyClicks(doomed->editor(), QStringLiteral("gone"));
        delete doomed;
    }
    // Waiting past the debounce after both fields are gone shows that neither cancelled send
    // arrives.
    QTest::qWait(PropertyTextField::kDebounceMs + 100);
    EXPECT_TRUE(sent.empty());
}

TEST(NullableNumberField, EveryEditSendsTheNumberOrNone)
{
    std::vector<std::optional<double>> decimals;
    NullableNumberField decimal(QStringLiteral("Minimum value"), 5.0,
                                [&](std::optional<double> v) { decimals.push_back(v); });
    // A starting value of 5.0 is shown as "5.0".
    EXPECT_EQ(decimal.text(), QStringLiteral("5.0"));

    struct Case {
        const char* typed;
        std::optional<double> sent;
    };
    // Typed texts and what they send: empty and "abc" send none; " 7 " sends 7 (the spaces are
    // tolerated); "-2.5" sends -2.5; "1e3" sends 1000. Each case starts from "9" selected, so the
    // first key replaces it. The empty case clears the selection with Backspace.
    const Case cases[] = {{"", std::nullopt}, {"abc", std::nullopt}, {" 7 ", 7.0}, {"-2.5", -2.5}, {"1e3", 1000.0}};
    for (const Case& c : cases) {
        decimals.clear();
        decimal.editor()->setText(QStringLiteral("9"));
        decimal.editor()->selectAll();
        if (*c.typed == '\0')
            QTest::keyClick(decimal.editor(), Qt::Key_Backspace);
        else
            QTest::keyClicks(decimal.editor(), QString::fromUtf8(c.typed));
        // Every keystroke sends, so only the last entry is checked. For example, "-2.5" sends for
        // "-", "-2", "-2." and then "-2.5".
        ASSERT_FALSE(decimals.empty()) << c.typed;
        EXPECT_EQ(decimals.back(), c.sent) << c.typed;
    }

    std::vector<std::optional<std::int64_t>> integers;
    NullableIntegerField length(QStringLiteral("Maximum length"), std::nullopt,
                                [&](std::optional<std::int64_t> v) { integers.push_back(v); });
    EXPECT_EQ(length.text(), QString());
    QTest::keyClicks(length.editor(), QStringLiteral(" 12"));
    // One send per key: " " sends none, " 1" sends 1 and " 12" sends 12.
    EXPECT_EQ(integers, (std::vector<std::optional<std::int64_t>>{std::nullopt, 1, 12}));
    QTest::keyClicks(length.editor(), QStringLiteral(".5"));
    // "12.5" is not a whole number, so the integer field sends none.
    EXPECT_EQ(integers.back(), std::nullopt);
}

TEST(NullableNumberField, KeepsItsTextForItsOwnEditsAndShowsOtherChanges)
{
    std::optional<double> stored;
    NullableNumberField field(QStringLiteral("Maximum value"), std::nullopt,
                              [&](std::optional<double> v) { stored = v; });
    QTest::keyClicks(field.editor(), QStringLiteral("5"));
    // `stored` is 5.0, which parses from the box's own "5", so the text is kept and not
    // reformatted.
    field.setValue(stored);
    EXPECT_EQ(field.text(), QStringLiteral("5")); // not "5.0" while typing
    QTest::keyClicks(field.editor(), QStringLiteral("x"));
    // "5x" sent none, and none comes back here, so the text "5x" stays as typed.
    field.setValue(stored); // none came back from "5x"
    EXPECT_EQ(field.text(), QStringLiteral("5x"));

    // Values from outside are formatted: 12.0 shows as "12.0", 0.25 as "0.25", and none as an
    // empty box.
    field.setValue(12.0);
    EXPECT_EQ(field.text(), QStringLiteral("12.0"));
    field.setValue(0.25);
    EXPECT_EQ(field.text(), QStringLiteral("0.25"));
    field.setValue(std::nullopt);
    EXPECT_EQ(field.text(), QString());

    // A NaN typed and stored is the box's own edit too.
    QTest::keyClicks(field.editor(), QStringLiteral("NaN"));
    // NaN compares unequal to itself, yet the box still keeps its "NaN" text when the stored NaN
    // comes back.
    ASSERT_TRUE(stored && std::isnan(*stored));
    field.setValue(stored);
    EXPECT_EQ(field.text(), QStringLiteral("NaN"));
}

TEST(ValueDropDown, ShowsStoredValuesAndReportsOnlyPicks)
{
    ValueDropDown dropDown;
    std::vector<QString> picked;
    dropDown.setOnPicked([&](const QString& value) { picked.push_back(value); });
    // Entries are pairs of a shown label and a stored value; "None" stores the empty string.
    dropDown.setEntries({{QStringLiteral("None"), QString()},
                         {QStringLiteral("Colour"), QStringLiteral("colour")},
                         {QStringLiteral("Size"), QStringLiteral("size")}});
    dropDown.setValue(QStringLiteral("size"));
    EXPECT_EQ(dropDown.shownText(), QStringLiteral("Size"));
    // A value matching no entry shows empty text and reads back as nullopt. setValue never reports
    // a pick.
    dropDown.setValue(QStringLiteral("gone"));
    EXPECT_EQ(dropDown.shownText(), QString());
    EXPECT_EQ(dropDown.value(), std::nullopt);
    EXPECT_TRUE(picked.empty());

    // New entries keep the value shown when one still has it.
    dropDown.setValue(QStringLiteral("colour"));
    dropDown.setEntries({{QStringLiteral("Colour (renamed)"), QStringLiteral("colour")}});
    EXPECT_EQ(dropDown.shownText(), QStringLiteral("Colour (renamed)"));
    EXPECT_TRUE(picked.empty());

    // pickText selects by shown label and reports the stored value "colour". It returns false when
    // no entry has that label.
    ASSERT_TRUE(dropDown.pickText(QStringLiteral("Colour (renamed)")));
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("colour")}));
    EXPECT_FALSE(dropDown.pickText(QStringLiteral("Nothing")));
}
