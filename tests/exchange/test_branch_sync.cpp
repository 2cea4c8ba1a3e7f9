// Branch synchronisation against the fake centre, on both engines: the centre's address from the
// settings, the check sequence with each failing step's exact report and a passing run that
// writes the branch state, the failure log, the staging tables, the automatic run (the day
// summary, the stock, the time of the run) and the branch module's timer and worker, including
// an exit while the worker waits on a slow centre.
#include "app/AppGlobals.h"
#include "common/Clock.h"
#include "exchange/UDM_Branch.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchSyncData.h"
#include "platform/db/Query.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange;
using namespace tavrik::exchange::branch;
using tavrik::test::FakeCentre;
using Part = FakeCentre::Part;

namespace {

// The one "now" of these tests. Its day has to match the day the fake centre reports, because the
// connect compares the two; the box text for a mismatch shows this day as 1405/09/27.
const QDateTime kNow(QDate(2026, 12, 18), QTime(10, 0));

// Spins the event loop (the fake centre answers on this thread) until `done` or 10 s.
template <class F> bool spinUntil(F done)
{
    // The fake centre is served by this thread's event loop, so a plain blocking wait here would
    // leave the worker without an answer. Each pass handles events for up to 20 ms and then sleeps
    // 5 ms to let the worker thread run.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more after the loop, so a condition that came true during the last pass still
    // counts and only a real timeout gives false.
    return done();
}

// Gives each test a settings table with exactly one row, for branch 7, that points at the
// fixture's own fake centre, with the clock frozen at kNow. Tests change that row or the centre's
// scripted answers and then start the code under test.
class BranchSync : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::set(kNow);
        // The code under test builds its address and client from these link settings, so they are
        // set here and not passed in. The fake centre speaks plain HTTP, which the client must be
        // told to allow.
        CentreLink().scheme = QStringLiteral("http");
        auto& h = CentreLink().client.http;
        h.allowPlainHttp = true;
        h.connectTimeoutMs = 3000;
        h.readTimeoutMs = 3000;
        h.deadlineMs = 6000;
        // Emptied first so that the insert leaves one row: option() and the updates in the tests
        // have no WHERE clause and rely on that.
        year().execute(QStringLiteral("DELETE FROM branch.Br_Option"));
        // The address is stored in zero-padded groups, the only form CentreServiceAddress accepts,
        // and the port is whatever the fake centre is listening on. Br_AnbarID must be filled, or
        // the connect stops with the bad settings box before any call.
        db::Query(year(), QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, "
                                         "BrPass, CrStaticIP, CrPort, Br_AnbarID) VALUES (7, "
                                         "'شعبه ۷', :U, :P, '127.000.000.001', :Port, '1')"))
            .bind(QStringLiteral("U"), centre.user)
            .bind(QStringLiteral("P"), centre.password)
            .bind(QStringLiteral("Port"), QString::number(QUrl(centre.base()).port()))
            .exec();
    }
    void TearDown() override
    {
        // The clock is set through a static call and would stay frozen for the tests that run
        // after this one.
        Clock::reset();
        DbTest::TearDown();
    }
    // A column name cannot be a bound parameter, so it is put into the SQL text; pass literals
    // only. The tests take an empty result as nothing stored.
    QString option(const char* column)
    {
        return db::Query::scalar(
                   year(),
                   QStringLiteral("SELECT %1 FROM branch.Br_Option").arg(QLatin1String(column)))
            .toString();
    }
    // Rows add up over a test, so a test that provokes several failures compares the count before
    // and after each one.
    int logRows()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM branch.BrLogBrAct"))
            .toInt();
    }
    // Operation names in the order the centre received them. Reads of the service description are
    // counted apart, by descriptionReads(), and do not show up here.
    QStringList soapOps() const
    {
        QStringList ops;
        for (const auto& c : centre.calls())
            ops << c.op;
        return ops;
    }

    // Being a member, it is constructed before SetUp runs, so its port is already known when the
    // settings row is written.
    FakeCentre centre;
    // Stands in for the person at the message boxes: texts() gives the boxes raised so far, and
    // clear() must come between table rows that each check their own.
    test::ScriptedAnswerer answers;
};

