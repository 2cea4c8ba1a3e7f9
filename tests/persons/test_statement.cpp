// The statement of account on both engines: the balance carried in and the running balance with
// its side per row, the totals and their colour, the amount and text filters (a quote in the
// text), the fiscal years, the reconciliation marks and the "not reconciled" refresh, the
// commitments in the range and their refusals, the rows handed to the due-date averaging, the
// balance SMS text and the persons' balances list.
#include "accounting/VoucherPost.h"
#include "app/Access.h"
#include "common/SolarCalendar.h"
#include "persons/Commitments.h"
#include "persons/Statement.h"
#include "persons/StatementParties.h"
#include "persons/procedures/statement.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/Amounts.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::persons;
using db::Query;
using db::Value;
using tavrik::test::DbTest;
using tavrik::test::ScriptedAnswerer;

namespace {

using tavrik::test::rials;

class StatementDb : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('1103', 'بدهکاران', 3, 1), ('11030001', 'خریدار یک', 4, 0), ('11030002', "
                 "'خریدار دو', 4, 0), ('12010001', 'وام خریدار یک', 4, 0), ('6101', 'فروش', 4, "
                 "0)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, Note, G_Kind) VALUES ('1', "
                 "'خریدار یک', '09121234567', NULL, 0), ('2', 'خریدار دو', NULL, 'یادداشت', 2)",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '11030001'), ('1', "
                 "'12010001'), ('2', '11030002')",
             })
            year().execute(QString::fromUtf8(sql));
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
    }
    void TearDown() override
    {
        app::UserAccess = app::TAccess();
        DbTest::TearDown();
    }

    // A voucher on the day `d` of 1403/01: the person's account `acc` debited (amount above 0)
    // or credited (below 0) against sales, linked to a counter invoice `retail`.
    void post(int day, qint64 amount, const char* note = "سند", const char* acc = "11030001",
              int retail = 0)
    {
        Query link(year(), QStringLiteral("INSERT INTO LinkNumber (NuRetail) VALUES (:R) "
                                          "RETURNING LinkId"));
        link.bind(QStringLiteral("R"), retail);
        link.first();
        const qint64 linkId = link.at(0).toInt64();
        link.close();
        const bool credit = amount < 0;
        const Currency a = rials(credit ? -amount : amount);
        const QDate date =
            SolarTextToDateTime(QStringLiteral("1403/01/%1").arg(day, 2, 10, QLatin1Char('0')));
        database::PostAutomaticVoucher(
            year(), QDateTime(date, QTime(10, 0)), QString::fromUtf8(note),
            {{QString::fromLatin1(acc), credit, a, QString::fromUtf8(note)},
             {QStringLiteral("6101"), !credit, a, QString::fromUtf8(note)}},
            linkId);
    }

    StatementOptions options(const char* az = "1403/01/10", const char* ta = "1403/01/31")
    {
        StatementOptions o;
        o.guyCode = QStringLiteral("1");
        o.azText = QString::fromLatin1(az);
        o.taText = QString::fromLatin1(ta);
        return o;
    }
};

