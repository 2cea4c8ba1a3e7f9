// The receipt window's dialogs and closing, offscreen: the cash line dialog checks a line in
// its order before handing it to the window as a value, the line edit dialog refuses a deposit
// number or a paid cheque's number that another line holds but not the line's own, and a
// window keeps a document with lines of any kind (a card line alone too) when it closes.
#include "common/ui/NumberEdit.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "treasury/ui/UEditVajh.h"
#include "treasury/ui/UPurchasep.h"
#include "treasury/ui/UResidVajh.h"
#include "treasury/ui/UVajhNaghd.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace tavrik;
using namespace tavrik::treasury;
using namespace tavrik::treasury::ui;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Takes the receipt window's place behind the dialog. It keeps a copy of each line it is given, so
// a test can still read the line after the dialog has cleared its boxes, and it answers 1, the
// same value the tests expect from AddCashLine when a line was stored.
struct RecordingHost : MoneyLineHost
{
    QList<CashLine> lines;
    int saveCashLine(const CashLine& l) override
    {
        lines << l;
        return 1;
    }
};

class ReceiptWindow : public test::DbTest
{
protected:
    // The chart of accounts has to be in place before any fund or bank is made: the account codes
    // the tests meet later begin with 101 for the fund and 102 for the bank, the codes written to
    // AutoCode here.
    void SetUp() override
    {
        DbTest::SetUp();
        // AutoCode is emptied first, so the row inserted next is its only one.
        for (const char* sql : {
                 "DELETE FROM AutoCode",
                 "INSERT INTO AutoCode (Acc_Sandogh, Acc_Bank_Jary, Acc_Bedeh, Acc_Bestan) VALUES "
                 "('101', '102', '103', '201')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('101', 'Funds', 3, 1), ('102', 'Banks', 3, 1)",
             })
            Query(year(), QString::fromUtf8(sql)).exec();
        db::StoredProc fund(year(), QStringLiteral("New_Sandogh;1"));
        fund.param(QStringLiteral("S_CODE")) = QStringLiteral("2000");
        fund.param(QStringLiteral("S_NAME")) = QStringLiteral("Main");
        fund.param(QStringLiteral("S_BYMOJODY")) = Currency();
        fund.execProc();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its fund.
        ASSERT_EQ(fund.returnValue(), 1);
    }
    // Counts the header rows of one document: 0 once it is dropped, 1 while it is kept.
    int headers(qint64 id)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM TmpHVajh WHERE "
                                            "Id_Vajh = :I"),
                             {{QStringLiteral("I"), Value(qlonglong(id))}})
            .toInt();
    }
};

// TEST_P bodies run only through an instantiation of their suite.
TAVRIK_INSTANTIATE_DB_TEST(ReceiptWindow);

// One dialog goes through all the cases, each of the first five with a single fault. What a
// refused case leaves in the dialog is overwritten by the next one, except the account, which
// stays chosen.
TEST_P(ReceiptWindow, TheCashLineDialogChecksALineInItsOrderAndHandsItOnAsAValue)
{
    // F-1 is put in a different document, so the refusal shows that deposit numbers are compared
    // beyond the document being filled.
    const qint64 other = NewMoneyDocument(year(), true);
    CashLine used{QStringLiteral("x"), QDate(2024, 1, 1), Currency::fromRials(1), {}, {}, {}};
    used.number = QStringLiteral("F-1");
    ASSERT_EQ(AddCashLine(year(), other, true, QStringLiteral("1030101"), used), 1);

    RecordingHost host;
    TFVajhNaghd d(nullptr, year(), true, &host);
    d.AccName_Taraf = QStringLiteral("Ali");
    test::ScriptedAnswerer answers;
    const struct
    {
        // False leaves the dialog without an account. Such a case must come first, since nothing
        // in the loop takes a chosen account away again.
        bool account;
        const char* price;
        const char* number;
        const char* desc;
        QString refused;
    } cases[] = {
        {false, "10", "", "d", CashTexts::NoAccount},
        {true, "-5", "", "d", CashTexts::Negative},
        {true, "0", "", "d", CashTexts::NoAmount},
        {true, "10", "", "   ", CashTexts::NoDesc},
        {true, "10", "F-1", "d", CashTexts::DepositUsed},
        {true, "۱۲۰۰", "F-2", "d", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        if (c.account) {
            d.RzListBox1->setCurrentRow(0);
            d.LoadAccounts(); // the fund's one account is taken
        }
        // The texts are UTF-8 because the last price is in Persian digits, which take more than
        // one byte each; read as Latin-1 they would no longer be digits.
        d.CxPrice->setText(QString::fromUtf8(c.price));
        d.CxFishNumber->setText(QString::fromUtf8(c.number));
        d.cxVajhDesk->setText(QString::fromUtf8(c.desc));
        // Drops the previous case's message, so the list compared below holds this case's message
        // alone.
        answers.clear();
        d.Save();
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(answers.texts().isEmpty()) << qPrintable(answers.texts().join(u'|'));
        } else {
            ASSERT_EQ(answers.texts(), QStringList{c.refused});
        }
    }
    // Six calls of Save and one line: the five refused cases never reached the host.
    ASSERT_EQ(host.lines.size(), 1);
    EXPECT_EQ(host.lines.first().price, Currency::fromRials(1200));
    EXPECT_EQ(host.lines.first().number, QStringLiteral("F-2"));
    EXPECT_TRUE(host.lines.first().account.startsWith(QLatin1String("101")));
    // The next line of the same account needs only its amount and description.
    EXPECT_TRUE(d.CxPrice->text().isEmpty());
    EXPECT_TRUE(d.cxVajhDesk->text().isEmpty());
    EXPECT_EQ(d.Label4->text(), host.lines.first().account);
}

