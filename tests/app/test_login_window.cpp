// The cashier login window offscreen: refusals with their messages and counters, the shift
// checks at the moment "ورود" is pressed, and the values a successful login leaves behind.
#include "app/ui/ULogin.h"
#include "platform/db/Query.h"
#include "tests/app/test_login_counter.h"

#include <QLineEdit>
#include <QPushButton>

using namespace tavrik;
using namespace tavrik::app;
using tavrik::test::CounterTest;

namespace {

// Each test starts with a shown login window, a seeded database and the server clock at 10:00,
// inside the shift. Tests then change the clock, the host name or the rows before pressing the
// button.
class LoginWindow : public CounterTest
{
protected:
    void SetUp() override
    {
        CounterTest::SetUp();
        // Built after the base set-up, because counter() is the connection of a data module that
        // the start-up creates.
        window = std::make_unique<TFLogin>(nullptr, &counter());
        window->show();
    }
    void TearDown() override
    {
        // The window goes first: it was given a pointer to the data module's connection, which the
        // base tear-down may end.
        window.reset();
        CounterTest::TearDown();
    }
    // Types the two boxes and presses "ورود"; each message box shown gets `answers`.
    void press(const QString& name, const QString& password,
               std::initializer_list<int> replies = {})
    {
        window->E_Name_Karbar->setText(name);
        window->E_Pass_Karbar->setText(password);
        // Replies are queued before the click, since click() runs the whole login, message boxes
        // included, before it returns. A reply nobody asked for fails the test in the base
        // TearDown. Only the tests that check for an mtWarning or mtError box queue one.
        for (int r : replies)
            answers.answerMessage(r);
        window->B_Vorod->click();
    }
    QString lastText() const
    {
        return answers.texts().isEmpty() ? QString() : answers.texts().last();
    }
    // Ending means a raised request and a closed window; the process itself lives on, so a test
    // can go on checking, or reset the globals and try again.
    bool ended() const { return TerminateRequested() && !window->isVisible(); }
    int cashierActive()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT Chr_IsActive FROM Cashier"))
            .toInt();
    }

    std::unique_ptr<TFLogin> window;
};

} // namespace

TEST_P(LoginWindow, WithoutAStationForThisComputerTheApplicationEnds)
{
    // The host name hook reads this member when it is called, so a change after the window was
    // built still counts. The seeded station stays bound to "till-1".
    host = QStringLiteral("another-pc");
    press(w.userName, w.password);
    EXPECT_EQ(answers.texts(), QStringList{LoginTexts::NoStation});
    EXPECT_TRUE(ended());
}

TEST_P(LoginWindow, HostNamesMatchWithoutRegardToCase)
{
    host = QStringLiteral("TILL-1");
    press(w.userName, w.password, {});
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_P(LoginWindow, EmptyNameOrPasswordIsAskedForAgain)
{
    // A name of blanks only counts as empty and is asked for again, without touching either
    // counter. A real name with a blank after it is another matter: it is looked up as typed and
    // counts as a wrong name.
    press(QStringLiteral("   "), w.password);
    EXPECT_EQ(lastText(), LoginTexts::EnterName);
    press(w.userName, QStringLiteral("  "));
    EXPECT_EQ(lastText(), LoginTexts::EnterPassword);
    EXPECT_FALSE(TerminateRequested());
    EXPECT_EQ(window->logic().ErrName, 0);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              0);
}

TEST_P(LoginWindow, ARightNameRestartsTheCountOfWrongNames)
{
    // The count of wrong names goes 1, 2, back to 0 at the right name, then 1. Without the reset,
    // "x3" would be the third wrong name and end the application.
    press(QStringLiteral("x1"), w.password);
    press(QStringLiteral("x2"), w.password);
    EXPECT_EQ(window->logic().ErrName, 2);
    EXPECT_TRUE(window->E_Name_Karbar->text().isEmpty());
    press(w.userName, QStringLiteral("wrong"));
    EXPECT_EQ(lastText(), LoginTexts::WrongPassword);
    EXPECT_EQ(window->logic().ErrName, 0);
    press(QStringLiteral("x3"), w.password);
    EXPECT_EQ(lastText(), LoginTexts::WrongData) << "the first wrong name again, no warning";
    EXPECT_EQ(window->logic().ErrName, 1);
    EXPECT_FALSE(TerminateRequested());
}

