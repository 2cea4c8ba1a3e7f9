// Persons on the server, on both engines: New_Guy numbers a person and makes its account in one
// transaction (two stations at once get distinct codes), its refusals write nothing, the
// account function, the phone book, the balance summary and the sale-condition check.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <thread>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

// Runs the stored procedures for persons through StoredProc and then checks with plain queries
// what they wrote. SetUp gives New_Guy what it needs, a heading account under which it can open an
// account for each person; newGuy makes the call, and accCode finds the account that came of it.
// The cases follow a person from numbering and refusals through simultaneous creation to the
// account's sums. The last one checks sale conditions, which need no person, only a buyer's
// national code and earlier invoices.
class PersonsProc : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Acc_Bedeh is the heading for person accounts: a new account's code is 1103 followed by a
        // four-digit number, as in 11030001. Account 3101 is named here but gets no row in
        // Accounting_Code, and the refusal of an opening balance with -2 relies on that.
        exec("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')");
        // This is the one account present before a test starts; the refusal cases count on exactly
        // one row here.
        exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1103', 'بدهکاران', 3, 0)");
    }
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    int count(const char* sql) { return Query::scalar(year(), QString::fromUtf8(sql)).toInt(); }

    struct Made
    {
        // The procedure's return value: 1 when the person was made, 0 or a negative code for a
        // refusal.
        int rv = 0;
        QString code;
    };
    // New_Guy with the fields a counter fills; an empty code lets the procedure choose.
    static Made newGuy(Connection& c, const QString& name, const QString& mobile,
                       const QString& code = {}, const QString& rfid = {},
                       bool rfidFromCode = false, Currency opening = Currency())
    {
        // The connection is passed in, not taken from the fixture, so that each thread of the
        // two-station case can use its own.
        StoredProc sp(c, QStringLiteral("New_Guy;1"));
        // G_Code goes in as the wanted code and comes out as the one given. An empty argument is
        // sent as a typed null, which means "choose one", and the mobile and club code are turned
        // into nulls in the same way.
        sp.param(QStringLiteral("G_Code")) =
            code.isEmpty() ? Value::null(Value::Type::Text) : Value(code);
        sp.param(QStringLiteral("G_Name")) = name;
        sp.param(QStringLiteral("G_Kind")) = 0;
        sp.param(QStringLiteral("BYPrice")) = opening;
        sp.param(QStringLiteral("mobile")) =
            mobile.isEmpty() ? Value::null(Value::Type::Text) : Value(mobile);
        sp.param(QStringLiteral("G_RFIDCode")) =
            rfid.isEmpty() ? Value::null(Value::Type::Text) : Value(rfid);
        sp.param(QStringLiteral("G_RFIDFromCode")) = rfidFromCode;
        sp.param(QStringLiteral("Tax_GKind")) = 1;
        sp.param(QStringLiteral("Tax_Skind")) = 8;
        sp.execProc();
        return {sp.returnValue(), sp.param(QStringLiteral("G_Code")).asString()};
    }
    QString accCode(const QString& code)
    {
        // MIN returns one row even when nothing matches, with a null in it, so a person without an
        // account comes back as an empty string.
        return Query::scalar(year(),
                             QStringLiteral("SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = :G"),
                             {{QStringLiteral("G"), code}})
            .toString();
    }
};

TEST_P(PersonsProc, ANewPersonTakesTheNextCodeWithItsOwnAccount)
{
    // X9 is no number and must not disturb the numbering: the next code follows 7 alone and is 8.
    exec("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('7', 'موجود'), ('X9', 'کد حرفی')");
    StoredProc last(year(), QStringLiteral("Last_Guy_Code;1"));
    last.execProc();
    EXPECT_EQ(last.param(QStringLiteral("G_Code")).asString(), QStringLiteral("8"));

    // Last_Guy_Code reserved nothing: the first person made still gets the 8 it announced.
    const Made a = newGuy(year(), QStringLiteral("علی رضایی"), QStringLiteral("09121111111"));
    const Made b =
        newGuy(year(), QStringLiteral("مریم احمدی"), QStringLiteral("09122222222"), {}, {}, true);
    EXPECT_EQ(a.rv, 1);
    EXPECT_EQ(a.code, QStringLiteral("8"));
    EXPECT_EQ(b.code, QStringLiteral("9"));
    // Account numbers run on their own under the heading: person 8 has number 0001, not 0008.
    EXPECT_EQ(accCode(a.code), QStringLiteral("11030001"));
    EXPECT_EQ(accCode(b.code), QStringLiteral("11030002"));
    // Person 7 came in by a plain INSERT, and only the procedure makes accounts.
    EXPECT_TRUE(accCode(QStringLiteral("7")).isEmpty());
    // The club member's membership code is its person code; the other has none.
    Query q(year(), QStringLiteral("SELECT Guy_Code, G_RFIDCode, Tax_GKind, Tax_Skind, Mobile FROM "
                                   "Guys WHERE Guy_Code IN ('8', '9') ORDER BY Guy_Code"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q[u"G_RFIDCode"].isNull());
    EXPECT_EQ(q[u"Tax_GKind"].toInt(), 1);
    EXPECT_EQ(q[u"Tax_Skind"].toInt(), 8);
    EXPECT_EQ(q[u"Mobile"].toString(), QStringLiteral("09121111111"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q[u"G_RFIDCode"].toString(), QStringLiteral("9"));
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Acc_Name FROM Accounting_Code WHERE "
                                                   "Acc_Code = '11030001'"))
                  .toString(),
              QStringLiteral("علی رضایی"));
}