TEST_P(ReceiptWindow, TheLineEditDialogLeavesOutTheLineItselfButNoOtherLine)
{
    db::Connection& c = year();
    db::StoredProc bank(c, QStringLiteral("New_Bank;1"));
    bank.param(QStringLiteral("B_CODE")) = QStringLiteral("1000");
    bank.param(QStringLiteral("B_NAME")) = QStringLiteral("Melli");
    bank.param(QStringLiteral("B_BYMOJODY")) = Currency();
    bank.execProc();
    // The rows below name this account literally, so its code is checked before they are written.
    ASSERT_EQ(CashAccounts(c, true).value(0).code, QStringLiteral("1020001"));
    const qint64 id = NewMoneyDocument(c, false);
    year().execute(QStringLiteral("INSERT INTO Cheqe (Ch_Status, Ch_Type, Ch_IsLastStatus, Ch_No, "
                                  "Ch_P_AccBank) VALUES (7, '1', '1', '500', '1020001')"));
    // The two lines differ in their number alone, so nothing else can explain why one number is
    // refused and the other accepted.
    for (const char* no : {"600", "601"}) {
        db::StoredProc sp(c, QStringLiteral("N_TmpVajh_Record;1"));
        sp.param(QStringLiteral("V_Id")) = qlonglong(id);
        sp.param(QStringLiteral("V_kind")) = QStringLiteral("1");
        sp.param(QStringLiteral("V_Price")) = Currency::fromRials(9);
        sp.param(QStringLiteral("V_No")) = QString::fromLatin1(no);
        sp.param(QStringLiteral("V_Date")) = QDateTime(QDate(2024, 5, 1), QTime());
        sp.param(QStringLiteral("V_Desc")) = QStringLiteral("cheque");
        sp.param(QStringLiteral("Ch_P_AccBank")) = QStringLiteral("1020001");
        sp.execProc();
    }
    const MoneyLine line = ReadMoneyLines(c, id, LineKind::Cheque, false).first();
    test::ScriptedAnswerer answers;
    const struct
    {
        const char* number;
        bool refused;
    } cases[] = {{"600", false}, {"601", true}, {"500", true}, {"700", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.number);
        // A new dialog for each case, so a number typed in one case cannot carry over to the next.
        TFEditVajh d(nullptr, c, false);
        d.ResidVajhID = id;
        d.fillFrom(line);
        d.show(); // its bank account list
        d.CxCheqeNo->setText(QString::fromLatin1(k.number));
        answers.clear();
        // The result and the message are checked together: a refusal must say why, once, and an
        // accepted number must bring no message.
        EXPECT_EQ(d.ValidateEditedLine(), !k.refused);
        EXPECT_EQ(answers.texts(),
                  k.refused ? QStringList{EditTexts::PaidNumberUsed} : QStringList());
    }
}