// The balance carried in and each row's balance and side, for openings with either side
// above, equal sides, and a row that brings the balance to exactly zero.
TEST_P(StatementDb, OpeningAndRunningBalanceWithTheirSides)
{
    struct Case
    {
        const char* what;
        std::vector<qint64> before; // movements before the range
        std::vector<qint64> in;     // movements of the range
        const char* openSide;
        qint64 openMandeh;
        std::vector<std::pair<qint64, const char*>> rows; // Mandeh, Tashkis
    } cases[] = {
        {"a debtor opening",
         {1000},
         {500, -2000, 500},
         "بد",
         1000,
         {{1500, "بد"}, {500, "بس"}, {0, "-"}}},
        {"a creditor opening", {-300}, {300, 100}, "بس", 300, {{0, "-"}, {100, "بد"}}},
        {"equal sides", {700, -700}, {-50}, "", 0, {{50, "بس"}}},
        {"no movements in the range", {250}, {}, "بد", 250, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        year().execute(QStringLiteral("DELETE FROM Sanad"));
        year().execute(QStringLiteral("DELETE FROM HeadS"));
        int day = 1;
        for (qint64 m : k.before)
            post(day++, m);
        day = 10;
        for (qint64 m : k.in)
            post(day++, m);
        const Statement s = BuildStatement(year(), options());
        EXPECT_EQ(s.openSide, QString::fromUtf8(k.openSide));
        EXPECT_EQ(s.openMandeh(), rials(k.openMandeh));
        ASSERT_EQ(s.rows.size(), qsizetype(k.rows.size()));
        for (size_t i = 0; i < k.rows.size(); ++i) {
            EXPECT_EQ(s.rows[qsizetype(i)].Mandeh, rials(k.rows[i].first)) << i;
            EXPECT_EQ(s.rows[qsizetype(i)].Tashkis, QString::fromUtf8(k.rows[i].second)) << i;
            EXPECT_EQ(s.rows[qsizetype(i)].RID, qint64(i + 1));
        }
        // Unfiltered, the last row's balance is the totals' balance.
        ASSERT_TRUE(s.totalsRead);
        EXPECT_EQ(s.rows.isEmpty() ? s.openMandeh() : s.rows.back().Mandeh, s.totMandeh());
    }
}

// Vouchers posted out of date order, and two articles of one voucher, come by the voucher's
// date, then its number, then the article, whatever order the engine reads them in; the
// running balance and the row numbers follow that order.
TEST_P(StatementDb, RowsByDateVoucherAndArticle)
{
    post(20, 300, "بیستم");
    post(12, -200, "دوازدهم");
    const QDate day15 = SolarTextToDateTime(QStringLiteral("1403/01/15"));
    // Two articles of the person in one voucher, the larger first.
    database::PostAutomaticVoucher(
        year(), QDateTime(day15, QTime(8, 0)), QStringLiteral("دو"),
        {{QStringLiteral("11030001"), false, rials(900), QStringLiteral("اول")},
         {QStringLiteral("11030001"), false, rials(100), QStringLiteral("دوم")},
         {QStringLiteral("6101"), true, rials(1000), QStringLiteral("دو")}},
        0);
    // An earlier hour of the same day, posted last.
    database::PostAutomaticVoucher(
        year(), QDateTime(day15, QTime(7, 0)), QStringLiteral("صبح"),
        {{QStringLiteral("11030001"), false, rials(50), QStringLiteral("صبح")},
         {QStringLiteral("6101"), true, rials(50), QStringLiteral("صبح")}},
        0);
    const Statement s = BuildStatement(year(), options());
    const struct
    {
        const char* note;
        qint64 mandeh;
        const char* side;
    } want[] = {{"دوازدهم", 200, "بس"},
                {"صبح", 150, "بس"},
                {"اول", 750, "بد"},
                {"دوم", 850, "بد"},
                {"بیستم", 1150, "بد"}};
    ASSERT_EQ(s.rows.size(), qsizetype(std::size(want)));
    for (qsizetype i = 0; i < s.rows.size(); ++i) {
        EXPECT_EQ(s.rows[i].Note, QString::fromUtf8(want[i].note)) << i;
        EXPECT_EQ(s.rows[i].Mandeh, rials(want[i].mandeh)) << i;
        EXPECT_EQ(s.rows[i].Tashkis, QString::fromUtf8(want[i].side)) << i;
        EXPECT_EQ(s.rows[i].RID, i + 1);
        EXPECT_EQ(s.rows[i].rowid, i + 1);
    }
    EXPECT_LT(s.rows[2].SRecID, s.rows[3].SRecID);
    EXPECT_EQ(s.rows.back().Mandeh, s.totMandeh());
    // The same rows read again into the rows of the last build.
    QVector<StatementRow> last = s.rows;
    const Statement again = BuildStatement(year(), options(), {}, std::move(last));
    ASSERT_EQ(again.rows.size(), s.rows.size());
    for (qsizetype i = 0; i < s.rows.size(); ++i)
        EXPECT_EQ(again.rows[i].SRecID, s.rows[i].SRecID) << i;
}

// Red when the debit is at least the credit, navy otherwise.
TEST(StatementRules, TheTotalsColourRule)
{
    struct Case
    {
        qint64 debit, credit;
        bool red;
    } cases[] = {{100, 50, true}, {50, 50, true}, {0, 0, true}, {50, 100, false}};
    for (const Case& k : cases) {
        Statement s;
        s.totBedeh = rials(k.debit);
        s.totBestan = rials(k.credit);
        EXPECT_EQ(s.totalsRed(), k.red) << k.debit << "/" << k.credit;
    }
}

// The amount box: 0 and an empty box filter nothing, an amount (in any digits) keeps the rows
// of that debit or credit; the description's text goes as a value, a quote included.
TEST_P(StatementDb, AmountAndTextFilters)
{
    post(10, 1500, "فاکتور O'Brien");
    post(11, -1500, "دريافت 100% نقد");
    post(12, 700, "فاکتور دوم");
    struct Case
    {
        const char* what;
        const char* amount;
        const char* text;
        int rows;
    } cases[] = {
        {"no filter", "", "", 3},
        {"an amount box of 0", "0", "", 3},
        {"an amount", "1500", "", 2},
        {"an amount in Persian digits", "۷۰۰", "", 1},
        {"a quote in the text", "", "O'Brien", 1},
        {"a percent sign is itself", "", "100%", 1},
        {"an underscore is itself", "", "_", 0},
        {"text and amount", "700", "دوم", 1},
        {"a text no row holds", "", "'; DROP TABLE Sanad; --", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        StatementOptions o = options();
        o.searchAmountText = QString::fromUtf8(k.amount);
        o.searchText = QString::fromUtf8(k.text);
        EXPECT_EQ(BuildStatement(year(), o).rows.size(), k.rows);
    }
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Sanad")).toInt(), 6);
    // The totals ignore the filters.
    StatementOptions o = options();
    o.searchAmountText = QStringLiteral("700");
    const Statement s = BuildStatement(year(), o);
    EXPECT_EQ(s.totBedeh, rials(2200));
    EXPECT_EQ(s.totBestan, rials(1500));
}

// "Acc" reads the person's accounts under the debtors' and creditors' headings, "All" all of
// them; the activity kind keeps the rows of its document.
TEST_P(StatementDb, AccountChoiceAndActivityKind)
{
    post(10, 400, "فروش", "11030001", 12);
    post(11, 900, "وام", "12010001");
    StatementOptions o = options();
    EXPECT_EQ(BuildStatement(year(), o).rows.size(), 1);
    o.repKind = 1;
    EXPECT_EQ(BuildStatement(year(), o).rows.size(), 2);
    o.fieldKind = 7; // counter invoices
    const Statement s = BuildStatement(year(), o);
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0].NuRetail, 12);
    o.fieldKind = 2; // wholesale sales: none
    EXPECT_TRUE(BuildStatement(year(), o).rows.isEmpty());
}

