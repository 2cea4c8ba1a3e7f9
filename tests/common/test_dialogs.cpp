// The message and input boxes as business code sees them: what reaches the dialog service,
// the answers, the bound and date checks after the box closed, and no service at all.
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "tests/support/ScriptedAnswerer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace tavrik;
using tavrik::test::ScriptedAnswerer;

// Only the two question boxes use up a scripted answer. The information boxes are recorded without
// one, so two queued answers serve four messages and nothing is pending at the end.
TEST(Dialogs, InfoAndQuestionBoxesChooseTheirLayoutFromTheText)
{
    ScriptedAnswerer answers;
    answers.answerMessage(mrYes).answerMessage(mrNo);
    ShowInfoMessage(QStringLiteral("Saved, thank you."));
    ShowInfoMessage(QStringLiteral("ذخيره شد"), QStringLiteral("Goods"));
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("Delete row 5"), mtWarning), mrYes);
    EXPECT_EQ(
        ShowQuestionMessage(QStringLiteral("آيا حذف شود"), mtConfirmation, mbYes | mbNo | mbCancel),
        mrNo);

    const QList<MessageRequest> m = answers.messages();
    // Stops the test here on a wrong count, because the lines below index entries 0 to 3.
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0].type, mtInformation);
    EXPECT_EQ(m[0].buttons, MsgDlgButtons(mbClose));
    // The comma, the blanks and the full stop leave the text Latin. The 5 in "Delete row 5" is
    // enough to turn the third box right-to-left.
    EXPECT_FALSE(m[0].rightToLeft);
    EXPECT_TRUE(m[0].beep);
    EXPECT_TRUE(m[1].rightToLeft);
    EXPECT_EQ(m[1].caption, QStringLiteral("Goods"));
    EXPECT_TRUE(m[2].rightToLeft); // a digit is not Latin
    EXPECT_EQ(m[2].type, mtWarning);
    EXPECT_EQ(m[2].buttons, mbYes | mbNo);
    // Pins the numeric value of the set as well: Yes and No together are the two lowest bits, 1 +
    // 2 = 3.
    EXPECT_EQ(int(m[2].buttons.toInt()), 3);
    EXPECT_EQ(m[3].buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(answers.pending(), 0);
}

// The raw result 4 reaches the caller as mrNone, so it matches neither OK nor Cancel. The second
// call, answered with mrOk, gets that result unchanged.
TEST(Dialogs, RetryClosesWithNothing)
{
    ScriptedAnswerer answers;
    answers.answerMessage(4).answerMessage(mrOk);
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("کالا يافت نشد"), mtError, mbOK | mbRetry),
              mrNone);
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("کالا يافت نشد"), mtError, mbOK | mbRetry), mrOk);
}