TEST(BranchLinkRules, TheCentresAddressAndTheRounding)
{
    // An empty port falls back to 80, and every group loses its leading zeros: 001 becomes 1 and
    // 010 becomes 10.
    EXPECT_EQ(CentreServiceAddress(QStringLiteral("http"), QStringLiteral("192.168.001.010"), {}),
              u"http://192.168.1.10:80/Service.svc?wsdl");
    // Blanks around the address and the port are dropped before either is checked.
    EXPECT_EQ(CentreServiceAddress(QStringLiteral("https"), QStringLiteral(" 010.001.005.020 "),
                                   QStringLiteral(" 8443 ")),
              u"https://10.1.5.20:8443/Service.svc?wsdl");
    // Settings that make no address: no connect at all.
    for (const char* ip : {"", "10.1.5.20", "010.001.005.2x0", "300.001.005.020"})
        EXPECT_TRUE(
            CentreServiceAddress(QStringLiteral("http"), QString::fromLatin1(ip), {}).isEmpty())
            << ip;
    // Only an empty port gets the default. One that is filled but not a number makes the whole
    // address empty.
    EXPECT_TRUE(CentreServiceAddress(QStringLiteral("http"), QStringLiteral("010.001.005.020"),
                                     QStringLiteral("8o"))
                    .isEmpty());

    // The expected values are those of adding 0.5 and cutting the fraction toward zero. 2.5
    // becomes 3.0 and gives 3, -2.5 becomes -2.0 and gives -2, and -0.6 becomes -0.1 and gives 0,
    // although -1 is nearer. A common round-to-nearest function would fail the negative cases.
    const std::pair<const char*, int> rounding[] = {{"2.5", 3}, {"2.4999", 2}, {"-2.5", -2},
                                                    {"0", 0},   {"7.9", 8},    {"-0.6", 0}};
    for (const auto& [value, want] : rounding)
        EXPECT_EQ(RoundHalfUp(*Currency::parse(QString::fromLatin1(value))), want) << value;
}

