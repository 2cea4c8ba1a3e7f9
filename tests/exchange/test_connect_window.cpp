// The connect-to-centre window against the fake centre, on both engines: the button states
// through a connect (unreachable, restricted, free), the automatic box, sync-all stopping at an
// exchange this version lacks, and the day summary as a single operation.
#include "app/AppGlobals.h"
#include "common/Clock.h"
#include "exchange/UDM_Branch.h"
#include "exchange/ui/UGetDataFromCenter.h"
#include "platform/db/Query.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange;
using tavrik::test::FakeCentre;
using Part = FakeCentre::Part;

namespace {

// Fixture that makes this process a branch installation talking to the in-process centre. The
// centre is built before SetUp runs, so its base address can supply the port for the branch's
// option row. The tests then build the window on year(), press its buttons and compare the box
// texts in answers, the two memos, the module's fields and the centre's recorded calls.
class ConnectWindow : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below already work on year().
        DbTest::SetUp();
        Clock::set(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
        // Process-wide flag, put back to false in TearDown so that later tests don't run as a
        // branch.
        app::Installation.IsBranch = true;
        branch::CentreLink().scheme = QStringLiteral("http");
        branch::CentreLink().client.http.allowPlainHttp = true;
        branch::CentreLink().client.http.deadlineMs = 6000;
        // Clears the option rows so that the one inserted next is the only branch the window can
        // show.
        year().execute(QStringLiteral("DELETE FROM branch.Br_Option"));
        // The user, password and port come from the running fake centre, so they can't be
        // literals. The address is stored with zero-padded groups, 127.000.000.001.
        db::Query(year(), QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, "
                                         "BrPass, CrStaticIP, CrPort, Br_AnbarID) VALUES (7, "
                                         "'شعبه مرکزی شهر', :U, :P, '127.000.000.001', :Port, "
                                         "'1')"))
            .bind(QStringLiteral("U"), centre.user)
            .bind(QStringLiteral("P"), centre.password)
            .bind(QStringLiteral("Port"), QString::number(QUrl(centre.base()).port()))
            .exec();
        module = std::make_unique<TFDM_Branch>(&year(), true);
        FDM_Branch = module.get();
    }
    void TearDown() override
    {
        // The global holds a raw pointer to what module owns, so it is cleared before the object
        // is destroyed.
        FDM_Branch = nullptr;
        module.reset();
        app::Installation.IsBranch = false;
        // A restricted connect leaves S in this global; N is put back so that the state doesn't
        // leak into the next test.
        app::BrLastState = QStringLiteral("N");
        Clock::reset();
        DbTest::TearDown();
    }
    // Names what a connect has unlocked. The connect and exit buttons are skipped, so an empty
    // list means locked even while those two are usable.
    static QStringList enabled(ui::TFGetDataFromCenter& w)
    {
        QStringList names;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->isEnabled() && b != w.BEtesal && b != w.btnExit)
                names << b->objectName();
        // The automatic box is not a QPushButton, so the search above misses it and it is added by
        // hand.
        if (w.Rz_Auto->isEnabled())
            names << w.Rz_Auto->objectName();
        // Sorting makes the result independent of child order. Capitals sort before small letters,
        // so Rz_Auto leads the expected lists.
        names.sort();
        return names;
    }

    FakeCentre centre;
    test::ScriptedAnswerer answers;
    std::unique_ptr<TFDM_Branch> module;
};