TEST_P(LoginWindow, TheThirdWrongNameInARowEndsTheApplication)
{
    press(QStringLiteral("x1"), w.password);
    press(QStringLiteral("x2"), w.password);
    press(QStringLiteral("x3"), w.password, {mrOk});
    // One message for each wrong name, plus the warning that follows the third: four in all, with
    // the warning at index 3.
    ASSERT_EQ(answers.messages().size(), 4);
    EXPECT_EQ(answers.messages()[3].msg, LoginTexts::IllegalTries);
    EXPECT_EQ(answers.messages()[3].type, mtWarning);
    EXPECT_TRUE(ended());
}

TEST_P(LoginWindow, ANameWithATrailingBlankIsNotFound)
{
    press(w.userName + u' ', w.password);
    EXPECT_EQ(answers.texts(), QStringList{LoginTexts::WrongData});
    EXPECT_EQ(window->logic().ErrName, 1);
}

TEST_P(LoginWindow, TheFourthWrongPasswordDeactivatesTheCashier)
{
    // The stored count goes 1, 2, 3. The third wrong password brings its usual message and then
    // the warning, so three tries leave four messages.
    press(w.userName, QStringLiteral("bad-1"));
    press(w.userName, QStringLiteral("bad-2"));
    // editing the name box does not reset the count the database keeps
    window->E_Name_Karbar->setText(QStringLiteral("someone"));
    press(w.userName, QStringLiteral("bad-3"), {mrOk});
    ASSERT_EQ(answers.messages().size(), 4);
    EXPECT_EQ(answers.messages()[2].msg, LoginTexts::WrongPassword);
    EXPECT_EQ(answers.messages()[3].msg, LoginTexts::PasswordWarning(w.userName));
    EXPECT_EQ(answers.messages()[3].type, mtWarning);
    EXPECT_FALSE(TerminateRequested()) << "a fourth try is allowed";
    EXPECT_EQ(cashierActive(), 1);

    // the program restarted: a new window, the same count
    window = std::make_unique<TFLogin>(nullptr, &counter());
    window->show();
    press(w.userName, QStringLiteral("bad-4"), {mrOk});
    EXPECT_EQ(answers.texts().last(), LoginTexts::Deactivated);
    EXPECT_EQ(answers.messages().last().type, mtError);
    EXPECT_EQ(cashierActive(), 0);
    EXPECT_TRUE(ended());
    // The wrong passwords typed here all start with "bad-", so one search of the messages covers
    // the four of them.
    for (const QString& t : answers.texts())
        EXPECT_FALSE(t.contains(QStringLiteral("bad-"))) << "no password is ever shown";
}

TEST_P(LoginWindow, AnInactiveCashierEndsTheApplication)
{
    db::Query(year(), QStringLiteral("UPDATE Cashier SET Chr_IsActive = 0")).exec();
    // The password is the right one, so the refusal comes from the inactive flag alone.
    press(w.userName, w.password);
    EXPECT_EQ(answers.texts(), QStringList{LoginTexts::Inactive});
    EXPECT_TRUE(ended());
}

TEST_P(LoginWindow, TaxReportingNeedsTheStoreToIssueWithVouchers)
{
    TaxSystemActive = true;
    // seedAccounts() stores this option as 1, so the data module's value is switched off here to
    // create the conflict with tax reporting.
    FDM2->SodoreWithSanad = false;
    press(w.userName, w.password);
    EXPECT_EQ(answers.texts(), QStringList{LoginTexts::TaxSettings});
    EXPECT_TRUE(ended());
}