// One row per step that fails, with the engine's exact report: an information box, or a row of
// the failure log with its text for the handler.
TEST_P(BranchSync, EachFailingStepOfTheConnectReportsExactly)
{
    // arrange gets the row's own centre and the database, and runs after the settings are put
    // right but before the engine exists. With soapCalls left at -1 the number of calls is not
    // checked.
    struct Row
    {
        const char* name;
        std::function<void(FakeCentre&, db::Connection&)> arrange;
        QString box;        // the information box, or empty for none
        QString bad;        // the failure handler's text, or empty for none
        int soapCalls = -1; // the calls the centre received, when it matters
    };
    // The answer is captured by value because the returned function runs long after this call has
    // ended.
    auto login = [](int answer) {
        return [answer](FakeCentre& c, db::Connection&) {
            c.script(QStringLiteral("ChkBrLogin"),
                     {Part::value(QStringLiteral("ChkBrLoginResult"), QString::number(answer))});
        };
    };
    // The call count shows where the sequence stopped. A refused login gives 2 (ChkServer,
    // ChkBrLogin), a wrong version 3, a wrong day 4 and an empty configuration 5; the first two
    // rows stop before any call. A row may fill box or bad, or neither: login 0 fails without any
    // report.
    std::vector<Row> rows = {
        {"unreachable",
         [](FakeCentre& c, db::Connection&) { c.refuseConnections(); },
         BranchTexts::NotFound,
         {},
         0},
        {"no warehouse in the settings",
         [](FakeCentre&, db::Connection& y) {
             y.execute(QStringLiteral("UPDATE branch.Br_Option SET Br_AnbarID = NULL"));
         },
         BranchTexts::BadSettings,
         {},
         0},
        {"server check 0",
         [](FakeCentre& c, db::Connection&) {
             // A well-formed "no" from the centre: it goes to the failure log and the handler,
             // with no box.
             c.script(QStringLiteral("ChkServer"),
                      {Part::value(QStringLiteral("ChkServerResult"), QStringLiteral("0"))});
         },
         {},
         BranchTexts::EngineServerDown,
         1},
        {"server check fault",
         [](FakeCentre& c, db::Connection&) {
             // The text x is not a number, so the answer cannot be read and counts as a service
             // fault: a box and no log row. Both box and bad stay empty in this row because the
             // fault's wording is not fixed; the loop below checks it by its beginning.
             c.script(QStringLiteral("ChkServer"),
                      {Part::value(QStringLiteral("ChkServerResult"), QStringLiteral("x"))});
         },
         {},
         {},
         1},
        {"login 0", login(0), {}, {}, 2},
        {"version 4.0.4.7",
         [](FakeCentre& c, db::Connection&) { c.version = QStringLiteral("4.0.4.7"); },
         QStringLiteral("ویرایش نرم افزار شما با وب سرویس یکسان نمی باشد\r\nتا بر طرف کردن این "
                        "ایراد نمی توانید با مرکز ارتباط داشته باشید"),
         {},
         3},
        {"centre on another day",
         [](FakeCentre& c, db::Connection&) { c.serverDate = QStringLiteral("2026-12-17"); },
         QStringLiteral("تاریخ سیستم شما با تاریخ مرکز یکسان نمی باشد و این امر باعث بروز خطا در "
                        "اطلاعات شما در مرکز می گردد\r\nدر  ابتدا باید این مشکل را مرتفع "
                        "نمایید\r\nتاریخ سیستم شما برابر است با : 1405/09/27\r\nتاریخ سیستم مرکز "
                        "برابر است با : 1405/09/26"),
         {},
         4},
        {"empty configuration",
         [](FakeCentre& c, db::Connection&) {
             // The centre does answer, but with a list of no entries, which counts as a failure to
             // fetch the configuration.
             c.script(QStringLiteral("GetBrConfig"),
                      {Part::list(QStringLiteral("GetBrConfigResult"),
                                  QStringLiteral("BranchConfig"), {})});
         },
         {},
         QStringLiteral("Error on : GetBrConfigبروز خطا در دریافت تنظیمات خاص شعبه از مرکز"),
         5},
    };
    // The order matters: the loop below pairs index i with the login answer -1 - i, so index 3 is
    // the text for -4.
    const char* loginTexts[] = {
        "-1:خطا در ورود کاربر به مرکز",
        "-2:نام پایگاه داده در مرکز خالی می باشد",
        "-3:کد شعبه تنظیم شده در مرکز وجود ندارد",
        "-4:کد کاربری یا رمز ورود در سیستم مرکز تعریف نشده است",
        "-5:شما در زمان تعیین شده برای دسترسی به اطلاعات مرکز قرار ندارید.",
        "-6:تنظیمات اتصال در مرکز صحیح نمی باشد",
        "-7:هم اکتون شعبه دیگری در حال ارتباط با مرکز است.",
        "-8:کد انبار مجازی در مرکز صحیح نمی باشد.",
    };
    for (int i = 0; i < 8; ++i)
        rows.push_back({"login refused", login(-1 - i), QString::fromUtf8(loginTexts[i]), {}, 2});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new centre for each row, hiding the fixture's one, so that no scripted answer or
        // recorded call carries over to the next row.
        FakeCentre c;
        // Points the settings at this row's centre and restores Br_AnbarID, which an earlier row
        // sets to NULL.
        year().execute(QStringLiteral("UPDATE branch.Br_Option SET CrPort = '%1', Br_AnbarID = "
                                      "'1'")
                           .arg(QUrl(c.base()).port()));
        row.arrange(c, year());
        answers.clear();
        const int logged = logRows();
        TBranchSyncData engine(year(), true);
        QStringList bad;
        engine.OnBadMessage = [&](const QString& t) { bad << t; };
        EXPECT_FALSE(engine.ConnectToCenter());
        EXPECT_FALSE(engine.BrConnectingIsOK);
        // Three cases: no box expected, one exact box, or the fault row, whose box must start with
        // the fixed words and go on with some text of its own. The fault row is picked out by its
        // name, so renaming it means changing the comparison here too.
        const QStringList boxes = answers.texts();
        if (row.box.isEmpty() && QString::fromLatin1(row.name) != u"server check fault")
            EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(u'|'));
        else if (!row.box.isEmpty())
            EXPECT_EQ(boxes, QStringList{row.box});
        else // the fault's box: the fixed words, then the fault's own text
            EXPECT_TRUE(boxes.size() == 1 && boxes[0].startsWith(BranchTexts::ServiceFault) &&
                        boxes[0].size() > BranchTexts::ServiceFault.size())
                << qPrintable(boxes.join(u'|'));
        EXPECT_EQ(bad, row.bad.isEmpty() ? QStringList{} : QStringList{row.bad});
        // The log and the handler go together: a row is written exactly when the handler gets a
        // text.
        EXPECT_EQ(logRows() - logged, row.bad.isEmpty() ? 0 : 1);
        if (row.soapCalls >= 0) {
            EXPECT_EQ(c.calls().size(), row.soapCalls);
        }
    }
}