TEST_P(PersonsProc, EachRefusalAnswersItsCodeAndWritesNothing)
{
    // This person holds a code, a name, a mobile and a club code, so that each of the first four
    // cases can clash with exactly one of them.
    exec("INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_RFIDCode) VALUES ('5', 'حسن', "
         "'09120000000', 'C-5')");
    struct Case
    {
        const char* what;
        const char* prepare; // run inside the case's transaction
        const char* code;
        const char* name;
        const char* mobile;
        const char* rfid;
        bool opening;
        int rv;
    } cases[] = {
        {"code in use", nullptr, "5", "تازه", "", "", false, -3},
        {"name in use", nullptr, "", "حسن", "", "", false, -4},
        {"club code in use", nullptr, "", "تازه", "", "C-5", false, -5},
        {"mobile of another person", nullptr, "", "تازه", "09120000000", "", false, -15},
        {"opening balance without the capital account", nullptr, "", "تازه", "", "", true, -2},
        {"no heading for persons", "UPDATE AutoCode SET Acc_Bedeh = NULL", "", "تازه", "", "",
         false, -10},
        {"a code that is no person code", nullptr, "12a", "تازه", "", "", false, 0},
        {"an empty name", nullptr, "", "  ", "", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs in a transaction of its own, so that a change made by its prepare
        // statement does not reach the next case.
        year().begin();
        if (c.prepare)
            exec(c.prepare);
        const Made m = newGuy(year(), QString::fromUtf8(c.name), QString::fromUtf8(c.mobile),
                              QString::fromUtf8(c.code), QString::fromUtf8(c.rfid), false,
                              c.opening ? Currency::fromWhole(1000) : Currency());
        EXPECT_EQ(m.rv, c.rv);
        // The counts are taken before the rollback; afterwards they would show the starting state
        // whatever the procedure had written. What remains is person 5 and the heading 1103.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Guys"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Guys_Acc"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Accounting_Code"), 1);
        year().rollback();
    }
    // The heading already carries postings: no account can be made beneath it.
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)");
    // The posting sits on 1103 itself. It is made outside any case's transaction and stays in
    // place, so this check has to come after the loop.
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (1, '1103', 100)");
    EXPECT_EQ(newGuy(year(), QStringLiteral("تازه"), {}).rv, -8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys"), 1);
}

TEST_P(PersonsProc, TwoStationsCreatingPersonsAtOnceGetDistinctCodes)
{
    constexpr int kEach = 8;
    QStringList codes[2];
    int failures[2] = {0, 0};
    // Both threads start from an empty person table. Each opens its own connection and writes only
    // to its own slot in codes and failures, so no lock is needed; the main thread reads the slots
    // after both joins.
    auto station = [&](int s) {
        auto c = inst().newYearConnection();
        for (int i = 0; i < kEach; ++i) {
            // Names and mobiles differ for every call, so no refusal for a name or mobile in use
            // can hide a numbering clash. Station 1 with i = 3 gets the mobile 09110000003.
            const Made m = newGuy(*c, QStringLiteral("ایستگاه %1 مشتری %2").arg(s).arg(i),
                                  QStringLiteral("091%1%2").arg(s).arg(i, 7, 10, QLatin1Char('0')));
            if (m.rv == 1)
                codes[s] << m.code;
            else
                ++failures[s];
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    // A code given to both stations would be merged in the union and leave fewer than 16 entries.
    const QSet<QString> all = QSet<QString>(codes[0].begin(), codes[0].end()) +
                              QSet<QString>(codes[1].begin(), codes[1].end());
    EXPECT_EQ(all.size(), 2 * kEach);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT Acc_Code) FROM Guys_Acc"), 2 * kEach);
    // Sixteen distinct codes with 16 as the highest means that they ran from 1 without a gap. The
    // cast matters because Guy_Code is text, and as text 9 sorts after 16.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT MAX(CAST(Guy_Code AS INTEGER)) FROM "
                                                   "Guys"))
                  .toInt(),
              2 * kEach);
}

