// A person's statement over what the counter really writes, on both engines: two sales on
// credit, a return of part of one and the shift's settlement, all through their procedures.
// Unfiltered, the last row's balance is the totals' balance, and every row points at its
// document.
#include "common/SolarCalendar.h"
#include "database/procedures/retail_return.h"
#include "persons/Statement.h"
#include "platform/db/StoredProc.h"
#include "retail/SalesReturn.h"
#include "tests/retail/test_issue_fixture.h"

using namespace tavrik;
using db::Query;
using db::StoredProc;

namespace {

class StatementPostings : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005')",
             })
            exec(year(), sql);
    }

    int creditSale(const char* price)
    {
        const qint64 id = invoice(*serverStore, {{"0001", "1", price}});
        auto is = issuer(*serverStore, id);
        is->customer.guyCode = QStringLiteral("5");
        is->NewTempPaymentHeader();
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    int cashSale(const char* price)
    {
        const qint64 id = invoice(*serverStore, {{"0001", "1", price}});
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }

    int returnOf(int rNu, int number)
    {
        test::ScriptedAnswerer answers;
        const retail::CopyResult r = retail::CopyIssuedInvoice(
            year(), rNu, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("FPosBfo"));
        EXPECT_EQ(r.answer, database::CopyAnswer::Copied);
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
        sp.param(QStringLiteral("TmpId")) = qlonglong(r.tmpId);
        sp.param(QStringLiteral("NuBFO")) = number;
        sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(1);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
        sp.param(QStringLiteral("Sg_NuSanad")).setInputOutput();
        sp.execProc();
        return sp.returnValue();
    }
};

TEST_P(StatementPostings, TheLastRowsBalanceIsTheTotals)
{
    const int first = creditSale("500000");
    const int second = creditSale("320000");
    cashSale("150000");
    ASSERT_GE(returnOf(first, 1), 0);
    StoredProc close(year(), QStringLiteral("Close_Cash;1"));
    close.param(QStringLiteral("PSh_ID")) = qlonglong(1);
    close.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    close.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    close.param(QStringLiteral("SayByCashier")) = QStringLiteral("150000");
    close.execProc();
    StoredProc settle(year(), QStringLiteral("GetPosVajh;1"));
    settle.param(QStringLiteral("PSh_ID")) = qlonglong(1);
    settle.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    settle.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    settle.param(QStringLiteral("Sg_Nu_Sanad")).setOutput();
    settle.execProc();

    persons::StatementOptions o;
    o.guyCode = QStringLiteral("5");
    const QDate today = QDate::currentDate();
    o.azText = DateTimeToSolarText(today.addDays(-30));
    o.taText = DateTimeToSolarText(today.addDays(30));
    const persons::Statement s = persons::BuildStatement(year(), o);
    ASSERT_EQ(s.rows.size(), 3);
    EXPECT_EQ(s.rows[0].NuRetail, first);
    EXPECT_EQ(s.rows[0].Bedeh, money("500000"));
    EXPECT_EQ(s.rows[1].NuRetail, second);
    EXPECT_EQ(s.rows[2].NuBFO, 1);
    EXPECT_EQ(s.rows[2].Bestan, money("500000"));
    EXPECT_EQ(s.rows[0].Tashkis, persons::StatementTexts::Debtor);
    EXPECT_EQ(s.rows[2].Mandeh, money("320000"));
    ASSERT_TRUE(s.totalsRead);
    EXPECT_EQ(s.rows.back().Mandeh, s.totMandeh());
    EXPECT_EQ(s.totBedeh - s.totBestan, money("320000"));
    EXPECT_TRUE(s.openMandeh().isZero());
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(StatementPostings);