TEST_P(BranchSync, APassingConnectKeepsTheCentresClockAndConfiguration)
{
    centre.version = QStringLiteral("  4.0.4.6 ");
    TBranchSyncData engine(year(), true);
    QStringList good;
    engine.OnGoodMessage = [&](const QString& t) { good << t; };
    ASSERT_TRUE(engine.ConnectToCenter()) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(engine.BrConnectingIsOK);
    EXPECT_EQ(engine.CntServerDate, u"2026-12-18");
    // The centre's time is 20 minutes and 30 seconds ahead of kNow and the connect still passes:
    // the two clocks need to agree on the day, not on the time.
    EXPECT_EQ(engine.CntServerTime, u"10:20:30");
    EXPECT_EQ(good, QStringList{BranchTexts::EngineServerUp});
    EXPECT_TRUE(answers.texts().isEmpty());
    // The full sequence in its fixed order, which the call counts of the failing steps also rest
    // on.
    EXPECT_EQ(soapOps(),
              (QStringList{"ChkServer", "ChkBrLogin", "SrvVer", "GetServerDate", "GetBrConfig"}));
    // The login the centre received is the branch's.
    EXPECT_EQ(centre.calls().at(1).member(QStringLiteral("BrPass"))->text, centre.password);
}

// The worker's and the window's check write what the centre said of the branch; a restriction
// fails them (the engine's connect does not look at it).
TEST_P(BranchSync, TheCentresStateIsWrittenToTheBranchSettings)
{
    // Every answer but this one keeps its default, so the state S is the only thing that can fail
    // the sequence.
    centre.script(QStringLiteral("GetBrConfig"),
                  {Part::list(QStringLiteral("GetBrConfigResult"), QStringLiteral("BranchConfig"),
                              {{{QStringLiteral("BrActState"), QStringLiteral("S")},
                                {QStringLiteral("BrAutoSyncMinute"), QStringLiteral("45")},
                                {QStringLiteral("BrCanTransData"), QStringLiteral("false")},
                                {QStringLiteral("CloseActReason"), QStringLiteral("بدهی")}}})});
    for (ConnectVariant v : {ConnectVariant::Worker, ConnectVariant::Window}) {
        // Set to values other than the centre's before each pass, so that what the worker's pass
        // wrote cannot make the window's pass succeed.
        year().execute(QStringLiteral("UPDATE branch.Br_Option SET BrLastState = 'N', "
                                      "BrAutoSyncMinute = 10, BrCanTransData = 1"));
        // The sequence is run directly, without an engine, to choose the variant. branchDb is the
        // connection through which the centre's state is stored.
        ConnectInput in;
        in.variant = v;
        in.address = CentreServiceAddress(QStringLiteral("http"), QStringLiteral("127.000.000.001"),
                                          QString::number(QUrl(centre.base()).port()));
        in.settings = CentreLink().client;
        in.login = {7, centre.user, centre.password};
        in.branchDb = &year();
        QStringList reports;
        ConnectReports r;
        r.report = [&](const QString& t) { reports << t; };
        // Both ways of reporting fill the same list, so last() is the final message whichever way
        // it came.
        r.box = r.report;
        ConnectOutcome out;
        std::unique_ptr<centre::CentreServiceClient> client;
        // The sequence returns false, yet the outcome and the settings must be filled: the state
        // is stored before the restriction ends the run.
        EXPECT_FALSE(RunConnectSequence(in, r, out, client));
        EXPECT_EQ(out.actState, u"S");
        EXPECT_EQ(option("BrLastState"), u"S");
        EXPECT_EQ(option("BrLStateReason"), u"بدهی");
        EXPECT_EQ(option("BrCanTransData"), u"0");
        // Only the window takes the centre's minutes (used from the next start).
        EXPECT_EQ(option("BrAutoSyncMinute"), v == ConnectVariant::Window ? u"45" : u"10");
        // The window's message has a line break between its two parts.
        const QString restriction = BranchTexts::RestrictedLine1 +
                                    (v == ConnectVariant::Window ? u"\r\n" : u"") +
                                    BranchTexts::RestrictedLine2;
        // The worker fails on the restriction without announcing it, so its last report is still
        // that the server is up.
        EXPECT_EQ(reports.last(),
                  v == ConnectVariant::Window ? restriction : BranchTexts::ServerUp);
    }
}