TEST_P(StatementDb, FiscalYearsNewestFirst)
{
    master().execute(
        QStringLiteral("INSERT INTO Years (Co_Id, Year_Id, Year_Name, Year_DbNAme, Year_BeginDate, "
                       "Year_LastDate) VALUES (1, 77, '1402', 'Test_1402', '2023-03-21 00:00:00', "
                       "'2024-03-19 00:00:00')"));
    const QList<FiscalYear> years = LoadFiscalYears(year(), 1);
    ASSERT_EQ(years.size(), 2);
    EXPECT_EQ(years[1].id, 77);
    EXPECT_EQ(years[1].dbName, QStringLiteral("Test_1402"));
    EXPECT_EQ(DateTimeToSolarText(years[1].begin), QStringLiteral("1402/01/01"));
    EXPECT_EQ(DateTimeToSolarText(years[1].last), QStringLiteral("1402/12/29"));
}

// Three rows ticked and saved write every row of the statement in one go; the "not
// reconciled" build then shows the others only, and marking all reconciled empties it.
TEST_P(StatementDb, ReconciliationOfThreeTickedRows)
{
    for (int d = 10; d < 15; ++d)
        post(d, 100 * d);
    Statement s = BuildStatement(year(), options());
    ASSERT_EQ(s.rows.size(), 5);
    for (int i : {0, 2, 4})
        s.rows[i].RecVerify = true;
    EXPECT_EQ(SaveVerifyStatus(year(), s.rows, false, false), 5);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE RecVerify "
                                                   "= 1"))
                  .toInt(),
              3);
    StatementOptions o = options();
    o.verify = Vvk_NotVerified;
    Statement open = BuildStatement(year(), o);
    ASSERT_EQ(open.rows.size(), 2);
    EXPECT_EQ(open.rows[0].Bedeh, rials(1100));
    EXPECT_EQ(open.rows[1].Bedeh, rials(1300));
    o.verify = Vvk_Verified;
    EXPECT_EQ(BuildStatement(year(), o).rows.size(), 3);
    SaveVerifyStatus(year(), open.rows, true, true);
    o.verify = Vvk_NotVerified;
    EXPECT_TRUE(BuildStatement(year(), o).rows.isEmpty());
    EXPECT_EQ(SaveVerifyStatus(year(), {}, true, true), 0);
}

