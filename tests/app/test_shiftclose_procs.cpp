// The shift close on the server: the closing row and the counted money per cash box, the
// refusals, and the settlement voucher, which balances on both engines.
#include "accounting/VoucherPost.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/app/test_login_fixture.h"
#include "tests/support/TestDatabase.h"

#include <thread>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;
using tavrik::test::LoginWorld;

namespace {

// Runs the shift's life through the database: sales are added to a seeded world, closeCash()
// records the counted money, settle() turns the closed shift into a voucher, and the tests read
// the tables back. The order matters, since settling an unclosed shift is refused with -10, a
// second close with -1 and a second settlement with -13. Tests that repeat these steps on the same
// shift wrap each round in a transaction and roll it back.
class ShiftCloseProc : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the seeding already works through year().
        DbTest::SetUp();
        test::seed(year(), w);
    }

    // Closes a shift with the count given in say: entries parted by '#', each holding an account
    // code, a middle field that is 0 in every accepted list, and an amount, as in
    // "1101,0,1250000#1102,0,0". A negative shift or an empty code stands for the seeded one, so
    // an empty code cannot itself be tested through this helper. Returns 1 on success and a
    // negative code on refusal.
    int closeCash(const QString& say, qint64 shift = -1, const QString& ch = {},
                  const QString& chr = {})
    {
        StoredProc sp(year(), QStringLiteral("Close_Cash;1"));
        sp.param(QStringLiteral("PSh_ID")) = qlonglong(shift < 0 ? w.shiftId : shift);
        sp.param(QStringLiteral("Chr_Code")) = chr.isEmpty() ? w.cashierCode : chr;
        sp.param(QStringLiteral("Ch_Code")) = ch.isEmpty() ? w.stationCode : ch;
        sp.param(QStringLiteral("SayByCashier")) = say;
        sp.execProc();
        return sp.returnValue();
    }

    // Settles the seeded shift at the seeded station on the connection given; only the cashier can
    // be replaced. Returns the voucher number when positive, or a negative refusal code. The
    // output parameter is copied out only when number is not null.
    int settle(Connection& c, const QString& chr = {}, int* number = nullptr)
    {
        StoredProc sp(c, QStringLiteral("GetPosVajh;1"));
        sp.param(QStringLiteral("PSh_ID")) = qlonglong(w.shiftId);
        sp.param(QStringLiteral("Chr_Code")) = chr.isEmpty() ? w.cashierCode : chr;
        sp.param(QStringLiteral("Ch_Code")) = w.stationCode;
        // Marked as output before the call so that the number can be read back after execProc().
        sp.param(QStringLiteral("Sg_Nu_Sanad")).setOutput();
        sp.execProc();
        if (number)
            *number = sp.param(QStringLiteral("Sg_Nu_Sanad")).asInteger();
        return sp.returnValue();
    }

    int count(const QString& table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text; pass only
        // fixed names.
        return Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    LoginWorld w;
};

} // namespace

// The shift's sales are what its invoices were payable, tax included: a day paid in full
// leaves nothing owed.
TEST_P(ShiftCloseProc, TheSalesTotalCarriesTheTax)
{
    test::addSale(year(), w, 1, 1090000);
    // Splits the invoice into 1000000 net and 90000 tax while the payable sum stays 1090000. A
    // close that added up the net price would give 1000000 in Tot_FO and fail below.
    Query(year(), QStringLiteral("UPDATE H_Retail SET SumPrice = 1000000, Sum_Tax = 90000, "
                                 "Tot_Price = 1090000 WHERE R_Nu = 1"))
        .exec();
    ASSERT_EQ(closeCash(QStringLiteral("1101,0,1090000")), 1);
    Query d(year(), QStringLiteral("SELECT Tot_FO, P_Bedehkar FROM Pos_ShiftD WHERE PSH_HID = :S"));
    d.bind(QStringLiteral("S"), qlonglong(w.shiftId));
    ASSERT_TRUE(d.first());
    EXPECT_EQ(d[u"Tot_FO"].toCurrency(), Currency::fromRials(1090000));
    EXPECT_EQ(d[u"P_Bedehkar"].toCurrency(), Currency());
}