TEST_P(BranchSync, TheFailureLogAndTheStagingTables)
{
    {
        // The inner block sets the engine's lifetime; the checks after it look at what its
        // destructor leaves behind.
        TBranchSyncData engine(year(), true);
        QStringList bad;
        engine.OnBadMessage = [&](const QString& t) { bad << t; };
        // The handler receives the parts joined, "A" + "" + "C" giving "AC", while the log keeps
        // them in separate columns and adds the result N.
        engine.LogBadMessage(QStringLiteral("A"), QString(), QStringLiteral("C"));
        EXPECT_EQ(bad, QStringList{"AC"});
        {
            db::Query q(year(), QStringLiteral("SELECT PrcName, PrcResult, ResultDec, "
                                               "ErrParamList FROM branch.BrLogBrAct"));
            ASSERT_TRUE(q.first());
            EXPECT_EQ(q[u"PrcName"].toString(), u"A");
            EXPECT_EQ(q[u"PrcResult"].toString(), u"N");
            EXPECT_EQ(q[u"ResultDec"].toString(), u"");
            EXPECT_EQ(q[u"ErrParamList"].toString(), u"C");
        }

        // A table of the database that happens to share a staging name is never touched.
        year().execute(QStringLiteral("CREATE TABLE TmpKalaItem (X INTEGER)"));
        // This row is the witness: it must still be there at the end, after the engine has created
        // its staging tables and freed them.
        year().execute(QStringLiteral("INSERT INTO TmpKalaItem VALUES (1)"));
        // Kind 12 is TmpGuysItem. Creating it a second time, with a row put in between, must
        // succeed and leave it empty.
        engine.CreateStagingTable(12);
        year().execute(QStringLiteral("INSERT INTO TmpGuysItem (CntID, RowKind) VALUES (1, 'N')"));
        engine.CreateStagingTable(12);
        EXPECT_EQ(
            db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TmpGuysItem")).toInt(),
            0);
        // Kind 12 exists already at this point and a TmpKalaItem stands in the database, and still
        // no kind may raise a box.
        for (int kind = 1; kind <= 13; ++kind)
            engine.CreateStagingTable(kind);
        EXPECT_TRUE(answers.texts().isEmpty()) << qPrintable(answers.texts().join(u'|'));
        // Another connection sees none of them.
        auto other = inst().newYearConnection();
        // The staging tables belong to the connection that made them; on this one the name does
        // not exist and the query throws.
        EXPECT_THROW(other->execute(QStringLiteral("SELECT COUNT(*) FROM TmpGuysItem")),
                     std::exception);
    }
    // Freed: the goods tables are gone, the persons' stay until the connection closes.
    EXPECT_THROW(year().execute(QStringLiteral("SELECT COUNT(*) FROM temp_probe_none")),
                 std::exception);
    EXPECT_THROW(year().execute(QStringLiteral("SELECT COUNT(*) FROM TmpUnitItem")),
                 std::exception);
    // Must run on the engine's own connection, as the table is visible nowhere else.
    EXPECT_NO_THROW(year().execute(QStringLiteral("SELECT COUNT(*) FROM TmpGuysItem")));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TmpKalaItem")).toInt(),
              1);
}

