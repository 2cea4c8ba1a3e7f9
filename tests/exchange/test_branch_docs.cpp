// The branch's documents with the fake centre, on both engines: receipts become purchase
// invoices or opening stock, issue documents purchase returns, each reported back; closed
// shifts go out in batches with their summary; the day summary. After every mix the books add
// up: stock equals the sum of the Kardex rows per goods and warehouse, and every voucher
// balances. A branch process killed at any moment of a document exchange leaves, after the next
// run, each document made exactly once and reported.
#include "common/Clock.h"
#include "database/demo/GoodsDemo.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchRoutines.h"
#include "exchange/branch/BranchSyncData.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/retail/ChildProcess.h"
#include "tests/support/Amounts.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>

using namespace tavrik;
using namespace tavrik::exchange::branch;
using tavrik::test::FakeCentre;
using Doc = FakeCentre::Document;
using Line = FakeCentre::DocLine;

namespace {

const QDateTime kDocsNow(QDate(2026, 12, 18), QTime(10, 0));

// The shop: the demo goods in warehouse 001, the purchase headings, the person that stands for
// the centre, the branch's link to the fake centre.
void seedBranchShop(db::Connection& y, const FakeCentre& centre)
{
    database::AddDemoShop(y);
    for (const char* sql : {
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('3101', 'خرید', 4, 0), ('3102', 'برگشت از خرید', 4, 0), ('3103', 'تخفیفات خرید', "
             "4, 0), ('2101', 'مرکز', 4, 0), ('1201', 'موجودی اول دوره', 4, 0), ('5101', "
             "'سرمایه', 4, 0), ('1104', 'صندوق', 4, 0), ('1105', 'بانک', 4, 0)",
             "INSERT INTO AutoCode (Acc_KH, Acc_BKH, Acc_KH_Tkhafif, Acc_Mojodi_begin_year) "
             "VALUES ('3101', '3102', '3103', '1201')",
             "INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')",
             "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی'), ('900', 'مرکز')",
             "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('900', '2101')",
             // A goods item the branch has no opening stock of yet.
             "INSERT INTO KalaId (K_Code, K_Name1, Active, U_Code1) VALUES ('0901', 'کالای نو', 1, "
             "1)",
             "INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', '0901')",
         })
        y.execute(QString::fromUtf8(sql));
    y.execute(QStringLiteral("DELETE FROM branch.Br_Option"));
    db::Query(y, QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, BrPass, "
                                "CrStaticIP, CrPort, Br_AnbarID, Br_CntCode) VALUES (7, 'شعبه ۷', "
                                ":U, :P, '127.000.000.001', :Port, '001', '900')"))
        .bind(QStringLiteral("U"), centre.user)
        .bind(QStringLiteral("P"), centre.password)
        .bind(QStringLiteral("Port"), QString::number(QUrl(centre.base()).port()))
        .exec();
}

void useFakeCentre()
{
    CentreLink().scheme = QStringLiteral("http");
    auto& h = CentreLink().client.http;
    h.allowPlainHttp = true;
    h.connectTimeoutMs = 3000;
    h.readTimeoutMs = 3000;
    h.deadlineMs = 6000;
}

// Receipts and issue documents of the fixture's goods (codes 0001…0030 have stock).
Doc receipt(int id, std::initializer_list<Line> lines, const char* kind = "KH")
{
    Doc d;
    d.kind = QString::fromLatin1(kind);
    d.id = id;
    d.number = 100 + id;
    d.lines = lines;
    return d;
}

Line line(const char* code, const char* qty, const char* price)
{
    Line l;
    l.code = QString::fromLatin1(code);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    return l;
}

class BranchDocs : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::set(kDocsNow);
        useFakeCentre();
        seedBranchShop(year(), centre);
    }
    void TearDown() override
    {
        Clock::reset();
        DbTest::TearDown();
    }

    int count(const QString& sql) { return db::Query::scalar(year(), sql).toInt(); }
    Currency amount(const QString& sql)
    {
        const db::Field f = db::Query::scalar(year(), sql);
        return f.isNull() ? Currency() : f.toCurrency();
    }
    Quantity stock(const char* code)
    {
        return db::Query::scalar(year(),
                                 QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code "
                                                "= '001' AND K_Code = :K"),
                                 {{QStringLiteral("K"), db::Value(QString::fromLatin1(code))}})
            .toQuantity();
    }
    // The books: every stock row is the sum of its Kardex rows, every voucher balances.
    void expectBooksAddUp()
    {
        EXPECT_EQ(count(QStringLiteral(
                      "SELECT COUNT(*) FROM Inventory I WHERE I.Mojodi <> (SELECT "
                      "COALESCE(SUM(K.Kr_In - K.Kr_Out), 0) FROM Kardex K WHERE K.A_Code = "
                      "I.A_Code AND K.K_Code = I.K_Code)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex K WHERE NOT EXISTS (SELECT 1 "
                                       "FROM Inventory I WHERE I.A_Code = K.A_Code AND I.K_Code = "
                                       "K.K_Code)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT Num FROM Sanad GROUP BY Num "
                                       "HAVING SUM(BEDEH) <> SUM(BESTAN)) X")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE T_BEDEH <> T_BESTAN")), 0);
    }
    std::unique_ptr<TBranchSyncData> engine()
    {
        auto e = std::make_unique<TBranchSyncData>(year(), true);
        e->ShowBox = [this](const QString& t) { boxes << t; };
        e->OnGoodMessage = [this](const QString& t) { good << t; };
        e->OnBadMessage = [this](const QString& t) { bad << t; };
        e->OnProgress = [this](int p) { progress << p; };
        return e;
    }
    QStringList opsSince(qsizetype from) const
    {
        QStringList ops;
        for (qsizetype i = from; i < centre.calls().size(); ++i)
            ops << centre.calls()[i].op;
        return ops;
    }

    FakeCentre centre;
    QStringList boxes, good, bad;
    QList<int> progress;
};

// A receipt becomes purchase invoice 1 from the centre's person: its stock in, its voucher
// (purchases against the centre), its warehouse receipt; the centre is told the number and
// the link. An issue document of the returned goods becomes purchase return 1 and links the
// request it answers once the centre took the report. Nothing is listed again.
TEST_P(BranchDocs, AReceiptAndAnIssueDocumentBecomeAPurchaseAndAReturn)
{
    const Quantity before1 = stock("0001"), before2 = stock("0002");
    centre.receipts << receipt(1, {line("0001", "3", "12000"), line("0002", "1.5", "20000")});
    year().execute(
        QStringLiteral("INSERT INTO H_Draft (D_Kind, NuDraft, D_Type) VALUES (1, 5, 1)"));
    Doc issue = receipt(11, {line("0001", "2", "12000")}, "BKH");
    issue.request = 5;
    centre.issues << issue;

    auto e = engine();
    ASSERT_TRUE(e->GetResidListFromCenter()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH WHERE NuKH = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM D_KH WHERE NuKH = 1")), 2);
    EXPECT_EQ(stock("0001"), before1 + test::qty("3"));
    EXPECT_EQ(stock("0002"), before2 + test::qty("1.5"));
    EXPECT_EQ(amount(QStringLiteral("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '3101'")),
              test::money("66000"));
    EXPECT_EQ(amount(QStringLiteral("SELECT SUM(BESTAN) FROM Sanad WHERE Acc_Code = '2101'")),
              test::money("66000"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Ghabz WHERE Doc_Kind = 'KH' AND Doc_Nu "
                                   "= 1")),
              1);
    ASSERT_EQ(centre.receiptReports.size(), 1);
    EXPECT_EQ(centre.receiptReports[0].centreNumber, 101);
    EXPECT_EQ(centre.receiptReports[0].localNumber, 1);
    EXPECT_EQ(centre.receiptReports[0].refId,
              count(QStringLiteral("SELECT IdLinkNumber FROM H_KH WHERE NuKH = 1")));
    EXPECT_TRUE(good.contains(QStringLiteral("تمامی فاکتور های خرید مربوط به شعبه از مرکز دریافت "
                                             "شدند")));
    EXPECT_EQ(progress, QList<int>{100});

    ASSERT_TRUE(e->GetHavalehListFromCenter()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_BKH WHERE NuBKH = 1")), 1);
    EXPECT_EQ(stock("0001"), before1 + test::qty("1"));
    EXPECT_EQ(amount(QStringLiteral("SELECT SUM(BEDEH) FROM Sanad WHERE Acc_Code = '2101'")),
              test::money("24000"));
    EXPECT_EQ(count(QStringLiteral("SELECT NextStatusLinkId FROM H_Draft WHERE NuDraft = 5")),
              count(QStringLiteral("SELECT IdLinkNumber FROM H_BKH WHERE NuBKH = 1")));
    EXPECT_EQ(
        db::Query::scalar(year(), QStringLiteral("SELECT ConvertDate FROM H_Draft")).toString(),
        centre.serverDate);
    expectBooksAddUp();

    good.clear();
    EXPECT_TRUE(e->GetResidListFromCenter());
    EXPECT_TRUE(e->GetHavalehListFromCenter());
    EXPECT_TRUE(good.contains(QStringLiteral("رسید کالای جدیدی وجود ندارد.")));
    EXPECT_TRUE(good.contains(QStringLiteral("حواله کالای جدیدی وجود ندارد.")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_BKH")), 1);
}

// What the centre acknowledged decides what stays, whatever went wrong on the way.
TEST_P(BranchDocs, EachFailureKeepsTheBooksTrueToTheCentre)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeCentre&)> arrange;
        bool firstRun;      // the first run's answer
        int invoicesAfter1; // purchase invoices after the first run
        int reportsAfter1;  // reports the centre recorded after it
    };
    const std::vector<Case> cases = {
        // A refused report takes the invoice back; the next receipt still comes.
        {"refused report", [](FakeCentre& c) { c.reportAnswers = {2}; }, true, 1, 1},
        // A lost answer keeps the invoice: the centre lists it again and it is only reported.
        {"lost answer",
         [](FakeCentre& c) {
             c.receipts.removeLast();
             c.script(QStringLiteral("SetBrRasidProps"), {});
         },
         true, 1, 0},
        // Announced totals that the lines do not make: nothing of it, the run stops there.
        {"wrong count", [](FakeCentre& c) { c.receipts[0].items = 3; }, false, 0, 0},
        {"wrong total", [](FakeCentre& c) { c.receipts[0].sum = QStringLiteral("35999"); }, false,
         0, 0},
        // A goods code the branch does not have: the store refuses the whole document.
        {"unknown goods",
         [](FakeCentre& c) { c.receipts[0].lines[0].code = QStringLiteral("ZZ99"); }, false, 0, 0},
        // A quantity with more decimals than a quantity keeps.
        {"quantity too fine",
         [](FakeCentre& c) { c.receipts[0].lines[0].qty = QStringLiteral("1.0005"); }, false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        year().execute(QStringLiteral("DELETE FROM BrCntReceived"));
        for (const char* t : {"D_KH", "H_KH"})
            year().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        FakeCentre c;
        year().execute(
            QStringLiteral("UPDATE branch.Br_Option SET CrPort = '%1'").arg(QUrl(c.base()).port()));
        c.receipts << receipt(1, {line("0003", "3", "12000")})
                   << receipt(2, {line("0004", "1", "5000")});
        k.arrange(c);
        const int kardexBefore = count(QStringLiteral("SELECT COUNT(*) FROM Kardex"));
        bad.clear();
        {
            TBranchSyncData e(year(), true);
            e.ShowBox = [](const QString&) {};
            e.OnBadMessage = [this](const QString& t) { bad << t; };
            EXPECT_EQ(e.GetResidListFromCenter(), k.firstRun);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), k.invoicesAfter1);
        EXPECT_EQ(c.receiptReports.size(), k.reportsAfter1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), 0);
        expectBooksAddUp();
        if (!k.firstRun) {
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), kardexBefore);
            continue;
        }
        // The next run with a centre that answers: every receipt made once and reported.
        c.script(QStringLiteral("SetBrRasidProps"),
                 {FakeCentre::Part::value(QStringLiteral("SetBrRasidPropsResult"),
                                          QStringLiteral("1"))});
        {
            TBranchSyncData e(year(), true);
            e.ShowBox = [](const QString&) {};
            EXPECT_TRUE(e.GetResidListFromCenter());
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), c.receipts.size());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BrCntReceived")), c.receipts.size());
        expectBooksAddUp();
    }
}