// Total sales are 1000000 + 250000 + 300000 + 100000 = 1650000. Box 1101 should hold the first
// two, 1250000, and the unpaid fourth sale is the 100000 owed. The 300000 taken through 1300
// counts as sales but gets no box row.
TEST_P(ShiftCloseProc, WritesTheClosingRowAndTheCountedBoxes)
{
    test::addSale(year(), w, 1, 1000000);
    test::addSale(year(), w, 2, 250000);
    test::addSale(year(), w, 3, 300000, QStringLiteral("1300"));    // a card terminal's bank
    test::addSale(year(), w, 4, 100000, QStringLiteral("1101"), 0); // left on credit
    ASSERT_EQ(closeCash(QStringLiteral("1101,0,1250000#1102,0,0")), 1);

    Query d(year(), QStringLiteral(
                        "SELECT Tot_FO, P_Bedehkar, CloseTime FROM Pos_ShiftD WHERE PSH_HID = :S "
                        "AND Ch_Code = :Ch AND Chr_Code = :Chr"));
    d.bind(QStringLiteral("S"), qlonglong(w.shiftId))
        .bind(QStringLiteral("Ch"), w.stationCode)
        .bind(QStringLiteral("Chr"), w.cashierCode);
    ASSERT_TRUE(d.first());
    EXPECT_EQ(d[u"Tot_FO"].toCurrency(), Currency::fromRials(1650000));
    EXPECT_EQ(d[u"P_Bedehkar"].toCurrency(), Currency::fromRials(100000));
    EXPECT_FALSE(d[u"CloseTime"].isNull());
    d.close();

    // Ordering by RowId gives the boxes in the order they stood in the counted list, which the
    // indexes below rely on.
    Query v(year(),
            QStringLiteral("SELECT Cs_AccCode, SayByChrAmount, ChrRealVajh, SysFinalValue FROM "
                           "Pos_ShiftVajh WHERE PSh_HID = :S ORDER BY RowId"));
    v.bind(QStringLiteral("S"), qlonglong(w.shiftId)).exec();
    const QList<Row> rows = v.fetchAll();
    // Stops the test before rows[1] could be read from a shorter list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"Cs_AccCode"].toString(), u"1101");
    EXPECT_EQ(rows[0][u"SayByChrAmount"].toCurrency(), Currency::fromRials(1250000));
    EXPECT_EQ(rows[0][u"ChrRealVajh"].toCurrency(), Currency::fromRials(1250000));
    EXPECT_EQ(rows[0][u"SysFinalValue"].toCurrency(), Currency::fromRials(1250000));
    EXPECT_EQ(rows[1][u"Cs_AccCode"].toString(), u"1102");
    EXPECT_EQ(rows[1][u"SysFinalValue"].toCurrency(), Currency());

    // a station's shift is closed once
    EXPECT_EQ(closeCash(QStringLiteral("1101,0,5")), -1);
    // The refused second close must leave the first one's rows as they were, adding neither a
    // closing row nor a box.
    EXPECT_EQ(count(QStringLiteral("Pos_ShiftD")), 1);
    EXPECT_EQ(count(QStringLiteral("Pos_ShiftVajh")), 2);
}