TEST_P(LoginWindow, EachShiftRefusalEndsWithItsMessage)
{
    // One refusal: the clock at the moment of the login, a statement that spoils the seeded rows,
    // and one that puts them back. Null statements mean that the time alone causes the refusal.
    struct Case
    {
        const char* what;
        QTime at;
        const char* sql; // with :Day the day before the test day, :Today the test day
        const char* undo;
        QString message;
    };
    // The first two rows lie one second outside the shift of 08:00:00 to 14:00:00. The others log
    // in at 09:00, inside it, so that only the changed row can be the reason. Adding 100 to Ch_Id
    // moves the work shift away from this station, and the undo subtracts the same 100.
    const Case cases[] = {
        {"before the shift", QTime(7, 59, 59), nullptr, nullptr, LoginTexts::NoSchedule},
        {"after the shift", QTime(14, 0, 1), nullptr, nullptr, LoginTexts::NoSchedule},
        {"not this station's cashier", QTime(9, 0), "UPDATE Pos_Workshift SET Ch_Id = Ch_Id + 100",
         "UPDATE Pos_Workshift SET Ch_Id = Ch_Id - 100", LoginTexts::NotInWorkShift},
        {"the shift was closed", QTime(9, 0), "UPDATE Pos_ShiftH SET CloseAtDate = :Day",
         "UPDATE Pos_ShiftH SET CloseAtDate = NULL", LoginTexts::NoOpenShift},
        {"opened for another day", QTime(9, 0), "UPDATE Pos_ShiftH SET ShiftDate = :Day",
         "UPDATE Pos_ShiftH SET ShiftDate = :Today", LoginTexts::NoOpenShift},
    };
    // Both dates are bound for each statement, although none of them uses more than one.
    auto run = [&](const char* sql) {
        if (sql)
            db::Query(year(), QString::fromUtf8(sql))
                .bind(QStringLiteral("Day"), w.day.addDays(-1).startOfDay())
                .bind(QStringLiteral("Today"), w.day.startOfDay())
                .exec();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.sql);
        setServerTime(c.at);
        // The previous case ended the application. Its request has to be cleared, or ended() below
        // would say nothing about this case.
        ResetAppGlobals();
        // The last case closed its window, so each one gets a new window, as after a restart.
        window = std::make_unique<TFLogin>(nullptr, &counter());
        window->show();
        // The comparison below is with the whole list of texts, so messages of earlier cases must
        // go.
        answers.clear();
        press(w.userName, w.password);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_TRUE(ended());
        // The cases share one database, so the next needs the seeded rows again. The checks above
        // are EXPECTs, which don't leave the function, so this also runs after a failed one.
        run(c.undo);
    }
}

TEST_P(LoginWindow, AClosedShiftOfThisStationRefusesTheCashier)
{
    // Closes the shift for this station only: the row hangs under the opened shift, whose own
    // CloseAtDate stays empty. That is why the message differs from the one for a shift closed as
    // a whole.
    db::Query(year(),
              QStringLiteral(
                  "INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code) VALUES (:S, :Ch, :Chr)"))
        .bind(QStringLiteral("S"), qlonglong(w.shiftId))
        .bind(QStringLiteral("Ch"), w.stationCode)
        .bind(QStringLiteral("Chr"), w.cashierCode)
        .exec();
    setServerTime(QTime(14, 0, 0)); // the end of the shift still counts
    press(w.userName, w.password);
    // Getting this message and not NoSchedule shows that 14:00:00 passed the time check.
    EXPECT_EQ(answers.texts(), QStringList{LoginTexts::ShiftClosedHere});
    EXPECT_TRUE(ended());
}