TEST_P(ReceiptWindow, ADocumentWithLinesOfAnyKindIsAskedAboutAndKeptWhenItsWindowCloses)
{
    test::ScriptedAnswerer answers;
    {
        // No line: the header goes silently.
        TFResidVajh w(nullptr, year(), false);
        // The document exists as soon as the window is built; its id is read before anything is
        // entered.
        const qint64 id = w.TmpVajhID();
        ASSERT_GT(id, 0);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(headers(id), 0);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
    TFResidVajh w(nullptr, year(), false);
    const qint64 id = w.TmpVajhID();
    w.takeParty({PartyKind::Account,
                 QStringLiteral("1030101"),
                 QStringLiteral("Sundry"),
                 {},
                 QStringLiteral("1030101"),
                 {}});
    // A card deduction alone is a line like any other.
    db::StoredProc sp(year(), QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(id);
    sp.param(QStringLiteral("V_kind")) = QStringLiteral("4");
    sp.param(QStringLiteral("V_Price")) = Currency::fromRials(300);
    sp.execProc();
    // The card line was written by the procedure and not through the window, so the window's own
    // fields are brought up to date before they are checked.
    w.AssighHeadeTempToForm();
    // The discount, typed in Persian digits, goes to the header and its total.
    w.cxTakhfif->setText(QStringLiteral("۵۰"));
    const std::optional<MoneyHeader> h = ReadMoneyHeader(year(), id);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->party, QStringLiteral("1030101"));
    EXPECT_EQ(h->discount, Currency::fromRials(50));
    // The total is the card line plus the discount, 300 + 50 = 350, while the net box goes on
    // showing the 300 of the line.
    EXPECT_EQ(h->total, Currency::fromRials(350));
    EXPECT_EQ(w.Ed_VajhKhales->text(), QStringLiteral("300"));

    // No must leave the window open with the document untouched, so that the same window can be
    // asked again and closed with Yes.
    answers.answerMessage(mrNo);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(answers.texts(), QStringList{ResidTexts::LeaveUnsaved});
    answers.answerMessage(mrYes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(headers(id), 1); // kept, to be recalled
    // Both scripted answers were used, so the second close asked its question too.
    EXPECT_EQ(answers.pending(), 0);
}

// Weighs days by amount from the base 1403/01/01: 1,000,000 falls 10 days after it and 3,000,000
// falls 30 days after it. (10 x 1 + 30 x 3) / 4 = 25 days, which gives 1403/01/26. The card line
// of 300 would show up as a third row.
TEST_P(ReceiptWindow, TheAverageDueDateTakesTheCashAndChequeLinesButNotTheCards)
{
    TFResidVajh w(nullptr, year(), true);
    const qint64 id = w.TmpVajhID();
    w.takeParty({PartyKind::Account,
                 QStringLiteral("1030101"),
                 QStringLiteral("Sundry"),
                 {},
                 QStringLiteral("1030101"),
                 {}});
    {
        // With no line there is nothing to average, and the call says so. This calculator is
        // thrown away, so the real run starts with a fresh one.
        TFPurchasep empty(&w);
        EXPECT_FALSE(w.TEST_RAS(empty));
    }
    CashLine cash{
        QStringLiteral("x"), QDate(2024, 3, 30), Currency::fromRials(1000000), {}, {}, {}};
    ASSERT_EQ(AddCashLine(year(), id, true, QStringLiteral("1030101"), cash), 1);
    db::StoredProc sp(year(), QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(id);
    sp.param(QStringLiteral("V_kind")) = QStringLiteral("4");
    sp.param(QStringLiteral("V_Price")) = Currency::fromRials(300);
    sp.execProc();
    cash.date = QDate(2024, 4, 19);
    cash.price = Currency::fromRials(3000000);
    ASSERT_EQ(AddCashLine(year(), id, true, QStringLiteral("1030101"), cash), 1);
    // The lines went straight to the database, so the window has to read them before it can pass
    // them on.
    w.Refresh_Detail();
    TFPurchasep calculator(&w);
    ASSERT_TRUE(w.TEST_RAS(calculator));
    // A fixed base keeps the day counts independent of the day the test runs.
    calculator.M_M_RAS->setText(QStringLiteral("1403/01/01"));
    calculator.Purchasep();
    ASSERT_EQ(calculator.rows().size(), 2);
    EXPECT_EQ(calculator.rows().at(0).date, QStringLiteral("1403/01/11"));
    EXPECT_EQ(calculator.L_T_ROZ->text(), QStringLiteral("25"));
    EXPECT_EQ(calculator.M_DATE_RAS->text(), QStringLiteral("1403/01/26"));
    DropMoneyDocument(year(), id);
}

} // namespace