TEST_P(ShiftCloseProc, RefundsLowerTheBoxAndBoxesNotCountedStillAppear)
{
    test::addSale(year(), w, 1, 500000, QStringLiteral("1102"));
    // Three refunds: 80000 from box 1102, 999 from the same box with iS_Waste set, and 20000 from
    // 1103. Only the rows with iS_Waste at 0 lower a box, so 1102 ends at 500000 - 80000 = 420000.
    Query(year(), QStringLiteral(
                      "INSERT INTO Pos_BVajh (PSh_ID, PBV_Cash_Code, PBV_Cashier_Code, PBV_Price, "
                      "PBV_DtAcc, iS_Waste) VALUES (:S, :Ch, :Chr, 80000, '1102', 0), (:S, :Ch, "
                      ":Chr, 999, '1102', 1), (:S, :Ch, :Chr, 20000, '1103', 0)"))
        .bind(QStringLiteral("S"), qlonglong(w.shiftId))
        .bind(QStringLiteral("Ch"), w.stationCode)
        .bind(QStringLiteral("Chr"), w.cashierCode)
        .exec();
    ASSERT_EQ(closeCash(QStringLiteral("1101,0,0#1102,0,420000")), 1);
    Query v(year(),
            QStringLiteral("SELECT Cs_AccCode, SayByChrAmount, SysFinalValue FROM Pos_ShiftVajh "
                           "ORDER BY RowId"));
    v.exec();
    const QList<Row> rows = v.fetchAll();
    // Two boxes come from the counted list and the third, 1103, from its refund alone, placed
    // after the listed ones.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][u"SysFinalValue"].toCurrency(), Currency::fromRials(420000));
    // the closed box paid a refund: it is settled too, with nothing counted
    EXPECT_EQ(rows[2][u"Cs_AccCode"].toString(), u"1103");
    EXPECT_EQ(rows[2][u"SayByChrAmount"].toCurrency(), Currency());
    // With no sale paid into it, the box goes below zero: 0 - 20000.
    EXPECT_EQ(rows[2][u"SysFinalValue"].toCurrency(), Currency::fromRials(-20000));
}