// Opening stock from the centre: number -1 reported as such; a refused report never takes the
// year's opening stock back, the next listing only reports it again.
TEST_P(BranchDocs, AnOpeningStockReceiptIsNeverTakenBack)
{
    centre.receipts << receipt(3, {line("0901", "4", "7000")}, "BYM");
    centre.reportAnswers = {-1};
    auto e = engine();
    EXPECT_TRUE(e->GetResidListFromCenter()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(stock("0901"), test::qty("4"));
    EXPECT_TRUE(centre.receiptReports.isEmpty());
    EXPECT_TRUE(e->GetResidListFromCenter());
    EXPECT_EQ(stock("0901"), test::qty("4"));
    ASSERT_EQ(centre.receiptReports.size(), 1);
    EXPECT_EQ(centre.receiptReports[0].localNumber, -1);
    expectBooksAddUp();
}

// A failed "EYM" document does not stop the run, but the run answers false; a failed "BKH"
// stops it. A request is linked only to a return the centre took.
TEST_P(BranchDocs, IssueDocumentsKeepAFailureAndLinkRequestsOnlyWhenReported)
{
    year().execute(
        QStringLiteral("INSERT INTO H_Draft (D_Kind, NuDraft, D_Type) VALUES (1, 8, 1)"));
    Doc broken = receipt(21, {line("0005", "1", "1000")}, "EYM");
    broken.items = 2;
    Doc refused = receipt(22, {line("0005", "1", "1000")}, "EYM");
    refused.request = 8;
    Doc good2 = receipt(23, {line("0006", "1", "1000")}, "BKH");
    centre.issues << broken << refused << good2;
    centre.reportAnswers = {2}; // the first report: the return of `refused`
    auto e = engine();
    EXPECT_FALSE(e->GetHavalehListFromCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_BKH")), 1); // only good2's
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Draft WHERE NextStatusLinkId IS NOT "
                                   "NULL")),
              0);
    EXPECT_EQ(progress.last(), 100);
    expectBooksAddUp();

    // A BKH that cannot be made stops the walk: the document after it waits.
    centre.issues.clear();
    year().execute(QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0007'"));
    Doc stops = receipt(31, {line("0007", "99999", "1000")}, "BKH"); // more than the stock
    centre.issues << stops << receipt(32, {line("0008", "1", "1000")}, "BKH");
    EXPECT_FALSE(e->GetHavalehListFromCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_BKH")), 1);
}

// The procedures on their own: a purchase and its deletion put everything back; a purchase
// whose goods were issued since cannot be deleted.
TEST_P(BranchDocs, APurchaseDeletedPutsTheBooksBack)
{
    const int kardex = count(QStringLiteral("SELECT COUNT(*) FROM Kardex"));
    const Quantity before = stock("0009");
    auto issue = [&](const char* proc, const char* numberParam, const char* accParam,
                     const char* qty) {
        db::StoredProc tmp(year(), QStringLiteral("New_TmpHFactor;1"));
        tmp.execProc();
        db::StoredProc l(year(), QStringLiteral("N_TmpBill_Record;1"));
        l.param(QStringLiteral("Tmp_Id")) = db::Value(qint64(tmp.returnValue()));
        l.param(QStringLiteral("A_Code")) = db::Value(QStringLiteral("001"));
        l.param(QStringLiteral("K_Code")) = db::Value(QStringLiteral("0009"));
        l.param(QStringLiteral("K_Qty")) = db::Value(test::qty(qty));
        l.param(QStringLiteral("Price")) = db::Value(test::money("1000"));
        l.execProc();
        db::StoredProc s(year(), QString::fromLatin1(proc));
        s.param(QStringLiteral("TmpId")) = db::Value(qint64(tmp.returnValue()));
        s.param(QString::fromLatin1(numberParam)) = db::Value(1);
        s.param(QString::fromLatin1(accParam)) = db::Value(QStringLiteral("2101"));
        s.execProc();
        return s.returnValue();
    };
    EXPECT_GT(issue("Sodore_F_KH", "NuKH", "Credit_Acc", "10"), 0);
    EXPECT_EQ(issue("Sodore_F_KH", "NuKH", "Credit_Acc", "1"), -1); // the number is taken
    EXPECT_EQ(stock("0009"), before + test::qty("10"));
    expectBooksAddUp();
    auto del = [&] {
        db::StoredProc d(year(), QStringLiteral("Del_F_KH"));
        d.param(QStringLiteral("NuKH")) = db::Value(1);
        d.param(QStringLiteral("SaveDelFactor")) = db::Value(false);
        d.param(QStringLiteral("CHK_Ctrl")) = db::Value(false);
        d.execProc();
        return d.returnValue();
    };
    EXPECT_EQ(del(), 1);
    EXPECT_EQ(stock("0009"), before);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), kardex);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Ghabz WHERE Doc_Kind = 'KH'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = '2101'")), 0);
    EXPECT_EQ(del(), -1);
    expectBooksAddUp();

    // Issued again, then the goods leave with a purchase return of stock-controlled goods:
    // the purchase can no longer be taken back.
    year().execute(QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0009'"));
    year().execute(QStringLiteral("UPDATE Inventory SET Mojodi = 0 WHERE K_Code = '0009'"));
    year().execute(QStringLiteral("DELETE FROM Kardex WHERE K_Code = '0009'"));
    ASSERT_GT(issue("Sodore_F_KH", "NuKH", "Credit_Acc", "10"), 0);
    ASSERT_GE(issue("Sodore_F_BKH", "NuBKH", "Debit_Acc", "6"), 0);
    EXPECT_EQ(issue("Sodore_F_BKH", "NuBKH", "Debit_Acc", "1"), -1);
    EXPECT_EQ(del(), -4);
    EXPECT_EQ(stock("0009"), test::qty("4"));
    expectBooksAddUp();
}