TEST_P(PersonsProc, PhoneBookEntryAndBalanceSummary)
{
    // No person 8 exists in this test; the phone book takes the code as given.
    StoredProc tele(year(), QStringLiteral("New_Tele;1"));
    tele.param(QStringLiteral("Guys_Code")) = QStringLiteral("8");
    tele.param(QStringLiteral("Name")) = QStringLiteral("علی");
    tele.param(QStringLiteral("Mobile")) = QStringLiteral("09121111111");
    tele.param(QStringLiteral("Home_Add")) = QStringLiteral("تهران");
    tele.param(QStringLiteral("Site")) = QStringLiteral("a.ir");
    tele.execProc();
    EXPECT_EQ(tele.returnValue(), 1);
    // Several parameters land in columns with other names: Name in T_Name, Home_Add in
    // Home_Address and Site in Web. Tel_1 was not passed and must stay null.
    Query t(year(), QStringLiteral("SELECT Guys_Code, T_Name, Mobile, Home_Address, Web, Tel_1 "
                                   "FROM Telephone"));
    ASSERT_TRUE(t.first());
    EXPECT_EQ(t[u"Guys_Code"].toString(), QStringLiteral("8"));
    EXPECT_EQ(t[u"T_Name"].toString(), QStringLiteral("علی"));
    EXPECT_EQ(t[u"Home_Address"].toString(), QStringLiteral("تهران"));
    EXPECT_EQ(t[u"Web"].toString(), QStringLiteral("a.ir"));
    EXPECT_TRUE(t[u"Tel_1"].isNull());
    t.close();

    // The first person made here gets account 11030001, which the postings below name directly.
    const Made m = newGuy(year(), QStringLiteral("علی"), {});
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)");
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (1, '11030001', 2500)");
    exec("INSERT INTO Sanad (Num, Acc_Code, BESTAN) VALUES (1, '11030001', 1000)");
    StoredProc review(year(), QStringLiteral("usp_Guy_ReView;1"));
    review.param(QStringLiteral("Guy_Code")) = m.code;
    review.execProc();
    EXPECT_EQ(review.returnValue(), 0);
    // The two sides come back separately as 2500 and 1000, not netted to 1500.
    EXPECT_EQ(review.param(QStringLiteral("_SumBedeh")).asCurrency(), Currency::fromWhole(2500));
    EXPECT_EQ(review.param(QStringLiteral("_SumBestan")).asCurrency(), Currency::fromWhole(1000));
    // The same StoredProc object runs again with only the code changed; an unknown person is
    // answered with -1.
    review.param(QStringLiteral("Guy_Code")) = QStringLiteral("404");
    review.execProc();
    EXPECT_EQ(review.returnValue(), -1);
}

TEST_P(PersonsProc, SaleConditionsLimitTheQuantityAndTheDaysBetweenInvoices)
{
    // Seen from the sale date of 8 March 2025, condition 1 is in force and looks back seven days,
    // condition 2 is switched off, and condition 3 starts only in 2026.
    exec("INSERT INTO SaleCondition_H (SCH_ID, SCH_AzDate, SCh_Active, SCH_DayCount) VALUES (1, "
         "'2025-01-01 00:00:00.000', 1, 7), (2, '2025-01-01 00:00:00.000', 0, 0), (3, "
         "'2026-01-01 00:00:00.000', 1, 0)");
    exec("INSERT INTO SaleCondition_D (HID, K_Code, SCD_MaxQty) VALUES (1, 'OIL', 2), (2, 'SUGAR', "
         "1), (3, 'RICE', 1)");
    // Invoice 10 is three days old on the sale date, within the seven days; invoice 11 is 35 days
    // old and outside them.
    exec("INSERT INTO H_Retail (R_Nu, R_Date, B_NationalCode) VALUES (10, "
         "'2025-03-05 10:00:00.000', '0012345679'), (11, '2025-02-01 10:00:00.000', "
         "'0098765432')");
    exec("INSERT INTO D_Retail (R_Nu, K_Code) VALUES (10, 'OIL'), (11, 'OIL')");
    struct Case
    {
        const char* what;
        const char* nationalCode;
        // The sale as one text: each line holds a goods code, a tab and a quantity, and ends with
        // a newline.
        const char* goods;
        // 0 lets the sale pass, -4 means too much of one goods and -3 too soon after the last
        // invoice. Quantities are summed by goods: a single line of 2 OIL just passes, while 1.5
        // and 1 make 2.5 and exceed the limit of 2.
        int rv;
    } cases[] = {
        {"within the limits", "0011111111", "OIL\t2\nBREAD\t5\n", 0},
        {"two lines of one goods over its most", "0011111111", "OIL\t1.5\nOIL\t1\n", -4},
        {"an inactive condition limits nothing", "0011111111", "SUGAR\t9\n", 0},
        {"a condition not yet started limits nothing", "0011111111", "RICE\t9\n", 0},
        {"the same buyer three days later", "0012345679", "OIL\t1\n", -3},
        {"the same buyer a month later", "0098765432", "OIL\t1\n", 0},
        {"no national code: no look back", "", "OIL\t1\n", 0},
        {"a list that is no list", "0012345679", "\t\t\n\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredProc sp(year(), QStringLiteral("CheckConditionSale;1"));
        sp.param(QStringLiteral("B_NationalCode")) = QString::fromUtf8(c.nationalCode);
        // An empty QTime beside a valid date gives midnight, so the sale date is the very start of
        // 8 March.
        sp.param(QStringLiteral("FactorDate")) = QDateTime(QDate(2025, 3, 8), QTime());
        sp.param(QStringLiteral("KalaList")) = QString::fromUtf8(c.goods);
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), c.rv);
    }
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(PersonsProc);