TEST_P(ShiftCloseProc, RefusesWhatItCannotCloseAndWritesNothing)
{
    struct Case
    {
        QString say;
        qint64 shift;
        QString station;
        QString cashier;
        int rv;
    };
    // The -123 rows are counted lists that cannot be accepted: empty, amount missing, middle field
    // not 0, negative amount, a letter in the amount, the same account twice, and a trailing '#'
    // that leaves an empty entry. The others have a good list but an unknown shift (-2), station
    // (-3) or cashier (-4).
    const Case cases[] = {
        {QString(), -1, {}, {}, -123},
        {QStringLiteral("1101,0"), -1, {}, {}, -123},
        {QStringLiteral("1101,1,5"), -1, {}, {}, -123},
        {QStringLiteral("1101,0,-5"), -1, {}, {}, -123},
        {QStringLiteral("1101,0,12a"), -1, {}, {}, -123},
        {QStringLiteral("1101,0,5#1101,0,6"), -1, {}, {}, -123},
        {QStringLiteral("1101,0,5#"), -1, {}, {}, -123},
        {QStringLiteral("1101,0,5"), 999, {}, {}, -2},
        {QStringLiteral("1101,0,5"), -1, QStringLiteral("C99"), {}, -3},
        {QStringLiteral("1101,0,5"), -1, {}, QStringLiteral("99"), -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closeCash(c.say, c.shift, c.station, c.cashier), c.rv) << c.say.toStdString();
    // Checked once after all the cases: a row left by any of the refusals would show up here.
    EXPECT_EQ(count(QStringLiteral("Pos_ShiftD")), 0);
    EXPECT_EQ(count(QStringLiteral("Pos_ShiftVajh")), 0);
}

TEST_P(ShiftCloseProc, SettlementVoucherBalancesWithTheShortageOrOverage)
{
    struct Case
    {
        qint64 counted;
        qint64 diffDebit;  // a shortage is charged to the cashier's account of differences
        qint64 diffCredit; // an overage is credited to it
    };
    // The sale is 1250000 each time. Counting 1200000 leaves 50000 short, and counting 1300000
    // leaves 50000 over.
    const Case cases[] = {{1250000, 0, 0}, {1200000, 50000, 0}, {1300000, 0, 50000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.counted);
        // Every case closes and settles the same shift with the same invoice number, which works
        // only because the rollback at the end of the round undoes the one before.
        year().begin();
        test::addSale(year(), w, 1, 1250000);
        ASSERT_EQ(closeCash(QStringLiteral("1101,0,%1#1102,0,0").arg(k.counted)), 1);
        int number = 0;
        const int rv = settle(year(), {}, &number);
        ASSERT_GT(rv, 0);
        // The procedure reports the voucher number twice, as return value and as output, and both
        // must agree.
        EXPECT_EQ(number, rv);

        Query h(year(),
                QStringLiteral("SELECT A_Num, T_BEDEH, T_BESTAN, Balance, Fiexd FROM HeadS WHERE "
                               "M_Num = :M"));
        ASSERT_TRUE(h.bind(QStringLiteral("M"), rv).first());
        // The difference goes on whichever side is smaller, so both totals equal the larger
        // amount. Short: 1200000 + 50000 debit against 1250000 credit. Over: 1300000 debit against
        // 1250000 + 50000 credit.
        const qint64 total = std::max<qint64>(k.counted, 1250000);
        EXPECT_EQ(h[u"T_BEDEH"].toCurrency(), Currency::fromRials(total));
        EXPECT_EQ(h[u"T_BESTAN"].toCurrency(), Currency::fromRials(total));
        EXPECT_EQ(h[u"Balance"].toInt(), 1);
        EXPECT_EQ(h[u"Fiexd"].toInt(), 0);
        // A voucher has two numbers: M_Num is the one returned by the procedure, while A_Num links
        // the header to its articles through Sanad.Num.
        const int aNum = h[u"A_Num"].toInt();
        h.close();

        Query a(year(), QStringLiteral(
                            "SELECT Acc_Code, BEDEH, BESTAN, Auto_Create, Edit_FLag, Act_Code FROM "
                            "Sanad WHERE Num = :N ORDER BY ID"));
        a.bind(QStringLiteral("N"), aNum).exec();
        // Debit first, credit second. A later article of the same account would overwrite an
        // earlier one, so the map suits one article per account.
        QMap<QString, std::pair<Currency, Currency>> byAccount;
        while (a.next()) {
            byAccount[a[u"Acc_Code"].toString()] = {a[u"BEDEH"].toCurrency(),
                                                    a[u"BESTAN"].toCurrency()};
            EXPECT_EQ(a[u"Auto_Create"].toInt(), 1);
            EXPECT_EQ(a[u"Edit_FLag"].toInt(), 1);
            EXPECT_FALSE(a[u"Act_Code"].isNull());
        }
        a.close();
        EXPECT_EQ(byAccount.value(QStringLiteral("1101")).first, Currency::fromRials(k.counted));
        EXPECT_EQ(byAccount.value(QStringLiteral("1201")).second, Currency::fromRials(1250000));
        // value() gives a zero pair for an account that is absent, so an exact count passes
        // whether 8101 has no article or an article of zero.
        EXPECT_EQ(byAccount.value(QStringLiteral("8101")).first, Currency::fromRials(k.diffDebit));
        EXPECT_EQ(byAccount.value(QStringLiteral("8101")).second,
                  Currency::fromRials(k.diffCredit));
        // Needs contains(), since value() could not tell a missing article from a zero one.
        EXPECT_FALSE(byAccount.contains(QStringLiteral("1102")))
            << "nothing counted, nothing posted";
        // The posting must also reach the running credit of the account itself, not just the
        // voucher.
        EXPECT_EQ(Query::scalar(
                      year(), QStringLiteral("SELECT Bestan FROM Accounting_Code WHERE Acc_Code = "
                                             "'1201'"))
                      .toCurrency(),
                  Currency::fromRials(1250000));
        // The closing row keeps the number of the voucher that settled it.
        EXPECT_EQ(
            Query::scalar(year(), QStringLiteral("SELECT Fo_NuGetVajh FROM Pos_ShiftD")).toInt(),
            rv);
        EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT IS_Paid FROM H_Retail")).toInt(), 1)
            << "the shift's invoices are settled with it";
        EXPECT_EQ(settle(year()), -13) << "settled once";
        year().rollback();
    }
}

TEST_P(ShiftCloseProc, SettlementRefusesWithoutTheCashiersAccounts)
{
    test::addSale(year(), w, 1, 1000);
    EXPECT_EQ(settle(year()), -10) << "not closed yet";
    // Counts 900 against a sale of 1000, so there is a shortage of 100 to be charged and the
    // account of differences is really needed.
    ASSERT_EQ(closeCash(QStringLiteral("1101,0,900#1102,0,0")), 1);
    struct Case
    {
        const char* sql;
        int rv;
    };
    // Code -11 concerns Chr_AccCode, either null or naming an account that does not exist. Code
    // -12 concerns Chr_KasrEzafeAcc, either empty or pointing at an account that has children and
    // so cannot take a posting.
    const Case cases[] = {
        {"UPDATE Cashier SET Chr_AccCode = NULL", -11},
        {"UPDATE Cashier SET Chr_AccCode = '9999'", -11},
        {"UPDATE Cashier SET Chr_KasrEzafeAcc = ''", -12},
        {"UPDATE Accounting_Code SET Has_Child = 1 WHERE Acc_Code = '8101'", -12},
    };
    for (const Case& c : cases) {
        // Each case spoils the set-up in its own transaction, so the next one starts again from
        // valid accounts.
        year().begin();
        Query(year(), QString::fromUtf8(c.sql)).exec();
        EXPECT_EQ(settle(year()), c.rv) << c.sql;
        year().rollback();
    }
    // The first settle() ran outside a transaction opened by this test, so a voucher written
    // despite its -10 would still be here to count.
    EXPECT_EQ(count(QStringLiteral("HeadS")), 0);
    EXPECT_EQ(count(QStringLiteral("Sanad")), 0);
}

// Two cashiers settle the same shift from separate connections at the same time. Both must succeed
// with different voucher numbers, whichever gets there first.
TEST_P(ShiftCloseProc, StationsSettlingAtOnceGetTheirOwnNumbers)
{
    // a second cashier at a second station in the same shift
    database::CashStation s;
    s.code = QStringLiteral("C02");
    s.name = QStringLiteral("صندوق دو");
    s.hostName = QStringLiteral("till-2");
    database::AddCashStation(year(), s);
    database::CashierSpec k{QStringLiteral("08"),
                            QStringLiteral("سارا"),
                            QStringLiteral("کریمی"),
                            QStringLiteral("sara"),
                            1,
                            QStringLiteral("1201"),
                            QStringLiteral("8101")};
    database::AddCashier(year(), k, QStringLiteral("pw"), database::PasswordStrength::Interactive);
    test::addSale(year(), w, 1, 1000);
    ASSERT_EQ(closeCash(QStringLiteral("1101,0,1000")), 1);
    // The copy keeps the shift and changes only the cashier and station, so the second sale falls
    // in the same shift at the other till.
    LoginWorld w2 = w;
    w2.cashierCode = QStringLiteral("08");
    w2.stationCode = QStringLiteral("C02");
    test::addSale(year(), w2, 2, 2000);
    ASSERT_EQ(
        closeCash(QStringLiteral("1101,0,2000"), -1, QStringLiteral("C02"), QStringLiteral("08")),
        1);

    int numbers[2] = {0, 0};
    // Calls the procedure directly because settle() is tied to the first station. Each thread
    // opens its own connection, making the two calls separate sessions on the server, and writes
    // only its own slot of numbers.
    auto run = [&](int i) {
        auto c = inst().newYearConnection();
        StoredProc sp(*c, QStringLiteral("GetPosVajh;1"));
        sp.param(QStringLiteral("PSh_ID")) = qlonglong(w.shiftId);
        sp.param(QStringLiteral("Chr_Code")) = i == 0 ? w.cashierCode : w2.cashierCode;
        sp.param(QStringLiteral("Ch_Code")) = i == 0 ? w.stationCode : w2.stationCode;
        sp.execProc();
        numbers[i] = sp.returnValue();
    };
    std::thread a(run, 0), b(run, 1);
    // Both threads must be joined before numbers is read, and before the locals they hold by
    // reference go away.
    a.join();
    b.join();
    // The winner is not known in advance, so the pair is compared sorted. A number given out
    // twice, or a refusal, breaks one of the two checks.
    EXPECT_EQ(std::min(numbers[0], numbers[1]), 1);
    EXPECT_EQ(std::max(numbers[0], numbers[1]), 2);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE Balance = 1"))
                  .toInt(),
              2);
}