// Requests: streamed with the price in thousandths, marked with the centre's number only once
// it registered them; a refused one is sent again whole by the next run.
TEST_P(BranchDocs, ARequestIsMarkedOnlyWhenTheCentreRegisteredIt)
{
    year().execute(QStringLiteral("INSERT INTO H_Draft (D_Kind, NuDraft, D_Type) VALUES (1, 1, 0), "
                                  "(1, 2, 1)"));
    const qint64 first = count(QStringLiteral("SELECT MIN(RowId) FROM H_Draft"));
    for (int i = 0; i < 25; ++i)
        db::Query(year(), QStringLiteral("INSERT INTO D_Draft (D_Id, K_Code, K_Qty1, Price) VALUES "
                                         "(:D, :K, 1, 1000)"))
            .bind(QStringLiteral("D"), first)
            .bind(QStringLiteral("K"), QStringLiteral("%1").arg(i + 1, 4, 10, QChar(u'0')))
            .exec();
    db::Query(year(),
              QStringLiteral("INSERT INTO D_Draft (D_Id, K_Code, K_Qty1, Price) VALUES (:D, "
                             "'0001', 2, 12.5)"))
        .bind(QStringLiteral("D"), first + 1)
        .exec();
    centre.draftAnswers = {1, -3};
    auto e = engine();
    EXPECT_FALSE(e->SendDraftDataToCenter());
    QStringList batches;
    for (const auto& c : centre.calls())
        if (c.op == u"N_TmpBill_Record")
            batches << c.member(QStringLiteral("streamedParams"))->text;
    ASSERT_EQ(batches.size(), 3);
    EXPECT_TRUE(batches[0].startsWith(u"20,20,20000000,0#"));
    EXPECT_TRUE(batches[1].startsWith(u"5,"));
    EXPECT_EQ(batches[2], u"1,2,25000,0#0001,2,12500,0");
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT NextStatusKind || '|' || "
                                                       "NuLastStatus FROM H_Draft WHERE NuDraft = "
                                                       "1"))
                  .toString(),
              u"FO|70");
    EXPECT_TRUE(db::Query::scalar(
                    year(), QStringLiteral("SELECT NuLastStatus FROM H_Draft WHERE NuDraft = 2"))
                    .isNull());
    EXPECT_TRUE(e->SendDraftDataToCenter());
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT NextStatusKind || '|' || "
                                                       "NuLastStatus FROM H_Draft WHERE NuDraft = "
                                                       "2"))
                  .toString(),
              u"BFO|71");
    EXPECT_EQ(centre.drafts.size(), 2);
}

// A stock taking sent and closed for the centre's review; the verdict's shortage and surplus
// documents, a side that failed finished by the next run without the other issued again; the
// stock taking closed, the branch reopened, the numbers reported.
TEST_P(BranchDocs, AStockTakingVerdictIssuesEachSideOnce)
{
    year().execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                  "Has_Child) VALUES ('7301', 'کسر و اضافه انبار', 4, 0)"));
    year().execute(QStringLiteral("UPDATE AutoHesab SET Acc_Hesabe_Mafghod = '7301'"));
    const Quantity s1 = stock("0001"), s2 = stock("0002"), s3 = stock("0003");
    year().execute(QStringLiteral("INSERT INTO H_StockTaking (ST_Num) VALUES (4)"));
    const qint64 st = count(QStringLiteral("SELECT ST_Id FROM H_StockTaking"));
    auto countLine = [&](const char* code, Quantity book, Quantity counted) {
        db::Query(year(), QStringLiteral("INSERT INTO D_StockTaking (St_ID, A_Code, K_Code, "
                                         "RealMojodi, Count1) VALUES (:S, '001', :K, :B, :C)"))
            .bind(QStringLiteral("S"), st)
            .bind(QStringLiteral("K"), QString::fromLatin1(code))
            .bind(QStringLiteral("B"), book)
            .bind(QStringLiteral("C"), counted)
            .exec();
    };
    countLine("0001", s1, s1 - Quantity::fromWhole(2));
    countLine("0002", s2, s2 + Quantity::fromWhole(3));
    countLine("0003", s3, s3);
    auto e = engine();
    ASSERT_TRUE(e->SendStockTackingToCenter(4, QStringLiteral("شمارش پایان سال")));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT BrLastState || BrLStateReason FROM "
                                                       "branch.Br_Option"))
                  .toString(),
              u"CST");
    ASSERT_EQ(centre.stockTakings.size(), 1);

    auto verdict = [&](const char* state) {
        centre.script(
            QStringLiteral("chkBrStockTackingStatus"),
            {FakeCentre::Part::list(QStringLiteral("chkBrStockTackingStatusResult"),
                                    QStringLiteral("Br_StockTackingStatus"),
                                    {{{QStringLiteral("BrCode"), QStringLiteral("7")},
                                      {QStringLiteral("BrStkDesc"), QStringLiteral("تایید شد")},
                                      {QStringLiteral("BrStkState"), QString::fromLatin1(state)},
                                      {QStringLiteral("SumOfAdd"), QStringLiteral("10")},
                                      {QStringLiteral("SumOfKasr"), QStringLiteral("20")}}})});
    };
    verdict("NC");
    EXPECT_TRUE(e->chkBrStockTackingResult(4));
    EXPECT_TRUE(boxes.last().startsWith(u"مقادیر انبارگردانی شما هنوز توسط مرکز بررسی نشده است."));

    // The surplus side fails after the shortage document was issued.
    verdict("AC");
    if (year().isSQLite())
        year().execute(QStringLiteral("CREATE TRIGGER T_NoPurchase BEFORE INSERT ON H_KH BEGIN "
                                      "SELECT RAISE(ABORT, 'no purchase now'); END"));
    else {
        year().execute(
            QStringLiteral("CREATE FUNCTION no_purchase() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'no purchase now'; END $$ LANGUAGE plpgsql"));
        year().execute(QStringLiteral("CREATE TRIGGER T_NoPurchase BEFORE INSERT ON H_KH FOR EACH "
                                      "ROW EXECUTE FUNCTION no_purchase()"));
    }
    EXPECT_FALSE(e->chkBrStockTackingResult(4));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_FZ")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT NuFactorMiss FROM H_StockTaking")), 1);
    EXPECT_TRUE(
        db::Query::scalar(year(), QStringLiteral("SELECT FinishDate FROM H_StockTaking")).isNull());
    EXPECT_EQ(stock("0001"), s1 - Quantity::fromWhole(2));
    expectBooksAddUp();

    year().execute(QStringLiteral("DROP TRIGGER T_NoPurchase") +
                   (year().isSQLite() ? QString() : QStringLiteral(" ON H_KH")));
    EXPECT_TRUE(e->chkBrStockTackingResult(4));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_FZ")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), 1);
    EXPECT_EQ(stock("0001"), s1 - Quantity::fromWhole(2));
    EXPECT_EQ(stock("0002"), s2 + Quantity::fromWhole(3));
    EXPECT_EQ(stock("0003"), s3);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT CntResultKind FROM H_StockTaking"))
                  .toString(),
              u"AC");
    EXPECT_FALSE(
        db::Query::scalar(year(), QStringLiteral("SELECT FinishDate FROM H_StockTaking")).isNull());
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT BrLastState FROM branch.Br_Option"))
                  .toString(),
              u"N");
    EXPECT_EQ(centre.stockResults, QStringList{QStringLiteral("4|1|1")});
    EXPECT_EQ(amount(QStringLiteral("SELECT SUM(BEDEH) - SUM(BESTAN) FROM Sanad WHERE Acc_Code = "
                                    "'7301'")),
              amount(QStringLiteral("SELECT SUM(DiffPrice) FROM D_StockTaking WHERE DifKind = "
                                    "'K'")) -
                  amount(QStringLiteral("SELECT SUM(DiffPrice) FROM D_StockTaking WHERE DifKind = "
                                        "'E'")));
    expectBooksAddUp();
}