TEST_P(StatementDb, CommitmentsOfTheRange)
{
    ScriptedAnswerer answers;
    CommitmentFields f;
    f.FC_GCode = QStringLiteral("1");
    f.FC_GName = QStringLiteral("خریدار یک");
    f.runDate = QStringLiteral("1403/02/01");
    f.price = rials(5000);
    f.desc = QStringLiteral("چک O'Brien");
    f.FC_RagDate = QStringLiteral("1403/01/31");
    ASSERT_EQ(AddCommitment(year(), f), CommitmentAnswer::Done);
    f.FC_RagDate = QStringLiteral("1403/02/01");
    f.desc.clear();
    ASSERT_EQ(AddCommitment(year(), f), CommitmentAnswer::Done);
    // On the end date listed, a day later not.
    QList<Commitment> list = LoadCommitments(
        year(), QStringLiteral("1"), QStringLiteral("1403/01/10"), QStringLiteral("1403/01/31"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].CommimentDesc, QStringLiteral("چک O'Brien"));
    EXPECT_EQ(list[0].State(), CommitmentTexts::NotDone);
    EXPECT_EQ(list[0].CKind(), CommitmentTexts::ToUs);
    // Added without kind or description: both null; edited with an empty description: empty.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM FutureCommiment WHERE "
                                                   "CommimentDesc IS NULL AND "
                                                   "CommimentType_DefValue IS NULL"))
                  .toInt(),
              1);
    f.FC_RagDate = list[0].FC_RagDate;
    ASSERT_EQ(EditCommitment(year(), list[0].FC_RowID, f), CommitmentAnswer::Done);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM FutureCommiment WHERE "
                                                   "CommimentDesc = ''"))
                  .toInt(),
              1);
    // A done commitment stays and says so; one not done goes.
    year().execute(QStringLiteral("UPDATE FutureCommiment SET DoState = 'D' WHERE FC_RagDate = "
                                  "'1403/01/31'"));
    EXPECT_EQ(DeleteCommitment(year(), list[0].FC_RowID), CommitmentAnswer::IsDone);
    const qint64 other = Query::scalar(year(), QStringLiteral("SELECT RowId FROM "
                                                              "FutureCommiment WHERE DoState = "
                                                              "'N'"))
                             .toInt64();
    EXPECT_EQ(DeleteCommitment(year(), other), CommitmentAnswer::Done);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM FutureCommiment")).toInt(),
              1);
    // Without the persons edit right nothing is written, whatever the window did.
    app::UserAccess.F_Guys = {app::TI_View};
    EXPECT_EQ(AddCommitment(year(), f), CommitmentAnswer::NoRight);
    EXPECT_EQ(EditCommitment(year(), list[0].FC_RowID, f), CommitmentAnswer::NoRight);
    EXPECT_EQ(DeleteCommitment(year(), list[0].FC_RowID), CommitmentAnswer::NoRight);
    EXPECT_EQ(answers.texts().count(), 3);
    // The procedure refuses dates that are not solar dates.
    app::UserAccess.F_Guys = {app::TI_Edit};
    f.runDate = QStringLiteral("14  /  /  ");
    EXPECT_EQ(AddCommitment(year(), f), CommitmentAnswer::Refused);
}