// The automatic run: the day summary per cash desk and cashier, then the stock, then the time
// of the run; a summary the centre refuses sends no stock and leaves the time.
TEST_P(BranchSync, AnAutomaticRunSendsTheSummaryAndTheStock)
{
    db::Connection& y = year();
    // The shift below finds its hours through two steps: PS_DRowID 1 is the row with the times,
    // whose P_RowId 1 is the schedule with the dates. The shift date has to lie within those
    // dates.
    y.execute(QStringLiteral("INSERT INTO H_Pos_Schedule (Row_Id, PS_AzDate, PS_TaDate) VALUES "
                             "(1, '2024-01-01 00:00:00', '2030-01-01 00:00:00')"));
    y.execute(QStringLiteral("INSERT INTO D_Pos_Schedule (Row_Id, P_RowId, PS_AzTime, PS_TaTime) "
                             "VALUES (1, 1, '08:00:00', '18:00:00')"));
    y.execute(QStringLiteral("INSERT INTO Pos_ShiftH (PSh_ID, PS_DRowID, ShiftDate) VALUES (7, 1, "
                             "'2026-12-18 00:00:00')"));
    // Three receipts in two groups. Desk 01 with cashier C1 has two: 1000 - 100 + 50 = 950 and
    // 500, together 1450. Desk 02 with C2 has one of 200.
    y.execute(QStringLiteral("INSERT INTO H_Retail (R_Nu, PSh_ID, Cashier_Code, Cash_Code, "
                             "SumPrice, SumTakhfif, Tot_Af) VALUES (1, 7, 'C1', '01', 1000, 100, "
                             "50), (2, 7, 'C1', '01', 500, 0, 0), (3, 7, 'C2', '02', 200, 0, 0)"));
    // The stock goes out as one string that is compared whole, so no other goods may be left in
    // the table.
    y.execute(QStringLiteral("DELETE FROM Inventory"));
    y.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('1', 'A1', "
                             "5), ('1', 'B2', 0.5)"));
    centre.script(QStringLiteral("BrUpdateSummary"),
                  {Part::value("BrUpdateSummaryResult", "1"), Part::value("result", "1")});
    centre.script(QStringLiteral("BrPutStockInCenter"),
                  {Part::value("BrPutStockInCenterResult", "1"), Part::value("result", "1")});

    // A summary the centre's answer does not carry first.
    centre.script(QStringLiteral("BrUpdateSummary"),
                  {Part::value(QStringLiteral("BrUpdateSummaryResult"), QStringLiteral("x"))});
    // This run meets the answer x, because a later script for an operation replaces the earlier
    // one.
    EXPECT_FALSE(RunBranchSync(y.settings(), QDate(2026, 12, 18)));
    EXPECT_FALSE(soapOps().contains(u"BrPutStockInCenter"));
    EXPECT_TRUE(option("BrLastAutoSyncTime").isEmpty());
    EXPECT_GE(logRows(), 1);

    centre.script(QStringLiteral("BrUpdateSummary"),
                  {Part::value("BrUpdateSummaryResult", "1"), Part::value("result", "1")});
    // The centre still holds the calls of the refused run; only those from this index on belong to
    // the second one.
    const int before = int(centre.calls().size());
    EXPECT_TRUE(RunBranchSync(y.settings(), QDate(2026, 12, 18)));
    // These point into the centre's own list of calls, so no further call may arrive while they
    // are in use.
    QList<const FakeCentre::Call*> summaries;
    const FakeCentre::Call* stock = nullptr;
    for (int i = before; i < centre.calls().size(); ++i) {
        if (centre.calls()[i].op == u"BrUpdateSummary")
            summaries << &centre.calls()[i];
        if (centre.calls()[i].op == u"BrPutStockInCenter")
            stock = &centre.calls()[i];
    }
    // Stops the test here if the number is wrong, since the lines below index both entries.
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries[0]->member(QStringLiteral("BrShiftID"))->text, u"7");
    EXPECT_EQ(summaries[0]->member(QStringLiteral("BrChCode"))->text, u"01");
    EXPECT_EQ(summaries[0]->member(QStringLiteral("FoQty"))->text, u"2");
    EXPECT_EQ(summaries[0]->member(QStringLiteral("FoPrice"))->text, u"1450");
    // The date travels with slashes, unlike the dashes of the stored dates and of the centre's own
    // date.
    EXPECT_EQ(summaries[0]->member(QStringLiteral("ShiftDate"))->text, u"2026/12/18");
    EXPECT_EQ(summaries[1]->member(QStringLiteral("BrChrCode"))->text, u"C2");
    ASSERT_NE(stock, nullptr);
    // Each item is code, #, quantity, &, with the closing & also after the last one. The half unit
    // must go out as 0.5.
    EXPECT_EQ(stock->member(QStringLiteral("lstBrMojodi"))->text, u"A1#5&B2#0.5&");
    // The stock call carries shift 0 and not the shift 7 of the summaries.
    EXPECT_EQ(stock->member(QStringLiteral("BrShiftID"))->text, u"0");
    // Equal to kNow to the second, so the time of the run has to come from Clock and not from the
    // database's or the system's time.
    EXPECT_EQ(
        db::Query::scalar(y, QStringLiteral("SELECT BrLastAutoSyncTime FROM branch.Br_Option"))
            .toDateTime(),
        kNow);
}