// Approved price changes: the retail prices changed, the result rows (45 in 20, 20 and 5) sent
// back and the approval marked; an approval whose marking failed is only returned again, and a
// failure of that return keeps the run's answer false.
TEST_P(BranchDocs, AnApprovedPriceChangeIsAppliedOnceAndItsResultReturned)
{
    FakeCentre::Approval a{41, QStringLiteral("تغییر قیمت زمستان"), {}};
    for (int i = 0; i < 30; ++i)
        a.lines << std::pair{QStringLiteral("%1").arg(i + 1, 4, 10, QChar(u'0')),
                             QString::number(50000 + i)};
    centre.approvals << a;
    const Currency old1 = amount(QStringLiteral("SELECT K_PrRe FROM KalaId WHERE K_Code = '0001'"));
    centre.approveAnswers = {1}; // 1 is not the centre's acceptance
    auto e = engine();
    EXPECT_FALSE(e->GetListApprovedChangePrice());
    EXPECT_EQ(amount(QStringLiteral("SELECT K_PrRe FROM KalaId WHERE K_Code = '0001'")),
              test::money("50000"));
    EXPECT_EQ(amount(QStringLiteral("SELECT OldPrice FROM BrRecipeChangePr_R WHERE K_Code = "
                                    "'0001'")),
              old1);
    EXPECT_TRUE(centre.approvalMarks.isEmpty());

    // The next run sends the result again without applying it twice; a refused return keeps
    // the run false, and the run after marks it.
    centre.approveAnswers = {-5};
    EXPECT_FALSE(e->GetListApprovedChangePrice());
    const qsizetype from = centre.calls().size();
    EXPECT_TRUE(e->GetListApprovedChangePrice());
    QStringList batches;
    for (qsizetype i = from; i < centre.calls().size(); ++i)
        if (centre.calls()[i].op == u"N_TmpBill_Record")
            batches << centre.calls()[i].member(QStringLiteral("streamedParams"))->text;
    ASSERT_EQ(batches.size(), 2);
    EXPECT_TRUE(batches[0].startsWith(u"20,"));
    EXPECT_TRUE(batches[1].startsWith(u"10,"));
    ASSERT_EQ(centre.approvalMarks.size(), 1);
    EXPECT_EQ(centre.approvalMarks[0].section(u'|', 2, 2), u"1");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BrRecipeChangePr_H")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pr_History WHERE K_Code = '0001'")), 1);

    // An approval naming goods the branch lacks is taken back whole and stops the run.
    centre.approvals << FakeCentre::Approval{42,
                                             {},
                                             {{QStringLiteral("0002"), QStringLiteral("9")},
                                              {QStringLiteral("ZZ99"), QStringLiteral("9")}}};
    EXPECT_FALSE(e->GetListApprovedChangePrice());
    EXPECT_EQ(amount(QStringLiteral("SELECT K_PrRe FROM KalaId WHERE K_Code = '0002'")),
              test::money("50001"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BrRecipeChangePr_H")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")), 0);
}

// Closed shifts ------------------------------------------------------------------------------

class BranchShifts : public BranchDocs
{
protected:
    void SetUp() override
    {
        BranchDocs::SetUp();
        db::Connection& y = year();
        y.execute(QStringLiteral("INSERT INTO H_Pos_Schedule (Row_Id, PS_AzDate, PS_TaDate) "
                                 "VALUES (1, '2024-01-01 00:00:00', '2030-01-01 00:00:00')"));
        y.execute(QStringLiteral("INSERT INTO D_Pos_Schedule (Row_Id, P_RowId, PS_AzTime, "
                                 "PS_TaTime) VALUES (1, 1, '08:00:00', '18:00:00')"));
        y.execute(QStringLiteral("INSERT INTO Pos_ShiftH (PSh_ID, PS_DRowID, ShiftDate) VALUES "
                                 "(7, 1, '2026-12-17 00:00:00')"));
        y.execute(QStringLiteral("INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code, CloseTime, "
                                 "Fo_NuGetVajh) VALUES (7, '01', 'C1', '2026-12-17 18:00:00', 1)"));
        y.execute(QStringLiteral("INSERT INTO Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code, "
                                 "Cs_AccCode, SayByChrAmount, ChrRealVajh, SysFinalValue) VALUES "
                                 "(7, '01', 'C1', '1104', 1500, 1500, 1500), (7, '01', 'C1', "
                                 "'1105', 200.5, 200.5, 200)"));
    }
    // A sale of invoice `nu` with `rows` goods lines (codes 0001…, quantity 1, price 1000 + i).
    void sale(int nu, int rows, const char* guy = "1", int shift = 7)
    {
        db::Query(year(), QStringLiteral("INSERT INTO H_Retail (R_Nu, PSh_ID, Cashier_Code, "
                                         "Cash_Code, SumPrice, Guy_Code) VALUES (:N, :S, 'C1', "
                                         "'01', 1000, :G)"))
            .bind(QStringLiteral("N"), nu)
            .bind(QStringLiteral("S"), shift)
            .bind(QStringLiteral("G"), QString::fromLatin1(guy))
            .exec();
        for (int i = 0; i < rows; ++i)
            db::Query(year(), QStringLiteral("INSERT INTO D_Retail (R_Nu, K_Code, K_Qty1, Price, "
                                             "Sum_Takhfif) VALUES (:N, :K, :Q, :P, :T)"))
                .bind(QStringLiteral("N"), nu)
                .bind(QStringLiteral("K"), QStringLiteral("%1").arg(i % 30 + 1, 4, 10, QChar(u'0')))
                .bind(QStringLiteral("Q"), i == 0 ? test::qty("3") : test::qty("1"))
                .bind(QStringLiteral("P"),
                      i == 0 ? test::money("3333.5") : Currency::fromRials(1000 + i))
                .bind(QStringLiteral("T"), Currency::fromRials(i % 3))
                .exec();
    }
    // Shift `id` of the same day, closed for cash desk 01 and cashier C1, with one sale of
    // `rows` lines.
    void closedShift(int id, int rows)
    {
        db::Query(year(), QStringLiteral("INSERT INTO Pos_ShiftH (PSh_ID, PS_DRowID, ShiftDate) "
                                         "VALUES (:S, 1, '2026-12-17 00:00:00')"))
            .bind(QStringLiteral("S"), id)
            .exec();
        db::Query(year(), QStringLiteral("INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code, "
                                         "CloseTime, Fo_NuGetVajh) VALUES (:S, '01', 'C1', "
                                         "'2026-12-17 18:00:00', 1)"))
            .bind(QStringLiteral("S"), id)
            .exec();
        db::Query(year(), QStringLiteral("INSERT INTO Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code, "
                                         "Cs_AccCode, SayByChrAmount, ChrRealVajh, SysFinalValue) "
                                         "VALUES (:S, '01', 'C1', '1104', 1000, 1000, 1000)"))
            .bind(QStringLiteral("S"), id)
            .exec();
        sale(id, rows, "1", id);
    }
    QList<const FakeCentre::Call*> calls(const char* op) const
    {
        QList<const FakeCentre::Call*> out;
        for (const auto& c : centre.calls())
            if (c.op == QLatin1String(op))
                out << &c;
        return out;
    }
    QString shiftColumn(const char* column)
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT %1 FROM Pos_ShiftD WHERE PSH_HID "
                                                        "= 7")
                                             .arg(QLatin1String(column)))
            .toString();
    }
};

// 45 rows in batches of 20, 20 and 5 with their control groups; the shift marked sent with the
// centre's action id and no returns (-1); the summary with the money rows and the shift's date.
TEST_P(BranchShifts, AShiftGoesInBatchesAndIsMarkedSent)
{
    sale(1, 45);
    auto e = engine();
    ASSERT_TRUE(e->SendClosedShiftDataToCenter(7, QStringLiteral("01"), QStringLiteral("C1")))
        << qPrintable(bad.join(u'|'));
    const auto batches = calls("N_TmpBill_Record");
    ASSERT_EQ(batches.size(), 3);
    const int sizes[] = {20, 20, 5};
    for (int i = 0; i < 3; ++i) {
        const QString text = batches[i]->member(QStringLiteral("streamedParams"))->text;
        EXPECT_TRUE(text.startsWith(QString::number(sizes[i]) + u',')) << qPrintable(text);
        EXPECT_FALSE(text.endsWith(u'#'));
        EXPECT_EQ(text.count(u'#'), sizes[i]);
    }
    // Quantity 3 at 3333.5 makes 10000 (10000.5 truncated).
    EXPECT_TRUE(batches[0]
                    ->member(QStringLiteral("streamedParams"))
                    ->text.contains(QStringLiteral("#0001,3,3333.5,0#")));
    ASSERT_EQ(centre.shiftInvoices.size(), 1);
    EXPECT_EQ(centre.shiftInvoices[0].items, u"47");
    EXPECT_EQ(centre.shiftInvoices[0].desc, u"فاکتورهای فروش شیفت 7مربوط به شخص 1");
    EXPECT_EQ(calls("del_BrPrePosShift").size(), 1);
    EXPECT_EQ(shiftColumn("SToCnt"), u"1");
    EXPECT_EQ(shiftColumn("CntFoActID"), u"9000");
    EXPECT_EQ(shiftColumn("CntBFoActID"), u"-1");
    EXPECT_EQ(shiftColumn("SumToCnt"), u"1");
    ASSERT_EQ(centre.shiftSummaries.size(), 1);
    EXPECT_EQ(centre.shiftSummaries[0],
              u"7|01|C1|2026/12/17|1|1000|0|0|1104,صندوق,1500,1500,1500#1105,بانک,200.5,200.5,200");
    EXPECT_TRUE(good.contains(QStringLiteral("در شیفت شماره 7 هیچ فاکتور برگشت از فروشی ثبت نشده "
                                             "است")));

    // Sent rows are not picked again.
    good.clear();
    EXPECT_TRUE(e->SendCloseAllShiftDataToCenter());
    EXPECT_EQ(good, QStringList{QStringLiteral("داده ای برای ارسال وجود ندارد")});
}