// Changes the articles with plain SQL after posting, without going through PostAutomaticVoucher
// again, so the header and account totals have to be kept up by the database itself.
TEST_P(ShiftCloseProc, VoucherTotalsFollowEveryChangeOfItsArticles)
{
    year().begin();
    // The flag in each article chooses the side: false posts a debit, true a credit.
    const auto v = database::PostAutomaticVoucher(
        year(), QDate(2025, 3, 1).startOfDay(), QStringLiteral("آزمایش"),
        {{QStringLiteral("1101"), false, Currency::fromScaled(12345), QStringLiteral("a")},
         {QStringLiteral("1201"), true, Currency::fromScaled(12345), QStringLiteral("b")}},
        0);
    year().commit();
    // Reads the header afresh on every call, as debit total, credit total and balance flag, so
    // each comparison sees the state after the last change.
    auto header = [&] {
        Query h(year(),
                QStringLiteral("SELECT T_BEDEH, T_BESTAN, Balance FROM HeadS WHERE A_Num = :A"));
        h.bind(QStringLiteral("A"), v.aNum).first();
        return std::make_tuple(h[u"T_BEDEH"].toCurrency(), h[u"T_BESTAN"].toCurrency(),
                               h[u"Balance"].toInt());
    };
    EXPECT_EQ(header(),
              std::make_tuple(Currency::fromScaled(12345), Currency::fromScaled(12345), 1));

    Query(year(), QStringLiteral("UPDATE Sanad SET BEDEH = :B WHERE Acc_Code = '1101'"))
        .bind(QStringLiteral("B"), Currency::fromScaled(20001))
        .exec();
    // Only the debit side moved, so 20001 stands against 12345 and the balance flag falls to 0.
    EXPECT_EQ(header(),
              std::make_tuple(Currency::fromScaled(20001), Currency::fromScaled(12345), 0));
    EXPECT_EQ(
        Query::scalar(year(),
                      QStringLiteral("SELECT Bedeh FROM Accounting_Code WHERE Acc_Code = '1101'"))
            .toCurrency(),
        Currency::fromScaled(20001));

    Query(year(), QStringLiteral("DELETE FROM Sanad WHERE Acc_Code = '1201'")).exec();
    // Removing the only credit article brings the credit total back to zero, and the voucher stays
    // unbalanced at 20001 against 0.
    EXPECT_EQ(header(), std::make_tuple(Currency::fromScaled(20001), Currency(), 0));
    EXPECT_EQ(
        Query::scalar(year(),
                      QStringLiteral("SELECT Bestan FROM Accounting_Code WHERE Acc_Code = '1201'"))
            .toCurrency(),
        Currency());
}

// A debit of 10 against a credit of 9 must raise DbError rather than return a voucher. After the
// rollback neither a header nor an article may remain.
TEST_P(ShiftCloseProc, AVoucherThatDoesNotBalanceIsNeverWritten)
{
    year().begin();
    EXPECT_THROW(database::PostAutomaticVoucher(
                     year(), QDateTime(), QString(),
                     {{QStringLiteral("1101"), false, Currency::fromRials(10), {}},
                      {QStringLiteral("1201"), true, Currency::fromRials(9), {}}},
                     0),
                 DbError);
    year().rollback();
    EXPECT_EQ(count(QStringLiteral("HeadS")), 0);
    EXPECT_EQ(count(QStringLiteral("Sanad")), 0);
}

// TEST_P bodies run only for the parameters an instantiation supplies, so this line has to name
// the fixture used above.
TAVRIK_INSTANTIATE_DB_TEST(ShiftCloseProc);