// The module's start-up reading and its timer: the interval from the minutes as a byte, the
// overdue rule, no second worker while one runs.
TEST_P(BranchSync, TheTimerStartsAWorkerOnlyWhenTheLastRunIsOverdue)
{
    struct MinutesRow
    {
        const char* stored;
        bool active;
        int intervalMs;
    };
    // The stored minutes are cut to one byte: -1 becomes 255, and 300 becomes 300 - 256 = 44. NULL
    // and 0 leave the timer off, and the interval is then not checked.
    const MinutesRow minutes[] = {{"30", true, 30 * 60000},
                                  {"-1", true, 255 * 60000},
                                  {"300", true, 44 * 60000},
                                  {"NULL", false, 0},
                                  {"0", false, 0}};
    for (const MinutesRow& m : minutes) {
        // The state S differs from the default N, so finding it later proves that it was read from
        // the table.
        year().execute(QStringLiteral("UPDATE branch.Br_Option SET BrAutoSyncMinute = %1, "
                                      "BrLastState = 'S', BrLStateReason = 'x'")
                           .arg(QLatin1String(m.stored)));
        TFDM_Branch module(&year(), true);
        EXPECT_EQ(module.BranchTimer.isActive(), m.active) << m.stored;
        if (m.active) {
            EXPECT_EQ(module.BranchTimer.interval(), m.intervalMs) << m.stored;
        }
        EXPECT_EQ(module.LastState, u"S");
        EXPECT_EQ(app::BrLastState, u"S"); // what the sale counter's check reads
    }
    {
        // For an installation that is no branch, even a direct call of the timer's handler starts
        // no worker. The shared state, left at S by the loop above, must go back to N.
        TFDM_Branch notBranch(&year(), false);
        EXPECT_FALSE(notBranch.BranchTimer.isActive());
        notBranch.BranchTimerTimer();
        EXPECT_EQ(notBranch.WorkerStarts(), 0);
        EXPECT_EQ(app::BrLastState, u"N");
    }
    // Without a settings row the timer runs at its built-in interval. SyncMinutes is then -1 for
    // "nothing read", which is not the same as a stored -1, read as 255.
    year().execute(QStringLiteral("DELETE FROM branch.Br_Option"));
    {
        TFDM_Branch noLink(&year(), true);
        EXPECT_TRUE(noLink.BranchTimer.isActive());
        EXPECT_EQ(noLink.BranchTimer.interval(), TFDM_Branch::kDesignIntervalMs);
        EXPECT_EQ(noLink.LastState, u"N");
        EXPECT_EQ(noLink.SyncMinutes, -1);
    }

    year().execute(QStringLiteral("INSERT INTO branch.Br_Option (BrAutoSyncMinute, CrStaticIP, "
                                  "CrPort) VALUES (30, '127.000.000.001', '1')"));
    // Counts back from the frozen clock: 20 gives 09:40, which is within the 30 minutes, and 40
    // gives 09:20, which is overdue.
    auto lastRun = [&](int minutesAgo) {
        db::Query(year(), QStringLiteral("UPDATE branch.Br_Option SET BrLastAutoSyncTime = :T"))
            .bind(QStringLiteral("T"), db::Value(kNow.addSecs(-60 * minutesAgo)))
            .exec();
    };
    // Created after the insert because the minutes are read at start-up. The time of the last run
    // is read at each tick, so it can still be changed afterwards.
    TFDM_Branch module(&year(), true);
    lastRun(20);
    // The handler is called directly, so the test does not wait out the 30 minute interval.
    module.BranchTimerTimer();
    EXPECT_EQ(module.WorkerStarts(), 0);
    lastRun(40);
    module.BranchTimerTimer();
    EXPECT_EQ(module.WorkerStarts(), 1);
    // The worker runs on its own thread; the stored time means something only once its flag has
    // dropped.
    ASSERT_TRUE(spinUntil([&] { return !module.WorkerRunning->load(); }));
    // The run failed at its check (port 1 answers nothing): the time of the last run stays.
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT BrLastAutoSyncTime FROM "
                                                       "branch.Br_Option"))
                  .toDateTime(),
              kNow.addSecs(-60 * 40));
}