// A refusal in the middle batch: the centre's partial data dropped before and after, the row
// unsent; a summary the centre did not take is sent again alone by the next walk.
TEST_P(BranchShifts, FailuresLeaveTheRowToBeSentAgain)
{
    sale(1, 25);
    centre.batchAnswers = {1, -4};
    auto e = engine();
    EXPECT_FALSE(e->SendClosedShiftDataToCenter(7, QStringLiteral("01"), QStringLiteral("C1")));
    EXPECT_EQ(calls("del_BrPrePosShift").size(), 2);
    EXPECT_EQ(shiftColumn("SToCnt"), u"0");
    EXPECT_TRUE(centre.shiftInvoices.isEmpty());
    EXPECT_TRUE(bad.join(u'|').contains(QStringLiteral("تعداد رکورد ارسال شده به درستی به مرکز "
                                                       "نرسیده است")));

    centre.shiftDataAnswer = -1;
    EXPECT_FALSE(e->SendCloseAllShiftDataToCenter());
    EXPECT_EQ(shiftColumn("SToCnt"), u"1");
    EXPECT_EQ(shiftColumn("SumToCnt"), u"0");
    EXPECT_EQ(centre.shiftInvoices.size(), 1);
    EXPECT_EQ(boxes.count(QStringLiteral("در ارسال خلاصه عملکرد شیفت خطایی رخ داده است.")), 1);

    centre.shiftDataAnswer = 0;
    const qsizetype from = centre.calls().size();
    EXPECT_TRUE(e->SendCloseAllShiftDataToCenter());
    EXPECT_FALSE(opsSince(from).contains(u"sodore_BrFo"));
    EXPECT_EQ(opsSince(from).count(u"BrSetShiftData"), 1);
    EXPECT_EQ(shiftColumn("SumToCnt"), u"1");
    EXPECT_EQ(centre.shiftInvoices.size(), 1);
}

// The day summary is dated the summarised day, also after its midnight, and a pair whose
// totals cannot be read is not sent with another pair's.
TEST_P(BranchShifts, TheDaySummaryNamesItsOwnDay)
{
    sale(1, 2);
    centre.script(
        QStringLiteral("BrUpdateSummary"),
        {FakeCentre::Part::value(QStringLiteral("BrUpdateSummaryResult"), QStringLiteral("1")),
         FakeCentre::Part::value(QStringLiteral("result"), QStringLiteral("1"))});
    auto e = engine();
    EXPECT_TRUE(e->SendSummaryDataToCenter(QDate(2026, 12, 17)));
    const auto sent = calls("BrUpdateSummary");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]->member(QStringLiteral("ShiftDate"))->text, u"2026/12/17");
    EXPECT_EQ(sent[0]->member(QStringLiteral("FoQty"))->text, u"1");
}

// Two cash desks of one cashier each, one that sold and one that only took a return: two
// summaries of the same shift, each with its own totals, dated the summarised day.
TEST_P(BranchShifts, TheDaySummaryHasAPairPerCashDeskAndCashier)
{
    sale(1, 2);
    year().execute(QStringLiteral("INSERT INTO Pos_BVajh (PSh_ID, HBFO_Id, PBV_Cash_Code, "
                                  "PBV_Cashier_Code, PBV_Price) VALUES (7, 1, '02', 'C2', 400), "
                                  "(7, 2, '02', 'C2', 100)"));
    EXPECT_EQ(Pos_FO(year(), 7),
              (QList<CashDeskPair>{{QStringLiteral("01"), QStringLiteral("C1")}}));
    EXPECT_EQ(Pos_BFO(year(), 7),
              (QList<CashDeskPair>{{QStringLiteral("02"), QStringLiteral("C2")}}));
    centre.script(
        QStringLiteral("BrUpdateSummary"),
        {FakeCentre::Part::value(QStringLiteral("BrUpdateSummaryResult"), QStringLiteral("1")),
         FakeCentre::Part::value(QStringLiteral("result"), QStringLiteral("1"))});
    auto e = engine();
    EXPECT_TRUE(e->SendSummaryDataToCenter(QDate(2026, 12, 17)));
    const auto sent = calls("BrUpdateSummary");
    ASSERT_EQ(sent.size(), 2);
    QStringList seen;
    for (const auto* c : sent)
        seen << QStringList{c->member(QStringLiteral("BrShiftID"))->text,
                            c->member(QStringLiteral("BrChCode"))->text,
                            c->member(QStringLiteral("ShiftDate"))->text,
                            c->member(QStringLiteral("FoQty"))->text,
                            c->member(QStringLiteral("BfoQty"))->text,
                            c->member(QStringLiteral("BfoPrice"))->text}
                    .join(u'|');
    EXPECT_EQ(seen, (QStringList{QStringLiteral("7|01|2026/12/17|1|0|0"),
                                 QStringLiteral("7|02|2026/12/17|0|2|500")}));
}