TEST_P(LoginWindow, TheShiftIsCheckedWhenTheCashierPressesEnterNotAtStart)
{
    // the program was started before the shift began
    setServerTime(QTime(7, 30));
    // A stale time left from the start. A login that trusted it would find no shift at 07:30; the
    // check of ServerTime below shows that it was read anew at the press.
    ServerTime = QStringLiteral("07:30:00");
    setServerTime(QTime(8, 0, 0));
    press(w.userName, w.password, {});
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(ServerTime, u"08:00:00");
    EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_P(LoginWindow, ASuccessfulLoginFillsTheProcessWideValues)
{
    // two invoices of this shift and one of another station: the last of ours counts
    db::Query(
        year(),
        QStringLiteral(
            "INSERT INTO H_Retail (R_Nu, PSh_ID, Cashier_Code, Cash_Code, SumPrice, SumTakhfif, "
            "UnTakhfif, Tot_Af, Tot_Ka) VALUES (41, :S, :Chr, :Ch, 1000, 0, 0, 0, 0), (42, "
            ":S, :Chr, :Ch, 150000.5, 1000, 500.25, 2000, 300), (43, :S, :Chr, 'C99', 9, 0, 0, "
            "0, 0)"))
        .bind(QStringLiteral("S"), qlonglong(w.shiftId))
        .bind(QStringLiteral("Chr"), w.cashierCode)
        .bind(QStringLiteral("Ch"), w.stationCode)
        .exec();
    // The string has '1' at positions 1, 7 and 11, counted from 0, while flags 1, 18 and 13 are
    // expected to be set below. An index in CashierCapability is therefore not always the position
    // in the string.
    db::Query(year(),
              QStringLiteral("UPDATE CashierGroup SET ChrG_Capability = '01000001000100000000', "
                             "ChrG_Accessibility = '10'"))
        .exec();
    setServerTime(QTime(11, 15, 30));
    QString cashierPane, stationPane;
    // The hook is shared by the whole process and the lambda holds references to the two local
    // strings.
    TCashierLogin::ShowStatus = [&](const QString& a, const QString& b) {
        cashierPane = a;
        stationPane = b;
    };
    press(w.userName, w.password, {});
    // Cleared before the ASSERT, which returns from the test when it fails and would leave the
    // hook pointing at strings that are gone.
    TCashierLogin::ShowStatus = nullptr;
    ASSERT_EQ(window->result(), QDialog::Accepted) << answers.texts().join(u'|').toStdString();
    EXPECT_FALSE(TerminateRequested());

    EXPECT_EQ(ActiveCashCode, w.stationCode);
    EXPECT_EQ(ActiveCashName, w.stationName);
    EXPECT_EQ(CashDefaultGuyCode, u"1");
    EXPECT_EQ(Opt.Def_G_Code, u"1");
    EXPECT_EQ(CashDefaultAnbarCode, u"001");
    EXPECT_EQ(Opt.Def_A_Code, u"001");
    EXPECT_TRUE(P1_IsActive);
    EXPECT_EQ(P1_Name, u"Receipts");
    EXPECT_EQ(P1_Qty, 2);
    EXPECT_EQ(P1_FileName, u"Factor_S.fr3");
    // seed() sets up only the first printer and the drawer port, so the other devices of the
    // station have to come out as off.
    EXPECT_FALSE(P2_IsActive);
    EXPECT_TRUE(P2_Name.isEmpty());
    EXPECT_TRUE(MoneyBox_IsActive);
    EXPECT_EQ(MoneyBox_Port, u"/dev/ttyS1");
    EXPECT_FALSE(Balance_IsActive);
    EXPECT_FALSE(Display_IsActive);
    EXPECT_EQ(ActiveCashierCode, w.cashierCode);
    // Two different ids: the first is the shift's row in the schedule, the second the opening of
    // that shift on the test day.
    EXPECT_EQ(ActiveScheduleRowId, w.shiftRowId);
    EXPECT_EQ(ActiveShiftId, w.shiftId);
    EXPECT_EQ(ActiveShiftEndTime, u"14:00:00");
    EXPECT_EQ(ServerDate, w.day);
    EXPECT_EQ(ChrG_Capability, u"01000001000100000000");
    EXPECT_EQ(ChrG_Accessibility, u"10");
    EXPECT_FALSE(CashierCapability[0]);
    EXPECT_TRUE(CashierCapability[1]);
    EXPECT_TRUE(CashierCapability[18]);
    EXPECT_TRUE(CashierCapability[13]);
    // Of the group's "10", the '1' lets the cashier choose the warehouse and the '0' denies the
    // choice of customer.
    EXPECT_TRUE(CashierAccessibility[AccessibilityChooseWarehouse]);
    EXPECT_FALSE(CashierAccessibility[AccessibilityChooseCustomer]);
    EXPECT_TRUE(UserAccess.User_CanSeePriceFo_InBFO);
    EXPECT_EQ(UserAccess.F_ResidVajh_P, AccessToAmaliat{FA_New});
    EXPECT_EQ(LastRetailNu, u"42");
    // 150000.5 - (1000 + 500.25) + 2000 - 300 = 150200.25, rounded upward
    EXPECT_EQ(LastRetailPrice, Currency::fromRials(150201));
    EXPECT_EQ(cashierPane, LoginTexts::CashierPane + w.cashierFamily);
    EXPECT_EQ(stationPane, LoginTexts::StationPane + w.stationName);
    // The data module's cashier table is left on the cashier who logged in, for code that reads
    // his fields later.
    EXPECT_EQ(FDM2->TCashier.field(u"Chr_Code").toString(), w.cashierCode);
}

TEST_P(LoginWindow, TheGroupsBackOfficeRightsAreGrantedAtLogin)
{
    // Each SELECT takes the group id from the cashier's own row, so the test needs no fixed group
    // number.
    db::Query(year(), QStringLiteral("INSERT INTO CashierGroupRights (ChrG_Id, R_Name, R_Members) "
                                     "SELECT Chr_GroupId, 'F_Anbar', '' FROM Cashier WHERE "
                                     "Chr_Code = :Chr UNION ALL SELECT Chr_GroupId, "
                                     "'F_Unit', 'TI_View' FROM Cashier WHERE Chr_Code = :Chr "
                                     "UNION ALL SELECT Chr_GroupId, 'F_Gone', '' FROM Cashier "
                                     "WHERE Chr_Code = :Chr"))
        .bind(QStringLiteral("Chr"), w.cashierCode)
        .exec();
    press(w.userName, w.password, {});
    ASSERT_EQ(window->result(), QDialog::Accepted) << answers.texts().join(u'|').toStdString();
    // An empty member list grants the full set of four, whereas 'TI_View' grants that one member
    // alone.
    EXPECT_EQ(UserAccess.F_Anbar, (AccessToTaarif{TI_Create, TI_Edit, TI_Delete, TI_View}));
    EXPECT_EQ(UserAccess.F_Unit, AccessToTaarif{TI_View});
    // A right the program does not know grants nothing and stops nothing.
    EXPECT_TRUE(UserAccess.F_GroupItem.isEmpty());
    // No row names this right, so it stays denied.
    EXPECT_FALSE(UserAccess.F_KalaAnbar);
}

TEST_P(LoginWindow, ExitAndEscapeEndTheApplication)
{
    window->B_KHoroj->click();
    EXPECT_TRUE(ended());
    // Clears the request raised by the exit button, so that the second ended() depends on the
    // second window.
    ResetAppGlobals();
    window = std::make_unique<TFLogin>(nullptr, &counter());
    window->show();
    // QDialog calls reject() when Escape is pressed, so a direct call stands for the key.
    window->reject();
    EXPECT_TRUE(ended());
}

TAVRIK_INSTANTIATE_DB_TEST(LoginWindow);