// Exit while the worker waits on a centre that answers late: the module ends within its wait,
// the worker gives its call up, and the database is as before and usable.
TEST_P(BranchSync, ExitWithAWorkerBlockedOnASlowCentreEndsInTime)
{
    // No run has been recorded yet, and that counts as overdue: the first tick must start a
    // worker.
    year().execute(QStringLiteral("UPDATE branch.Br_Option SET BrAutoSyncMinute = 30"));
    QElapsedTimer t;
    {
        TFDM_Branch module(&year(), true);
        module.ExitWaitMs = 3000;
        module.BranchTimerTimer();
        ASSERT_EQ(module.WorkerStarts(), 1);
        // The reachability check and the description are read; the server check answers late.
        // (The fake centre answers only while this thread spins, so nothing comes in between.)
        ASSERT_TRUE(spinUntil([&] { return centre.descriptionReads() >= 2; }));
        // Twenty seconds is far beyond the module's exit wait of three, so an exit that waited for
        // the answer could not pass.
        centre.failNext(FakeCentre::Failure::Delay, 20000);
        // A call is recorded when it arrives, before its delayed answer, so from here on the
        // worker is known to be waiting.
        ASSERT_TRUE(spinUntil([&] { return !centre.calls().isEmpty(); }));
        EXPECT_TRUE(module.WorkerRunning->load());
        module.BranchTimerTimer(); // a tick while it runs starts none
        EXPECT_EQ(module.WorkerStarts(), 1);
        // Started as the last step of the block, so the time measured is that of the module's
        // destructor alone.
        t.start();
    }
    // Less than the whole ExitWaitMs: the worker must give up its call by itself, and not be left
    // behind when the wait runs out.
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(option("BrLastAutoSyncTime").isEmpty());
    db::Query(year(), QStringLiteral("UPDATE branch.Br_Option SET BrLastState = 'N'")).exec();
    EXPECT_EQ(option("BrLastState"), u"N");
}

// Without this line the TEST_P cases above would have no parameters and would not run; the plain
// TEST for the address and the rounding does not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(BranchSync);

} // namespace