// One day of a branch against the fake centre: the counter's invoices and a return of the
// closed shift sent with its summary, the day summary, a receipt becoming a purchase, an issue
// document a purchase return, a purchase taken back, an approved price change, a stock taking
// sent and its verdict applied; the books add up after every step.
TEST_P(BranchShifts, ADayWithTheCentre)
{
    db::Connection& y = year();
    y.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                             "Has_Child) VALUES ('7301', 'کسر و اضافه انبار', 4, 0)"));
    y.execute(QStringLiteral("UPDATE AutoHesab SET Acc_Hesabe_Mafghod = '7301'"));
    const Quantity s1 = stock("0001"), s2 = stock("0002"), s3 = stock("0003");
    auto e = engine();

    // The counter: two sales and a return in shift 7, closed; the shift goes to the centre.
    sale(1, 3);
    sale(2, 2, "900");
    y.execute(QStringLiteral("INSERT INTO Pos_BVajh (PSh_ID, HBFO_Id, PBV_Cash_Code, "
                             "PBV_Cashier_Code, PBV_Price) VALUES (7, 1, '01', 'C1', 1200)"));
    ASSERT_TRUE(e->SendClosedShiftDataToCenter(7, QStringLiteral("01"), QStringLiteral("C1")))
        << qPrintable(bad.join(u'|'));
    EXPECT_EQ(centre.shiftInvoices.size(), 2); // one per person
    EXPECT_EQ(shiftColumn("SToCnt"), u"1");
    EXPECT_EQ(shiftColumn("SumToCnt"), u"1");
    centre.script(
        QStringLiteral("BrUpdateSummary"),
        {FakeCentre::Part::value(QStringLiteral("BrUpdateSummaryResult"), QStringLiteral("1")),
         FakeCentre::Part::value(QStringLiteral("result"), QStringLiteral("1"))});
    ASSERT_TRUE(e->SendSummaryDataToCenter(QDate(2026, 12, 17)));
    const auto summary = calls("BrUpdateSummary");
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0]->member(QStringLiteral("FoQty"))->text, u"2");
    EXPECT_EQ(summary[0]->member(QStringLiteral("BfoQty"))->text, u"1");
    EXPECT_EQ(summary[0]->member(QStringLiteral("BfoPrice"))->text, u"1200");

    // Receipts: two purchases; an issue document returns part of the first.
    centre.receipts << receipt(31, {line("0001", "4", "12000"), line("0002", "2", "20000")})
                    << receipt(32, {line("0003", "5", "7000")});
    centre.issues << receipt(61, {line("0001", "1", "12000")}, "BKH");
    ASSERT_TRUE(e->GetResidListFromCenter()) << qPrintable(bad.join(u'|'));
    ASSERT_TRUE(e->GetHavalehListFromCenter()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(stock("0001"), s1 + test::qty("3"));
    EXPECT_EQ(stock("0002"), s2 + test::qty("2"));
    EXPECT_EQ(stock("0003"), s3 + test::qty("5"));
    EXPECT_EQ(amount(QStringLiteral("SELECT SUM(BESTAN) - SUM(BEDEH) FROM Sanad WHERE Acc_Code = "
                                    "'2101'")),
              test::money("88000") + test::money("35000") - test::money("12000"));
    expectBooksAddUp();

    // The second purchase taken back.
    {
        const int nu = count(QStringLiteral("SELECT MAX(NuKH) FROM H_KH"));
        db::StoredProc d(y, QStringLiteral("Del_F_KH"));
        d.param(QStringLiteral("NuKH")) = db::Value(nu);
        d.param(QStringLiteral("SaveDelFactor")) = db::Value(false);
        d.param(QStringLiteral("CHK_Ctrl")) = db::Value(false);
        d.execProc();
        EXPECT_EQ(d.returnValue(), 1);
    }
    EXPECT_EQ(stock("0003"), s3);
    expectBooksAddUp();

    // An approved price change.
    centre.approvals << FakeCentre::Approval{51,
                                             QStringLiteral("قیمت تازه"),
                                             {{QStringLiteral("0001"), QStringLiteral("15000")},
                                              {QStringLiteral("0002"), QStringLiteral("25000")}}};
    ASSERT_TRUE(e->GetListApprovedChangePrice()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(amount(QStringLiteral("SELECT K_PrRe FROM KalaId WHERE K_Code = '0002'")),
              test::money("25000"));
    EXPECT_EQ(centre.approvalMarks.size(), 1);
    expectBooksAddUp();

    // A stock taking: one short, one over; the verdict makes both sides.
    y.execute(QStringLiteral("INSERT INTO H_StockTaking (ST_Num) VALUES (9)"));
    const qint64 st = count(QStringLiteral("SELECT ST_Id FROM H_StockTaking"));
    const Quantity b1 = stock("0001"), b2 = stock("0002");
    db::Query(y, QStringLiteral("INSERT INTO D_StockTaking (St_ID, A_Code, K_Code, RealMojodi, "
                                "Count1) VALUES (:S, '001', '0001', :B1, :C1), (:S, '001', "
                                "'0002', :B2, :C2)"))
        .bind(QStringLiteral("S"), st)
        .bind(QStringLiteral("B1"), b1)
        .bind(QStringLiteral("C1"), b1 - Quantity::fromWhole(1))
        .bind(QStringLiteral("B2"), b2)
        .bind(QStringLiteral("C2"), b2 + Quantity::fromWhole(2))
        .exec();
    ASSERT_TRUE(e->SendStockTackingToCenter(9, QStringLiteral("پایان روز")));
    centre.script(
        QStringLiteral("chkBrStockTackingStatus"),
        {FakeCentre::Part::list(QStringLiteral("chkBrStockTackingStatusResult"),
                                QStringLiteral("Br_StockTackingStatus"),
                                {{{QStringLiteral("BrCode"), QStringLiteral("7")},
                                  {QStringLiteral("BrStkDesc"), QStringLiteral("تایید شد")},
                                  {QStringLiteral("BrStkState"), QStringLiteral("AC")},
                                  {QStringLiteral("SumOfAdd"), QStringLiteral("1")},
                                  {QStringLiteral("SumOfKasr"), QStringLiteral("1")}}})});
    ASSERT_TRUE(e->chkBrStockTackingResult(9)) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(stock("0001"), b1 - Quantity::fromWhole(1));
    EXPECT_EQ(stock("0002"), b2 + Quantity::fromWhole(2));
    EXPECT_EQ(
        db::Query::scalar(y, QStringLiteral("SELECT BrLastState FROM branch.Br_Option")).toString(),
        u"N");
    EXPECT_EQ(centre.stockResults.size(), 1);
    expectBooksAddUp();

    // The same exchanges again change nothing.
    const int kardex = count(QStringLiteral("SELECT COUNT(*) FROM Kardex"));
    EXPECT_TRUE(e->GetResidListFromCenter());
    EXPECT_TRUE(e->GetHavalehListFromCenter());
    EXPECT_TRUE(e->GetListApprovedChangePrice());
    EXPECT_TRUE(e->SendCloseAllShiftDataToCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Kardex")), kardex);
    EXPECT_EQ(centre.shiftInvoices.size(), 2);
    expectBooksAddUp();
}

// Balances, postings and payment notices ------------------------------------------------------

class BranchReports : public BranchDocs
{
protected:
    // A voucher of eight articles, one per account, and a closing voucher that is left out.
    void eightBalances()
    {
        db::Connection& y = year();
        db::Query(y, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, T_BEDEH, "
                                    "T_BESTAN) VALUES (501, 501, :D, 185, 185), (502, -2, :D, "
                                    "100, 100)"))
            .bind(QStringLiteral("D"), db::Value(QDateTime(QDate(2026, 12, 10), QTime(9, 0))))
            .exec();
        y.execute(QStringLiteral(
            "INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (501, '1104', 100, 0), (501, "
            "'1105', 50, 0), (501, '1201', 25, 0), (501, '3101', 10, 0), (501, '3102', 0, 5), "
            "(501, '3103', 0, 30), (501, '2101', 0, 100), (501, '5101', 0, 50), (502, '1104', 0, "
            "100), (502, '5101', 100, 0)"));
    }
    void posting(int nu, const char* kind, const char* sent = "0")
    {
        db::Query(year(),
                  QStringLiteral("INSERT INTO DirectInSanad (D_Kind, D_Nu, D_Date, D_Price, "
                                 "D_Note, D_Nubarge, Acc_Bedeh, Acc_Bestan, SDtoCnt) "
                                 "VALUES (:K, :N, '2026-12-15 00:00:00', 1250.5, 'شرح', "
                                 "'77', '1105', '1104', :S)"))
            .bind(QStringLiteral("K"), QString::fromLatin1(kind))
            .bind(QStringLiteral("N"), nu)
            .bind(QStringLiteral("S"),
                  sent ? db::Value(QString::fromLatin1(sent).toInt()) : db::Value())
            .exec();
    }
    void payment(int nu, int forCentre = 1)
    {
        db::Query(year(), QStringLiteral("INSERT INTO H_Vajh (Nu_Vajh, Tot_Vajh, Tarikh_Vajh, "
                                         "Note_Vajh, isForCnt) VALUES (:N, :T, '2026-12-16 "
                                         "00:00:00', 'پرداخت', :F)"))
            .bind(QStringLiteral("N"), nu)
            .bind(QStringLiteral("T"), Currency::fromRials(1000 * nu))
            .bind(QStringLiteral("F"), forCentre)
            .exec();
    }
};

// Eight postable accounts: their balances in code order, the closing voucher left out, the
// progress at each eighth rounded up; a refusal ends the walk.
TEST_P(BranchReports, TheBalancesGoOnePerAccount)
{
    eightBalances();
    const auto rows = CalcBrAccMandeh(year(), QStringLiteral("A"), QDate(2026, 12, 18), 0);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows[0].Obj_Acc, u"1104");
    EXPECT_EQ(rows[0].ObjMBandeh, Currency::fromRials(100));
    EXPECT_EQ(CalcBrAccMandeh(year(), QStringLiteral("A"), QDate(2026, 12, 18), 1)[0].ObjMBandeh,
              Currency());
    const auto before = CalcBrAccMandeh(year(), QStringLiteral("A"), QDate(2026, 12, 9), 0);
    EXPECT_TRUE(before.isEmpty()) << qPrintable(before.isEmpty() ? QString() : before[0].Obj_Acc);

    auto e = engine();
    ASSERT_TRUE(e->SendMandeHesabToCenter()) << qPrintable(bad.join(u'|'));
    EXPECT_EQ(progress, (QList<int>{13, 25, 38, 50, 63, 75, 88, 100}));
    ASSERT_EQ(centre.balances.size(), 8);
    EXPECT_EQ(centre.balances[0], u"A|1104|صندوق|100");
    EXPECT_EQ(centre.balances[7], u"A|5101|سرمایه|-50");
    EXPECT_EQ(good.mid(1),
              (QStringList{QStringLiteral("شروع فرایند ارسال مانده حسابها به مرکز"),
                           QStringLiteral("تمامی مانده حسابها به درستی برای مرکز ارسال شد")}));

    centre.balanceAnswers = {1, -3};
    const qsizetype from = centre.calls().size();
    EXPECT_FALSE(e->SendMandeHesabToCenter());
    EXPECT_EQ(opsSince(from).count(u"BrSetAccMandeh"), 2);
    EXPECT_TRUE(bad.join(u'|').contains(QStringLiteral("BrSetAccMandehResult  : -3")));
    EXPECT_EQ(good.last(), u"فرایند ارسال مانده حسابها به مرکز با شکست مواجه شد");
}