TEST(Dialogs, CurrencyBoxChecksItsBoundsAfterClosing)
{
    struct Case
    {
        qint64 minimum, maximum, typed;
        bool accepted;
        qint64 value;
    };
    // With both bounds 0 there is no upper limit, as 999999999999 passes, yet -5 is still refused.
    // A range of 10 to 100 takes both ends and refuses 9 and 101. A negative amount passes once
    // the minimum is itself negative.
    const Case cases[] = {
        {0, 0, 5000, true, 5000}, {0, 0, 999999999999, true, 999999999999},
        {0, 0, -5, false, -1},    {10, 100, 100, true, 100},
        {10, 100, 10, true, 10},  {10, 100, 101, false, -1},
        {10, 100, 9, false, -1},  {-50, 0, -50, true, -50},
    };
    for (const Case& c : cases) {
        // A new answerer for each case keeps the recorded texts and inputs of one case out of the
        // next.
        ScriptedAnswerer answers;
        answers.acceptAmount(Currency::fromRials(c.typed));
        // 77 is not among the expected results, so it shows whether the call wrote to the
        // variable: a refusal leaves -1, going back leaves 77.
        Currency value = Currency::fromRials(77);
        EXPECT_EQ(InputCurrencyBox({}, QStringLiteral("مبلغ"), QStringLiteral("مبلغ را وارد کنيد"),
                                   Currency::fromRials(1000), Currency::fromRials(c.minimum),
                                   Currency::fromRials(c.maximum), value),
                  c.accepted)
            << c.typed;
        EXPECT_EQ(value, Currency::fromRials(c.value)) << c.typed;
        EXPECT_EQ(answers.texts(),
                  c.accepted ? QStringList() : QStringList{DialogTexts::OutOfRange});
        // One recorded input also after a refusal: the box is not opened again for another try.
        ASSERT_EQ(answers.inputs().size(), 1);
        EXPECT_EQ(answers.inputs()[0].kind, InputKind::Currency);
        EXPECT_EQ(answers.inputs()[0].defaultAmount, Currency::fromRials(1000));
    }
    // Going back skips the bound check, so no message follows and the caller's value is not
    // replaced by -1.
    ScriptedAnswerer answers;
    answers.goBack();
    Currency value = Currency::fromRials(77);
    EXPECT_FALSE(InputCurrencyBox({}, {}, {}, {}, {}, {}, value));
    EXPECT_EQ(value, Currency::fromRials(77));
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST(Dialogs, NumberBoxBoundsAreInclusiveAndZeroIsABound)
{
    struct Case
    {
        double minimum, maximum, typed;
        bool accepted;
    };
    // Unlike in the currency box, 0 and 0 are a real range here: 5 is refused and just 0 passes.
    // Fractions are compared as typed, so 100.5 is above 100 while 2.25 is inside.
    const Case cases[] = {{1, 100, 100.5, false}, {1, 100, 0, false},   {1, 100, 1, true},
                          {1, 100, 100, true},    {1, 100, 2.25, true}, {0, 0, 5, false},
                          {0, 0, 0, true}};
    for (const Case& c : cases) {
        ScriptedAnswerer answers;
        answers.acceptNumber(c.typed);
        double value = 42;
        EXPECT_EQ(InputNumberBox({}, {}, {}, 1, 2, c.minimum, c.maximum, value), c.accepted)
            << c.typed;
        // A refusal overwrites the 42 with -1, so a caller has to look at the returned bool before
        // using the number.
        EXPECT_EQ(value, c.accepted ? c.typed : -1.0);
        EXPECT_EQ(answers.texts().size(), c.accepted ? 0 : 1);
        // Of the 1 and the 2 passed before the bounds, the 2 arrives as the number of decimals.
        EXPECT_EQ(answers.inputs()[0].decimals, 2);
    }
}

TEST(Dialogs, DateBoxStartsAtTodayAndRefusesAnInvalidDate)
{
    // Fixes today at 20 March 2024, the first day of the Persian year 1403, which gives the
    // default text 1403/01/01. The clock is shared, so it is reset at the end. The checks in
    // between are EXPECTs, which let the test run on to that reset.
    Clock::set(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
    {
        ScriptedAnswerer answers;
        answers.acceptText(QStringLiteral("1402/05/17"));
        QString value;
        EXPECT_TRUE(InputDateBox({}, {}, {}, value));
        EXPECT_EQ(value, QStringLiteral("1402/05/17"));
        EXPECT_EQ(answers.inputs()[0].defaultText, QStringLiteral("1403/01/01"));
        EXPECT_EQ(answers.inputs()[0].kind, InputKind::Date);
    }
    {
        ScriptedAnswerer answers;
        // There is no month 13. The check comes after the box was accepted, and the refusal
        // empties the caller's string, whereas going back leaves it alone.
        answers.acceptText(QStringLiteral("1402/13/01"));
        QString value = QStringLiteral("kept?");
        EXPECT_FALSE(InputDateBox({}, {}, {}, value));
        EXPECT_TRUE(value.isEmpty());
        EXPECT_EQ(answers.texts(), QStringList{DialogTexts::InvalidDate});
    }
    {
        ScriptedAnswerer answers;
        answers.goBack();
        QString value = QStringLiteral("kept");
        EXPECT_FALSE(InputDateBox({}, {}, {}, value));
        EXPECT_EQ(value, QStringLiteral("kept"));
    }
    Clock::reset();
}

TEST(Dialogs, TextBox)
{
    ScriptedAnswerer answers;
    // The two answers are used in this order: the first call gets the text, the second one goes
    // back and leaves that text in the variable.
    answers.acceptText(QStringLiteral("شير")).goBack();
    QString value = QStringLiteral("old");
    EXPECT_TRUE(InputTextBox({QStringLiteral("Tahoma"), 10}, QStringLiteral("Caption"),
                             QStringLiteral("Prompt"), QStringLiteral("default"), value));
    EXPECT_EQ(value, QStringLiteral("شير"));
    EXPECT_FALSE(InputTextBox({}, {}, {}, QStringLiteral("x"), value));
    EXPECT_EQ(value, QStringLiteral("شير"));
    const InputRequest r = answers.inputs()[0];
    EXPECT_EQ(r.font.family, QStringLiteral("Tahoma"));
    EXPECT_EQ(r.caption, QStringLiteral("Caption"));
    EXPECT_EQ(r.defaultText, QStringLiteral("default"));
}

TEST(Dialogs, WithoutAServiceABoxAnswersCancel)
{
    // The rest means something only while no service is installed, so a service left over from
    // elsewhere stops the test here.
    ASSERT_EQ(dialogService(), nullptr);
    ShowInfoMessage(QStringLiteral("nobody sees this"));
    EXPECT_EQ(ShowQuestionMessage(QStringLiteral("Delete?")), mrCancel);
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(InputTextBox({}, {}, {}, {}, text));
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(Dialogs, AnUnexpectedBoxFailsTheTestInsteadOfBlocking)
{
    // The macro demands exactly one non-fatal failure containing the given text. The inner check
    // must therefore hold, which proves that the unscripted box also returned mrCancel.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer answers;
            EXPECT_EQ(ShowQuestionMessage(QStringLiteral("unexpected")), mrCancel);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer answers;
            QString v;
            EXPECT_FALSE(InputTextBox({}, {}, QStringLiteral("prompt"), {}, v));
        },
        "unexpected input box");
    // The answerer put back what was installed before it.
    EXPECT_EQ(dialogService(), nullptr);
}