TEST_P(ConnectWindow, TheConnectUnlocksTheOperationsOnlyWithoutRestriction)
{
    ui::TFGetDataFromCenter w(nullptr, year());
    EXPECT_EQ(w.CxName->text(), u"شعبه مرکزی شهر");
    EXPECT_EQ(w.CxUser->text(), centre.user);
    EXPECT_TRUE(enabled(w).isEmpty());

    // This first connect uses the centre's unscripted answers, which carry no restriction.
    w.BEtesalClick();
    EXPECT_EQ(answers.texts(), QStringList{branch::BranchTexts::ServerUp});
    // While the automatic box is still checked, sync-all is the only operation offered.
    EXPECT_EQ(enabled(w), (QStringList{"Rz_Auto", "btnSyncAllData"}));
    EXPECT_EQ(module->CenterDateText, u"2026-12-18");

    // Unchecked, eight operations; the price, discount, receipt and return lists wait.
    w.Rz_Auto->click();
    EXPECT_EQ(enabled(w),
              (QStringList{"Rz_Auto", "betSendAutoHesab", "btnGetGuyList", "btnGetKalaList",
                           "btnSendCloseShift", "btnSendDarkhast", "btnSendMandehHesab",
                           "btnSendPVajhList", "btnSendSummeryToCnt", "btnSyncAllData"}));
    // The persons' changes: the centre lists none, nothing fails.
    w.btnGetGuyList->click();
    EXPECT_TRUE(w.memErr->toPlainText().isEmpty()) << qPrintable(w.memErr->toPlainText());
    // Sync-all runs the exchanges in turn; the centre lists nothing, and a branch without
    // balances answers false at their sending, where sync-all stops with its abort box.
    answers.clear();
    // The answers were cleared just before, so the box compared below can only come from this run.
    w.btnSyncAllData->click();
    // The failed balance sending is reported in the message memo and the abort box, while the
    // error memo stays empty.
    EXPECT_TRUE(w.memErr->toPlainText().isEmpty()) << qPrintable(w.memErr->toPlainText());
    EXPECT_TRUE(w.memMessageLog->toPlainText().contains(
        u"فرایند ارسال مانده حسابها به مرکز با شکست مواجه شد"_qs))
        << qPrintable(w.memMessageLog->toPlainText());
    EXPECT_EQ(answers.texts(),
              QStringList{"به علت بروز خطا در انجام عملیات ، ادامه عملیات لغو می گردد"});

    // A restriction: stored, shown, and everything stays locked; the sale counter sees it.
    centre.script(QStringLiteral("GetBrConfig"),
                  {Part::list(QStringLiteral("GetBrConfigResult"), QStringLiteral("BranchConfig"),
                              {{{QStringLiteral("BrActState"), QStringLiteral("S")},
                                {QStringLiteral("BrAutoSyncMinute"), QStringLiteral("15")},
                                {QStringLiteral("BrCanTransData"), QStringLiteral("true")},
                                {QStringLiteral("CloseActReason"), QStringLiteral("x")}}})});
    answers.clear();
    w.BEtesalClick();
    // The order matters: the server check succeeds and shows its box first, and only then does the
    // two-line restriction box follow.
    EXPECT_EQ(answers.texts(), (QStringList{branch::BranchTexts::ServerUp,
                                            branch::BranchTexts::RestrictedLine1 + u"\r\n" +
                                                branch::BranchTexts::RestrictedLine2}));
    // The operations were unlocked by the earlier connect, so this proves that a restricted
    // connect locks them again.
    EXPECT_TRUE(enabled(w).isEmpty());
    EXPECT_EQ(module->LastState, u"S");
    // The state must reach this global as well as the module.
    EXPECT_EQ(app::BrLastState, u"S");
    // The scripted text 15 arrives as a number, even though the same answer restricts the branch.
    EXPECT_EQ(module->SyncMinutes, 15);

    // Unreachable: its message, nothing unlocked.
    centre.refuseConnections();
    answers.clear();
    w.BEtesalClick();
    // One box only: the server-up text must not appear before the failure.
    EXPECT_EQ(answers.texts(), QStringList{branch::BranchTexts::NotFound});
    // The restriction had already locked everything, so this checks that a failed connect unlocks
    // nothing.
    EXPECT_TRUE(enabled(w).isEmpty());
}