// Three postings, the second refused: the first marked sent, the others wait in order for the
// next run; a posting whose flag is null is never picked up.
TEST_P(BranchReports, ARefusedPostingEndsTheWalkAndWaits)
{
    posting(11, "TH");
    posting(12, "TD");
    posting(13, "SB");
    posting(14, "BB", nullptr);
    centre.postingAnswers = {1, -1};
    auto e = engine();
    EXPECT_FALSE(e->SendDirectInSanadToCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DirectInSanad WHERE SDtoCnt = 1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT D_Nu FROM DirectInSanad WHERE SDtoCnt = 1")), 11);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DirectInSanad WHERE SDtoCnt = 1 AND "
                                   "SDtoCntDate IS NOT NULL")),
              1);
    EXPECT_TRUE(bad.join(u'|').contains(QStringLiteral("ارسال عملیات  شماره 12با مشکل مواجه شد")));
    EXPECT_EQ(good.last(), u"عملیات ارسال اسناد حسابداری خودکار به مرکز با شکست مواجه شد");
    ASSERT_EQ(centre.postings.size(), 1);
    EXPECT_EQ(centre.postings[0], u"11|TH|1105|1104|بانک|صندوق|2026/12/15|1250.5|شرح|77");

    EXPECT_TRUE(e->SendDirectInSanadToCenter());
    EXPECT_EQ(centre.postings.size(), 3);
    EXPECT_TRUE(centre.postings[1].startsWith(u"12|TD"));
    EXPECT_TRUE(centre.postings[2].startsWith(u"13|SB"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DirectInSanad WHERE SDtoCnt = 1")), 3);

    good.clear();
    EXPECT_TRUE(e->SendDirectInSanadToCenter());
    EXPECT_EQ(good.mid(1),
              (QStringList{QStringLiteral("هیچ عملیات خودکاری برای ارسال به مرکز وجود ندارد"),
                           QStringLiteral("عملیات ارسال اسناد حسابداری خودکار به مرکز به درستی "
                                          "انجام شد")}));
    EXPECT_EQ(centre.postings.size(), 3);
}

// Four payment documents for the centre, the second refused: one message box, the other three
// marked sent, no closing text; one not meant for the centre is never sent.
TEST_P(BranchReports, ARefusedNoticeStaysUnsentWhileTheOthersGo)
{
    for (int nu = 1; nu <= 4; ++nu)
        payment(nu);
    payment(5, 0);
    centre.noticeAnswers = {1, -1};
    auto e = engine();
    EXPECT_FALSE(e->SendPVajhListToCenter());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("در ارسال پرداختی ها خطایی پیش آمده است .")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Vajh WHERE SdToCnt = 1 AND "
                                   "sdToCntDate IS NOT NULL")),
              3);
    EXPECT_EQ(count(QStringLiteral("SELECT Nu_Vajh FROM H_Vajh WHERE SdToCnt = 0 AND isForCnt = "
                                   "1")),
              2);
    EXPECT_FALSE(good.contains(QStringLiteral("لیست پرداخت وجه به مرکز بدرستی ارسال شد")));
    EXPECT_EQ(progress, (QList<int>{25, 50, 75, 100}));
    ASSERT_EQ(centre.notices.size(), 3);
    EXPECT_EQ(centre.notices[0], u"1|2026/12/16|1000|پرداخت");

    EXPECT_TRUE(e->SendPVajhListToCenter());
    EXPECT_EQ(centre.notices.size(), 4);
    EXPECT_TRUE(centre.notices[3].startsWith(u"2|"));
    EXPECT_EQ(good.last(), u"لیست پرداخت وجه به مرکز بدرستی ارسال شد");
}

// An answer without its result is not a sending: the posting and the notice stay unsent.
TEST_P(BranchReports, AnAnswerWithoutResultMarksNothing)
{
    posting(11, "TH");
    payment(1);
    centre.script(QStringLiteral("BrSetDsInSanad"), {});
    centre.script(QStringLiteral("BrNoticetoPayVajh"), {});
    auto e = engine();
    EXPECT_FALSE(e->SendDirectInSanadToCenter());
    EXPECT_FALSE(e->SendPVajhListToCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DirectInSanad WHERE SDtoCnt = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Vajh WHERE SdToCnt = 1")), 0);
    EXPECT_TRUE(
        bad.join(u'|').contains(QStringLiteral("خطا در ارسال داده های مربوط به پرداختی ها")));
}

// Kill trials ----------------------------------------------------------------------------------

// The documents of trial `t`: three receipts of two lines and a return of one of their goods.
void trialDocuments(FakeCentre& c, int t)
{
    for (int k = 0; k < 3; ++k) {
        const int n = t * 10 + k;
        c.receipts << receipt(
            1000 + n, {line(n % 2 ? "0011" : "0012", "2", "1500"), line("0013", "1", "2500")});
    }
    Doc r = receipt(5000 + t, {line("0013", "1", "2500")}, "BKH");
    c.issues << r;
}

// The centre's durable reports: each line of the file a receipt (R) or issue (H) number.
void loadReports(FakeCentre& c, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QList<QByteArray> p = l.split(' ');
        if (p.size() != 2 || (p[0] != "R" && p[0] != "H"))
            continue;
        (p[0] == "R" ? c.receiptReports : c.issueReports) << FakeCentre::Report{p[1].toInt(), 0, 0};
    }
}

// The child's side of a kill trial: a fake centre of its own (its durable file the parent's,
// prepared by `prepare`) on the parent's database, "ready" once listening, then `run`.
void runChild(const std::function<void(FakeCentre&)>& prepare,
              const std::function<void(TBranchSyncData&)>& run)
{
    db::Connection y(test::ChildConnectionSettings());
    y.open();
    useFakeCentre();
    FakeCentre c;
    c.reportFile = test::ChildValue("TAVRIK_DOCS_REPORTS");
    prepare(c);
    db::Query(y, QStringLiteral("UPDATE branch.Br_Option SET CrPort = :P"))
        .bind(QStringLiteral("P"), QString::number(QUrl(c.base()).port()))
        .exec();
    TBranchSyncData e(y, true);
    e.ShowBox = [](const QString&) {};
    std::printf("ready\n");
    std::fflush(stdout);
    run(e);
    std::printf("done\n");
    std::fflush(stdout);
}

// The parent's side: `trials` children of test `child`, each after `before(t)`, killed with
// SIGKILL at a random moment up to `maxMs` after it is ready; the number killed before done.
int killTrials(QProcessEnvironment env, const char* child, int trials, int maxMs,
               const std::function<void(int)>& before)
{
    int killedMidway = 0;
    for (int t = 0; t < trials; ++t) {
        before(t);
        env.insert(QStringLiteral("TAVRIK_DOCS_TRIAL"), QString::number(t));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BranchDocsChild.") + QLatin1String(child)});
        if (!p.waitForStarted(30000)) {
            ADD_FAILURE() << "trial " << t << " did not start";
            return killedMidway;
        }
        QByteArray out;
        while (!out.contains("ready\n") && p.state() == QProcess::Running &&
               p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        if (!out.contains("ready\n")) {
            ADD_FAILURE() << "trial " << t << " never ready";
            return killedMidway;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(5, maxMs));
        out += p.readAllStandardOutput();
        if (!out.contains("done\n"))
            ++killedMidway;
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
    }
    return killedMidway;
}

// A kill trial's durable file for the centre and the children's environment naming it.
struct TrialFiles
{
    explicit TrialFiles(const db::ConnectionSettings& s)
        : file(dir.filePath(QStringLiteral("taken.txt"))), env(test::ChildEnvironment(s))
    {
        env.insert(QStringLiteral("TAVRIK_DOCS_REPORTS"), file);
    }
    QTemporaryDir dir;
    QString file;
    QProcessEnvironment env;
};

// The lines of the centre's durable file.
QSet<QString> takenLines(const QString& file)
{
    QSet<QString> out;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty())
                out.insert(QString::fromLatin1(l));
    return out;
}

bool isChild()
{
    return !test::ChildValue("TAVRIK_DOCS_TRIAL").isEmpty();
}

// The child: trial TAVRIK_DOCS_TRIAL's documents, until the parent kills it.
TEST(BranchDocsChild, RunsTheDocumentExchange)
{
    if (!isChild())
        GTEST_SKIP() << "run by the kill trials only";
    runChild(
        [](FakeCentre& c) {
            const int trial = test::ChildValue("TAVRIK_DOCS_TRIAL").toInt();
            for (int t = 0; t <= trial; ++t)
                trialDocuments(c, t);
            loadReports(c, c.reportFile);
        },
        [](TBranchSyncData& e) {
            e.GetResidListFromCenter();
            e.GetHavalehListFromCenter();
        });
}

