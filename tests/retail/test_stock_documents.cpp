// The counter's documents and the warehouse documents share one stock posting, on both
// engines: a sale writes its warehouse issue document, a sales return its receipt document, a
// deleted sale takes its document with it, and after a mixed run of sales, a return, a
// deletion and receipts and issues corrected and cancelled by hand the stock of every goods in
// every warehouse is the sum of its Kardex rows.
#include "common/Clock.h"
#include "database/procedures/login_setup.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/retail_correction.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "tests/retail/test_issue_fixture.h"

using namespace tavrik;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

class StockDocuments : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        for (const char* sql : {
                 "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                 "'همه', '11111111111111111111')",
                 "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('6102', 'برگشت از فروش', 4, 0), ('11030005', 'خریدار نمونه', 4, 0)",
                 "UPDATE AutoCode SET Acc_BFO = '6102'",
                 "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('5', 'خریدار نمونه')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('5', '11030005')",
             })
            year().execute(QString::fromUtf8(sql));
        const QDate today = Clock::now().date();
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        shift = database::OpenShift(year(), rows.shiftRowIds.at(0), today);
    }

    int sell(std::initializer_list<Goods> goods)
    {
        const qint64 id = invoice(*serverStore, goods);
        auto is = issuer(*serverStore, id);
        is->station.shiftId = shift;
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo);
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }
    int giveBack(int nuBfo, std::initializer_list<Goods> goods)
    {
        const qint64 ret = invoice(*serverStore, goods);
        StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
        sp.param(QStringLiteral("TmpId")) = qlonglong(ret);
        sp.param(QStringLiteral("NuBFO")) = nuBfo;
        sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
        sp.execProc();
        return sp.returnValue();
    }
    int hand(database::GhabzType t, const char* goods, const char* q)
    {
        db::Transaction tr(year());
        database::GhabzHeader h;
        h.type = t;
        h.kind = t == database::GhabzType::Receipt ? 8 : 7;
        h.date = Clock::now();
        database::GhabzLine l;
        l.A_Code = QStringLiteral("001");
        l.K_Code = QString::fromLatin1(goods);
        l.qty = qty(q);
        h = database::WriteGhabz(year(), h, {l});
        database::PostStockMovements(year(), h.date, database::GhabzMovements(h, {l}));
        tr.commit();
        return h.number;
    }
    int documentsOf(const char* krKind, int docNu)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM H_Ghabz WHERE Kr_Kind = :K AND "
                                            "Doc_Nu = :N"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(krKind))},
                              {QStringLiteral("N"), Value(docNu)}})
            .toInt();
    }
    qint64 shift = 0;
};

TEST_P(StockDocuments, EveryStockOfTheMixedRunIsTheSumOfItsKardex)
{
    using documents::CopySlipLines;
    using documents::CorrectSlip;
    using documents::CreateSlipCopy;
    using documents::UpdateSlipLine;
    const int sale = sell({{"0001", "2", "720000"}, {"0007", "1.5", "11500000"}});
    ASSERT_GT(sale, 0);
    // The sale's issue document: one line of each goods, not to be corrected by hand.
    ASSERT_EQ(documentsOf("RE", sale), 1);
    const int issueNu = Query::scalar(year(), QStringLiteral("SELECT NuGhabz FROM H_Ghabz WHERE "
                                                             "Kr_Kind = 'RE' AND Doc_Nu = %1")
                                                  .arg(sale))
                            .toInt();
    const auto issueDoc = documents::LoadSlip(year(), app::ED_Havaleh_Kala, issueNu);
    ASSERT_TRUE(issueDoc);
    EXPECT_EQ(issueDoc->ghKind, database::GhabzKind::RetailSale);
    EXPECT_EQ(documents::StoredSlipLines(year(), app::ED_Havaleh_Kala, issueDoc->id).size(), 2);
    EXPECT_EQ(documents::DeleteSlip(year(), app::ED_Havaleh_Kala, issueNu), -2);

    // A return of one piece writes its receipt document.
    ASSERT_GE(giveBack(1, {{"0001", "1", "720000"}}), 0);
    ASSERT_EQ(documentsOf("BFO", 1), 1);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Type_ghabz FROM H_Ghabz WHERE Kr_Kind "
                                                   "= 'BFO' AND Doc_Nu = 1"))
                  .toInt(),
              0);

    // A second sale, deleted: its document goes with it.
    const int second = sell({{"0007", "0.25", "11500000"}});
    ASSERT_EQ(documentsOf("RE", second), 1);
    StoredProc del(year(), QStringLiteral("Del_F_Store;1"));
    del.param(QStringLiteral("R_Nu")) = second;
    del.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    del.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    del.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    del.execProc();
    ASSERT_EQ(del.returnValue(), database::DeleteAnswer::Deleted);
    EXPECT_EQ(documentsOf("RE", second), 0);

    // Documents by hand: a receipt corrected, an issue cancelled.
    const int receipt = hand(database::GhabzType::Receipt, "0001", "5");
    const int out = hand(database::GhabzType::Issue, "0007", "0.5");
    const int tmp = CreateSlipCopy(year(), app::ED_Resid_Kala, receipt);
    ASSERT_GT(tmp, 0);
    UpdateSlipLine(year(), tmp, CopySlipLines(year(), tmp).at(0).rowId,
                   {QStringLiteral("001"), QStringLiteral("0001"), qty("3.125"), {}, {}, {}, {}});
    ASSERT_EQ(
        CorrectSlip(year(), app::ED_Resid_Kala, tmp, receipt, {}, QStringLiteral("1101"), {}, {}),
        1);
    ASSERT_EQ(documents::DeleteSlip(year(), app::ED_Havaleh_Kala, out), 1);

    Query m(year(),
            QStringLiteral("SELECT I.A_Code, I.K_Code, I.Mojodi, (SELECT COALESCE(SUM(Kr_In - "
                           "Kr_Out), 0) FROM Kardex K WHERE K.A_Code = I.A_Code AND K.K_Code = "
                           "I.K_Code) AS Kr FROM Inventory I"));
    m.exec();
    int rows = 0;
    while (m.next()) {
        ++rows;
        EXPECT_EQ(m[u"Mojodi"].toQuantity(), m[u"Kr"].toQuantity())
            << m[u"A_Code"].toString().toStdString() << " "
            << m[u"K_Code"].toString().toStdString();
    }
    EXPECT_GT(rows, 10);
}

TAVRIK_INSTANTIATE_DB_TEST(StockDocuments);

} // namespace