TEST_P(ConnectWindow, TheDaySummaryIsASingleOperation)
{
    year().execute(QStringLiteral("INSERT INTO H_Pos_Schedule (Row_Id, PS_AzDate, PS_TaDate) "
                                  "VALUES (1, '2024-01-01 00:00:00', '2030-01-01 00:00:00')"));
    year().execute(QStringLiteral("INSERT INTO D_Pos_Schedule (Row_Id, P_RowId, PS_AzTime, "
                                  "PS_TaTime) VALUES (1, 1, '08:00:00', '18:00:00')"));
    year().execute(QStringLiteral("INSERT INTO Pos_ShiftH (PSh_ID, PS_DRowID, ShiftDate) VALUES "
                                  "(3, 1, '2026-12-18 00:00:00')"));
    year().execute(QStringLiteral("INSERT INTO H_Retail (R_Nu, PSh_ID, Cashier_Code, Cash_Code, "
                                  "SumPrice) VALUES (1, 3, 'C1', '01', 700)"));
    centre.script(QStringLiteral("BrUpdateSummary"),
                  {Part::value(QStringLiteral("BrUpdateSummaryResult"), QStringLiteral("1")),
                   Part::value(QStringLiteral("result"), QStringLiteral("1"))});
    // Same day as the shift row and the fixture's clock.
    app::ServerDate = QDate(2026, 12, 18);
    ui::TFGetDataFromCenter w(nullptr, year());
    w.BEtesalClick();
    // Unchecking the box unlocks the single operations. Qt ignores click() on a disabled button,
    // so without this step the next line would send nothing.
    w.Rz_Auto->click();
    w.btnSendSummeryToCnt->click();
    EXPECT_TRUE(w.memErr->toPlainText().isEmpty()) << qPrintable(w.memErr->toPlainText());
    int summaries = 0;
    for (const auto& c : centre.calls())
        if (c.op == u"BrUpdateSummary") {
            ++summaries;
            // The amount travels as text and must equal the SumPrice of the only sale inserted.
            EXPECT_EQ(c.member(QStringLiteral("FoPrice"))->text, u"700");
        }
    // Exactly one call: zero would let the loop pass without checking anything, and two would mean
    // the summary was sent twice.
    EXPECT_EQ(summaries, 1);
}

// The requests and the closed shifts run from their buttons, their texts in the memo.
TEST_P(ConnectWindow, RequestsShiftsAndReportsAreOperations)
{
    ui::TFGetDataFromCenter w(nullptr, year());
    w.BEtesalClick();
    w.Rz_Auto->click();
    // Stops here if still locked, since clicks on disabled buttons do nothing and the memo checks
    // would fail for a misleading reason.
    ASSERT_TRUE(w.btnSendDarkhast->isEnabled());
    w.btnSendDarkhast->click();
    // The memo is searched rather than compared whole, because several operations write to it in
    // this test.
    EXPECT_TRUE(w.memMessageLog->toPlainText().contains(
        QStringLiteral("هیچ سفارشی برای ارسال به مرکز وجود ندارد")))
        << qPrintable(w.memMessageLog->toPlainText());
    w.btnSendCloseShift->click();
    EXPECT_TRUE(
        w.memMessageLog->toPlainText().contains(QStringLiteral("داده ای برای ارسال وجود ندارد")))
        << qPrintable(w.memMessageLog->toPlainText());
    // No posting and no payment document to send; no balance is a failed sending.
    w.betSendAutoHesab->click();
    EXPECT_TRUE(w.memMessageLog->toPlainText().contains(
        QStringLiteral("هیچ عملیات خودکاری برای ارسال به مرکز وجود ندارد")));
    // With nothing to send, this operation still reports that the list was sent correctly, unlike
    // the three before it, which say there is nothing to send.
    w.btnSendPVajhList->click();
    EXPECT_TRUE(w.memMessageLog->toPlainText().contains(
        QStringLiteral("لیست پرداخت وجه به مرکز بدرستی ارسال شد")));
    w.btnSendMandehHesab->click();
    EXPECT_TRUE(w.memMessageLog->toPlainText().contains(
        QStringLiteral("فرایند ارسال مانده حسابها به مرکز با شکست مواجه شد")));
    // Checked once after all five operations: even the failed balance sending must leave the error
    // memo empty.
    EXPECT_TRUE(w.memErr->toPlainText().isEmpty()) << qPrintable(w.memErr->toPlainText());
}

// TEST_P bodies run only for the parameters supplied by an instantiation, so the tests above
// depend on this line.
TAVRIK_INSTANTIATE_DB_TEST(ConnectWindow);

} // namespace