// Thirty kills at random moments of the exchange, each trial bringing new documents; then a
// run to the end. Every document is made once and reported once, nothing the centre did not
// take is marked reported, and the books add up.
TEST_P(BranchDocs, AKilledExchangeNeitherLosesNorDoublesADocument)
{
    constexpr int kTrials = 30;
    const TrialFiles files(year().settings());
    const QString& reports = files.file;
    const Quantity before11 = stock("0011"), before12 = stock("0012"), before13 = stock("0013");
    const int killedMidway =
        killTrials(files.env, "RunsTheDocumentExchange", kTrials, 600, [](int) {});
    EXPECT_GE(killedMidway, kTrials / 3); // the kills met the exchange, not only its end

    FakeCentre c;
    c.reportFile = reports;
    for (int t = 0; t < kTrials; ++t)
        trialDocuments(c, t);
    loadReports(c, reports);
    year().execute(
        QStringLiteral("UPDATE branch.Br_Option SET CrPort = '%1'").arg(QUrl(c.base()).port()));
    {
        TBranchSyncData e(year(), true);
        e.ShowBox = [](const QString&) {};
        EXPECT_TRUE(e.GetResidListFromCenter());
        EXPECT_TRUE(e.GetHavalehListFromCenter());
    }
    loadReports(centre, reports);
    // Every document reported once, and made once.
    EXPECT_EQ(centre.receiptReports.size(), 3 * kTrials);
    EXPECT_EQ(centre.issueReports.size(), kTrials);
    QSet<int> numbers;
    for (const auto& r : centre.receiptReports)
        numbers.insert(r.centreNumber);
    EXPECT_EQ(numbers.size(), 3 * kTrials);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_KH")), 3 * kTrials);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_BKH")), kTrials);
    // A document is marked reported only when the centre recorded its report (a kill between
    // the centre's record and the branch's mark leaves it unmarked, and never listed again).
    QSet<QString> recorded;
    for (const auto& r : centre.receiptReports)
        recorded.insert(QStringLiteral("R%1").arg(r.centreNumber));
    for (const auto& r : centre.issueReports)
        recorded.insert(QStringLiteral("H%1").arg(r.centreNumber));
    db::Query q(year(), QStringLiteral("SELECT Cnt_Kind, Cnt_Nu, Reported FROM BrCntReceived"));
    q.exec();
    int rows = 0;
    while (q.next()) {
        ++rows;
        const QString key =
            (q.at(0).toString() == u"KH" ? QStringLiteral("R") : QStringLiteral("H")) +
            q.at(1).toString();
        EXPECT_TRUE(recorded.contains(key)) << qPrintable(key);
    }
    EXPECT_EQ(rows, 4 * kTrials);
    // Each trial: 2 x (0011 or 0012) in by receipt, 3 of 0013 in and 1 out.
    EXPECT_EQ(stock("0011") + stock("0012") + stock("0013"),
              before11 + before12 + before13 + Quantity::fromWhole(6 * kTrials + 2 * kTrials));
    expectBooksAddUp();
}

// The child of the senders' trials: the postings and notices not yet sent, against a fake
// centre that answers each a little late, until the parent kills it.
TEST(BranchDocsChild, RunsTheSenders)
{
    if (!isChild())
        GTEST_SKIP() << "run by the kill trials only";
    runChild([](FakeCentre& c) { c.reportDelayMs = 15; },
             [](TBranchSyncData& e) {
                 e.SendDirectInSanadToCenter();
                 e.SendPVajhListToCenter();
             });
}

// Thirty kills while postings and notices are sent, each trial bringing new ones; then a run to
// the end. Nothing is left unsent, and nothing is marked sent that the centre did not take.
TEST_P(BranchReports, AKilledSendingMarksOnlyWhatTheCentreTook)
{
    constexpr int kTrials = 30;
    const TrialFiles files(year().settings());
    const QString& file = files.file;
    const int killedMidway = killTrials(files.env, "RunsTheSenders", kTrials, 200, [this](int t) {
        for (int k = 0; k < 4; ++k) {
            posting(100 * t + k, "TH");
            payment(100 * t + k);
        }
    });
    EXPECT_GE(killedMidway, kTrials / 3);

    // What the centre took before the last run: every row marked sent is among it.
    auto marked = [this](const QString& sql, const char* prefix) {
        QSet<QString> out;
        db::Query q(year(), sql);
        q.exec();
        while (q.next())
            out.insert(QString::fromLatin1(prefix) + q.at(0).toString());
        return out;
    };
    const QSet<QString> before = takenLines(file);
    const QSet<QString> sentBefore =
        marked(QStringLiteral("SELECT D_Nu FROM DirectInSanad WHERE SDtoCnt = 1"), "P ") +
        marked(QStringLiteral("SELECT Nu_Vajh FROM H_Vajh WHERE SdToCnt = 1"), "N ");
    for (const QString& k : sentBefore)
        EXPECT_TRUE(before.contains(k)) << qPrintable(k);

    FakeCentre c;
    c.reportFile = file;
    year().execute(
        QStringLiteral("UPDATE branch.Br_Option SET CrPort = '%1'").arg(QUrl(c.base()).port()));
    {
        TBranchSyncData e(year(), true);
        e.ShowBox = [](const QString&) {};
        EXPECT_TRUE(e.SendDirectInSanadToCenter());
        EXPECT_TRUE(e.SendPVajhListToCenter());
    }
    // Everything sent and taken; a row sent again after a kill is one the branch had not marked.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DirectInSanad WHERE SDtoCnt = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM H_Vajh WHERE SdToCnt = 0")), 0);
    const QSet<QString> after = takenLines(file);
    EXPECT_EQ(after.size(), 2 * 4 * kTrials);
    QStringList again;
    for (const QString& k : c.postings)
        again << QStringLiteral("P ") + k.section(u'|', 0, 0);
    for (const QString& k : c.notices)
        again << QStringLiteral("N ") + k.section(u'|', 0, 0);
    for (const QString& k : again)
        EXPECT_FALSE(sentBefore.contains(k)) << qPrintable(k);
}

// The child of the shifts' trials: the closed shifts not yet sent, against a fake centre that
// answers each call a little late, until the parent kills it.
TEST(BranchDocsChild, SendsTheClosedShifts)
{
    if (!isChild())
        GTEST_SKIP() << "run by the kill trials only";
    runChild([](FakeCentre& c) { c.reportDelayMs = 10; },
             [](TBranchSyncData& e) { e.SendCloseAllShiftDataToCenter(); });
}

// Thirty kills while closed shifts go in batches, each trial closing a new shift; then a run
// to the end. Every shift is sent with its summary, and none is marked sent whose invoices or
// summary the centre did not issue.
TEST_P(BranchShifts, AKilledShiftSendingMarksOnlyWhatTheCentreIssued)
{
    constexpr int kTrials = 30;
    const TrialFiles files(year().settings());
    const QString& file = files.file;
    const int killedMidway = killTrials(files.env, "SendsTheClosedShifts", kTrials, 150,
                                        [this](int t) { closedShift(100 + t, 25); });
    EXPECT_GE(killedMidway, kTrials / 3);

    const QSet<QString> before = takenLines(file);
    QSet<int> markedBefore;
    {
        db::Query q(year(), QStringLiteral("SELECT PSH_HID, SToCnt, SumToCnt FROM Pos_ShiftD "
                                           "WHERE PSH_HID >= 100"));
        q.exec();
        while (q.next()) {
            const QString id = q.at(0).toString();
            if (q.at(1).toInt() == 1) {
                markedBefore.insert(q.at(0).toInt());
                EXPECT_TRUE(before.contains(QStringLiteral("F ") + id)) << qPrintable(id);
            }
            if (q.at(2).toInt() == 1) {
                EXPECT_TRUE(before.contains(QStringLiteral("M ") + id)) << qPrintable(id);
            }
        }
    }

    FakeCentre c;
    c.reportFile = file;
    year().execute(
        QStringLiteral("UPDATE branch.Br_Option SET CrPort = '%1'").arg(QUrl(c.base()).port()));
    {
        TBranchSyncData e(year(), true);
        QStringList failures;
        e.ShowBox = [&failures](const QString& t) { failures << t; };
        e.OnBadMessage = [&failures](const QString& t) { failures << t; };
        e.OnGoodMessage = [&failures](const QString& t) { failures << t; };
        EXPECT_TRUE(e.SendCloseAllShiftDataToCenter()) << qPrintable(failures.join(u'|'));
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftD WHERE SToCnt = 0 OR SumToCnt "
                                   "= 0")),
              0);
    const QSet<QString> after = takenLines(file);
    for (int t = 0; t < kTrials; ++t) {
        EXPECT_TRUE(after.contains(QStringLiteral("F %1").arg(100 + t))) << t;
        EXPECT_TRUE(after.contains(QStringLiteral("M %1").arg(100 + t))) << t;
    }
    // A shift marked sent is not sent again.
    for (const auto& i : c.shiftInvoices)
        EXPECT_FALSE(markedBefore.contains(i.shift)) << i.shift;
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(BranchDocs);
TAVRIK_INSTANTIATE_DB_TEST(BranchShifts);
TAVRIK_INSTANTIATE_DB_TEST(BranchReports);