TEST(StatementRules, AveragingLeavesOutRowsOfZero)
{
    QVector<StatementRow> rows(4);
    const qint64 debit[] = {100, 0, 300, 0};
    const qint64 credit[] = {0, 50, 0, 0};
    for (int i = 0; i < 4; ++i) {
        rows[i].Bedeh = rials(debit[i]);
        rows[i].Bestan = rials(credit[i]);
        rows[i].ShDate = QStringLiteral("1403/01/1%1").arg(i);
    }
    const QList<AveragingItem> d = AveragingItems(rows, {2, 1, 0, 3}, 0);
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].PRICE_CH, rials(300)); // the order of the selection
    EXPECT_EQ(d[1].DATE_CH, QStringLiteral("1403/01/10"));
    EXPECT_EQ(AveragingItems(rows, {0, 1, 2, 3}, 1).size(), 1);
    EXPECT_TRUE(AveragingItems(rows, {}, 0).isEmpty());
}

TEST(StatementRules, BalanceSmsText)
{
    QVector<StatementRow> rows(2);
    rows[0].Bedeh = rials(1000);
    rows[0].ShDate = QStringLiteral("1403/01/10");
    rows[1].Bestan = rials(200);
    rows[1].ShDate = QStringLiteral("1403/01/11");
    const QString cr = QString(QChar(13));
    EXPECT_EQ(SmsMovementLine(1, rows[0]), QStringLiteral("1- (1000+ 1403/01/10)") + cr);
    EXPECT_EQ(SmsMovementLine(1, rows[1]), QStringLiteral("1- (200- 1403/01/11)") + cr);
    // From the current row backwards; the first row repeats at the top.
    EXPECT_EQ(SmsMovementLines(rows, 1), SmsMovementLine(1, rows[1]) + SmsMovementLine(2, rows[0]) +
                                             SmsMovementLine(3, rows[0]));
    EXPECT_EQ(FillBillSmsTemplate(QStringLiteral("{GName} {Mandeh}{Tash}{Other}"),
                                  QStringLiteral("X"), {}, {}, QStringLiteral("1500"), {}, {}, {}),
              QStringLiteral("X 1500"));
}

// List_Kind 1 lists every active person whose balance is not zero, with the note as it is.
TEST_P(StatementDb, PersonsBalancesList)
{
    post(10, 900);
    post(11, -300, "سند", "11030002");
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Active) VALUES ('3', "
                                  "'بی گردش', 1)"));
    const auto rows = database::usp_List_Hesab(year(), 1, QStringLiteral("ACC"), false);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].G_Code, QStringLiteral("2"));
    EXPECT_EQ(rows[0].mandeh, rials(-300));
    EXPECT_EQ(rows[0].NOTE.value_or(QString()), QStringLiteral("یادداشت"));
    EXPECT_FALSE(rows[1].NOTE.has_value());
    EXPECT_EQ(rows[1].mandeh, rials(900));
    EXPECT_EQ(database::usp_List_Hesab(year(), 0, QStringLiteral("ACC"), false).size(), 1);
}

// The party list: kinds, a person of kind 2 under every kind, words and code as bound values.
TEST_P(StatementDb, PartyListFilters)
{
    year().execute(QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Kind) VALUES ('312', "
                                  "'همکار سه', 3), ('12', 'فروشنده %_', 1)"));
    struct Case
    {
        const char* what;
        int kind;
        const char* words;
        const char* code;
        QStringList codes;
    } cases[] = {
        {"buyers", 0, "", "", {QStringLiteral("1"), QStringLiteral("2")}},
        {"sellers", 1, "", "", {QStringLiteral("2"), QStringLiteral("12")}},
        {"colleagues", 3, "", "", {QStringLiteral("2")}},
        {"all", 2, "", "", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12")}},
        {"a code part", 2, "", "12", {QStringLiteral("12")}},
        {"a percent in the words", 2, "%", "", {QStringLiteral("12")}},
        {"two words", 2, "خریدار+دو", "", {QStringLiteral("2")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PartyFilter f;
        f.kind = k.kind;
        f.words = QString::fromUtf8(k.words);
        f.code = QString::fromUtf8(k.code);
        QStringList got;
        for (const PartyRow& p : StatementParties(year(), f))
            got << p.Guy_Code;
        got.sort();
        QStringList want = k.codes;
        want.sort();
        EXPECT_EQ(got, want);
    }
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(StatementDb);
