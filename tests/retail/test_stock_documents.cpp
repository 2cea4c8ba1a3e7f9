// The counter's documents and the warehouse documents share one stock posting, on both
// engines: a sale writes its warehouse issue document, a sales return its receipt document, a
// deleted sale takes its document with it, and after a mixed run of sales, a return, a
// deletion and receipts and issues corrected and cancelled by hand the stock of every goods in
// every warehouse is the sum of its Kardex rows.
#include "common/Clock.h"
#include "database/Schema.h"
#include "database/procedures/login_setup.h"
#include "database/procedures/posting_ghabz.h"
#include "documents/WarehouseDoc.h"
#include "documents/procedures/kardex.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "retail/procedures/retail_correction.h"
#include "tests/retail/test_issue_fixture.h"

#include <QMap>
#include <QRegularExpression>
#include <functional>

using namespace tavrik;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// Runs sales, returns, deletions, conversions and warehouse documents written by hand against one
// year database and checks that stock, Kardex rows, vouchers and number counters still agree.
// SetUp adds the cashier's rights, the accounts and a customer and opens the shift that sell(),
// giveBack() and deleteSale() pass on. These helpers and hand() go through the program's own
// procedures and hand back a number or an answer, which the tests use to find, correct or delete
// the documents. kardexByDocument() and brokenBooks() turn the resulting books into values that
// can be compared whole.
class StockDocuments : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        // Cashier 7 gets a group with its capabilities, and customer 5 is tied to account
        // 11030005. giveBack() passes these same codes to the return procedure, so they have to
        // stay in step with it.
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
        // One shift over the whole day, in a schedule from yesterday to tomorrow, so the tests do
        // not depend on the hour at which they run.
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        shift = database::OpenShift(year(), rows.shiftRowIds.at(0), today);
    }

    // Puts the goods into a temporary invoice and issues it, and returns the counter number it was
    // given. An ASSERT cannot be used in a function that returns a value, so a failed issue is
    // only recorded here and the caller still gets R_Nu; the tests check that number themselves.
    int sell(std::initializer_list<Goods> goods)
    {
        const qint64 id = invoice(*serverStore, goods);
        auto is = issuer(*serverStore, id);
        is->station.shiftId = shift;
        test::ScriptedAnswerer answers;
        // The answer has to be queued before AutoIssue(), which may ask while it runs.
        answers.answerMessage(mrNo);
        EXPECT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
        return is->R_Nu;
    }
    // The caller chooses the number of the return, and the goods reach the procedure through a
    // temporary invoice whose id is TmpId. The result is the procedure's return value, which the
    // tests take as success when it is not negative.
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
    // Del_F_Store of counter invoice `rNu`: its answer.
    int deleteSale(int rNu)
    {
        StoredProc del(year(), QStringLiteral("Del_F_Store;1"));
        del.param(QStringLiteral("R_Nu")) = rNu;
        del.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        del.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        del.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        del.execProc();
        return del.returnValue();
    }
    // Writes a document with one line in warehouse 001 and moves the stock for it, then returns
    // the document's number. The type alone decides whether the goods come in or go out; the
    // quantity is given as positive in both cases.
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
        // The header that comes back carries the number the document was given, and the movements
        // are built from it. With the header as it was before the call, the Kardex rows could not
        // name their document.
        h = database::WriteGhabz(year(), h, {l});
        database::PostStockMovements(year(), h.date, database::GhabzMovements(h, {l}));
        // One commit covers the document and its movements, so neither is stored without the
        // other.
        tr.commit();
        return h.number;
    }
    // Counts warehouse documents by the kind and number of the document they were written for. The
    // kind is needed because a sale and a return can both be number 1.
    int documentsOf(const char* krKind, int docNu)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM H_Ghabz WHERE Kr_Kind = :K AND "
                                            "Doc_Nu = :N"),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(krKind))},
                              {QStringLiteral("N"), Value(docNu)}})
            .toInt();
    }
    // Set as the last step of SetUp, because it needs the schedule rows written just before.
    qint64 shift = 0;
};

// Of 0001, 2 are sold, 1 comes back and 5 are received and corrected to 3.125, a net +2.125. Of
// 0007 only the 1.5 of the first sale stays out, since the second sale and the issue are both
// undone. The test does not check these totals but that Inventory and Kardex agree on them.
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
    // The warehouse document has a number of its own, separate from the sale's, and the slip
    // functions want that one.
    const int issueNu = Query::scalar(year(), QStringLiteral("SELECT NuGhabz FROM H_Ghabz WHERE "
                                                             "Kr_Kind = 'RE' AND Doc_Nu = %1")
                                                  .arg(sale))
                            .toInt();
    const auto issueDoc = documents::LoadSlip(year(), app::ED_Havaleh_Kala, issueNu);
    ASSERT_TRUE(issueDoc);
    EXPECT_EQ(issueDoc->ghKind, database::GhabzKind::RetailSale);
    EXPECT_EQ(documents::StoredSlipLines(year(), app::ED_Havaleh_Kala, issueDoc->id).size(), 2);
    // A slip that belongs to a sale is refused with -2, while the issue written by hand further
    // down is deleted with the answer 1.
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
    // Checked before the deletion, so that the 0 afterwards means the document was removed and not
    // that it was never written.
    ASSERT_EQ(documentsOf("RE", second), 1);
    ASSERT_EQ(deleteSale(second), database::DeleteAnswer::Deleted);
    EXPECT_EQ(documentsOf("RE", second), 0);

    // Documents by hand: a receipt corrected, an issue cancelled.
    const int receipt = hand(database::GhabzType::Receipt, "0001", "5");
    const int out = hand(database::GhabzType::Issue, "0007", "0.5");
    // A correction works on a copy: CreateSlipCopy() gives the id of a temporary copy,
    // UpdateSlipLine() changes a line there, and CorrectSlip() puts the copy in place of the
    // stored slip with that number. The stock must then follow the difference, here 3.125 instead
    // of 5.
    const int tmp = CreateSlipCopy(year(), app::ED_Resid_Kala, receipt);
    ASSERT_GT(tmp, 0);
    UpdateSlipLine(year(), tmp, CopySlipLines(year(), tmp).at(0).rowId,
                   {QStringLiteral("001"), QStringLiteral("0001"), qty("3.125"), {}, {}, {}, {}});
    ASSERT_EQ(
        CorrectSlip(year(), app::ED_Resid_Kala, tmp, receipt, {}, QStringLiteral("1101"), {}, {}),
        1);
    ASSERT_EQ(documents::DeleteSlip(year(), app::ED_Havaleh_Kala, out), 1);

    // COALESCE makes a goods without Kardex rows count as 0, so a stock that has no movement
    // behind it is reported instead of being compared with null.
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
    // Without this the loop would also pass on an empty result.
    EXPECT_GT(rows, 10);
}

// A conversion of one piece of 0001 into two of 0007, numbered `number`.
int convert(db::Connection& y, int number)
{
    // Stores one side of the conversion as a temporary header with a single line and returns the
    // header's id, which is how the procedure finds the goods.
    const auto header = [&y](const char* goods, const char* q, const char* price) {
        Query h(y,
                QStringLiteral("INSERT INTO TmpHFactor (Tarikh_faktor) VALUES (:D) RETURNING Id"));
        h.bind(QStringLiteral("D"), Clock::now());
        // There is no exec() before this, so first() is what runs the insert; it also moves to the
        // returned row, from which the id is read.
        h.first();
        const qint64 id = h.at(0).toInt64();
        // Ends the reading of the returned row before the next statement runs on the same
        // connection.
        h.close();
        Query(y, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, Price) "
                                "VALUES (:Id, '001', :K, :Q, :P)"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("K"), QString::fromLatin1(goods))
            .bind(QStringLiteral("Q"), *Quantity::parse(QString::fromLatin1(q)))
            .bind(QStringLiteral("P"), *Currency::parse(QString::fromLatin1(price)))
            .exec();
        return id;
    };
    StoredProc sp(y, QStringLiteral("Sabte_TabdilKala;1"));
    // The first side is what is given, the second what is received. Both are worth the same, 1 x
    // 720,000 and 2 x 360,000.
    sp.param(QStringLiteral("TmpId_Manf_H")) = qlonglong(header("0001", "1", "720000"));
    sp.param(QStringLiteral("TmpId_Manf_R")) = qlonglong(header("0007", "2", "360000"));
    sp.param(QStringLiteral("Sg_Nu_ManF")) = number;
    sp.param(QStringLiteral("Manf_Kind")) = QStringLiteral("Tb");
    sp.execProc();
    // The tests expect the conversion's own number back as the sign of success.
    return sp.returnValue();
}

// Each document's Kardex rows, by its series and number: how many and what they moved.
QMap<QString, QString> kardexByDocument(db::Connection& y)
{
    // A key is the series and the number, such as "GH 1", and a value reads "1 rows, in 3.125, out
    // 0". The tests spell out both forms, so a change of format here has to be made there too. As
    // whole maps are compared, a missing, an extra and a changed document all show up.
    QMap<QString, QString> out;
    Query q(y, QStringLiteral("SELECT Doc_Kind, Doc_Nu, COUNT(*), SUM(Kr_In), SUM(Kr_Out) FROM "
                              "Kardex GROUP BY Doc_Kind, Doc_Nu"));
    q.exec();
    while (q.next())
        out.insert(q.at(0).toString() + u' ' + QString::number(q.at(1).toInt()),
                   QStringLiteral("%1 rows, in %2, out %3")
                       .arg(q.at(2).toInt())
                       .arg(q.at(3).toQuantity().toString(), q.at(4).toQuantity().toString()));
    return out;
}

// The stock rows that are not the sum of their Kardex rows, and the vouchers that do not
// balance.
QStringList brokenBooks(db::Connection& y)
{
    // An empty list means that the books agree. Otherwise each entry names the warehouse and goods
    // or the voucher at fault, so a failed comparison prints where to look.
    QStringList broken;
    Query m(y, QStringLiteral("SELECT I.A_Code, I.K_Code, I.Mojodi, (SELECT COALESCE(SUM(Kr_In - "
                              "Kr_Out), 0) FROM Kardex K WHERE K.A_Code = I.A_Code AND K.K_Code = "
                              "I.K_Code) AS Kr FROM Inventory I"));
    m.exec();
    while (m.next())
        if (m[u"Mojodi"].toQuantity() != m[u"Kr"].toQuantity())
            broken << QStringLiteral("stock %1/%2").arg(m.at(0).toString(), m.at(1).toString());
    // Each voucher is summed over its own lines, so two vouchers that are wrong in opposite
    // directions do not cancel out.
    Query v(y, QStringLiteral("SELECT Num, SUM(BEDEH), SUM(BESTAN) FROM Sanad GROUP BY Num"));
    v.exec();
    while (v.next())
        if (v.at(1).toCurrency() != v.at(2).toCurrency())
            broken << QStringLiteral("voucher %1").arg(v.at(0).toInt());
    return broken;
}

// The series number their documents independently, so "number 1" alone names a receipt, a sale, a
// return and a conversion. The test changes one document at a time and requires the rows of all
// the others to stay as they were, which fails if any step looks rows up by number only.
TEST_P(StockDocuments, DocumentsOfEverySeriesShareNumbersAndOnlyTheirOwnRowsMove)
{
    year().execute(QString::fromUtf8(
        "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES ('1107', "
        "'کالای در جریان تبدیل', 4, 0), ('1108', 'ارسالی به تبدیل', 4, 0), ('1109', 'دریافتی از "
        "تبدیل', 4, 0)"));
    // Has to come before the first convert(), whose postings go to these accounts.
    year().execute(QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', "
                                  "Acc_Tabdil_Ersal = '1108', Acc_Tabdil_Daryaft = '1109'"));
    // Number 1 of every series: a receipt by hand, a counter sale, a sales return and a
    // conversion; number 2 of the warehouse documents is an issue, and so is a conversion's.
    const int receipt = hand(database::GhabzType::Receipt, "0001", "5");
    const int issue = hand(database::GhabzType::Issue, "0007", "0.5");
    // The numbers are asserted because the keys and patterns below have 1 and 2 written into them.
    ASSERT_EQ(receipt, 1);
    ASSERT_EQ(issue, 2);
    const int sale = sell({{"0001", "2", "720000"}, {"0007", "1.5", "11500000"}});
    ASSERT_EQ(sale, 1);
    ASSERT_GE(giveBack(1, {{"0001", "1", "720000"}}), 0);
    ASSERT_EQ(convert(year(), 1), 1);
    ASSERT_EQ(convert(year(), 2), 2);
    const QMap<QString, QString> before = kardexByDocument(year());
    // These keys have to exist at the start: removing a key that is not in the map does nothing,
    // and a case that expects a deletion would then prove little.
    for (const char* key : {"GH 1", "GH 2", "RE 1", "BFO 1", "MF 1", "MF 2"})
        ASSERT_TRUE(before.contains(QString::fromLatin1(key))) << key;
    // The books are in order before the first case, so a fault found later comes from that case.
    ASSERT_EQ(brokenBooks(year()), QStringList());
    // The kardex names each movement's own document: 0007 came in by conversions 1 and 2 and
    // went out by issue 2 and sale 1; no conversion is shown as a warehouse document.
    QStringList shown;
    for (const database::KardexMovement& m : database::Kardex_Kala(
             year(), QStringLiteral("001"), QStringLiteral("0007"), QDate(), QDate()))
        shown << QStringLiteral("%1 %2").arg(m.NuGhabz).arg(m.NOTE);
    EXPECT_TRUE(shown.contains(QStringLiteral("0 تبديل کالا شماره 1")))
        << qPrintable(shown.join(u'|'));
    EXPECT_TRUE(shown.contains(QStringLiteral("0 تبديل کالا شماره 2")))
        << qPrintable(shown.join(u'|'));
    // Only issue 2 may begin with "2 ". If conversion 2 were shown with its number as a warehouse
    // document, there would be two matches.
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^2 "))).size(), 1)
        << qPrintable(shown.join(u'|'));

    using documents::CopySlipLines;
    using documents::CorrectSlip;
    using documents::CreateSlipCopy;
    using documents::UpdateSlipLine;
    // Takes the stored slip through copy, change and correction. When no copy can be made its
    // answer is returned; that is zero or less and so never passes for the 1 the cases expect.
    const auto correct = [this](documents::SlipKind kind, int number, const char* goods,
                                const char* q) {
        const int tmp = CreateSlipCopy(year(), kind, number);
        if (tmp <= 0)
            return tmp;
        UpdateSlipLine(year(), tmp, CopySlipLines(year(), tmp).at(0).rowId,
                       {QStringLiteral("001"), QString::fromLatin1(goods), qty(q), {}, {}, {}, {}});
        return CorrectSlip(year(), kind, tmp, number, {}, QStringLiteral("1101"), {}, {});
    };
    struct Case
    {
        const char* what;
        const char* document; // whose rows change
        const char* after;    // its rows afterwards, or null for none
        std::function<int()> act;
    };
    // Every case answers 1 for success. Those on the same document do not build on each other:
    // "receipt 1 deleted" meets the receipt with its original 5, not the corrected 3.125.
    const Case cases[] = {
        {"receipt 1 corrected", "GH 1", "1 rows, in 3.125, out 0",
         [&] { return correct(app::ED_Resid_Kala, receipt, "0001", "3.125"); }},
        {"receipt 1 deleted", "GH 1", nullptr,
         [&] { return documents::DeleteSlip(year(), app::ED_Resid_Kala, receipt); }},
        {"issue 2 corrected", "GH 2", "1 rows, in 0, out 0.25",
         [&] { return correct(app::ED_Havaleh_Kala, issue, "0007", "0.25"); }},
        {"issue 2 deleted", "GH 2", nullptr,
         [&] { return documents::DeleteSlip(year(), app::ED_Havaleh_Kala, issue); }},
        {"sale 1 deleted", "RE 1", nullptr,
         [&] {
             const int rv = deleteSale(sale);
             // Deleting a sale has its own success code, which is turned into the 1 that the loop
             // checks; any other answer is passed on, so it appears in the failure.
             return rv == database::DeleteAnswer::Deleted ? 1 : rv;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::Transaction undo(year()); // each case starts from the same documents
        ASSERT_EQ(c.act(), 1);
        // The expectation is the whole earlier state with one entry replaced or removed. When
        // receipt 1 is deleted, for example, "RE 1", "BFO 1" and "MF 1" must all still be there
        // unchanged.
        QMap<QString, QString> expected = before;
        if (c.after)
            expected[QString::fromLatin1(c.document)] = QString::fromLatin1(c.after);
        else
            expected.remove(QString::fromLatin1(c.document));
        EXPECT_EQ(kardexByDocument(year()), expected);
        EXPECT_EQ(brokenBooks(year()), QStringList());
        // Both checks read inside the transaction; after the rollback the change would no longer
        // be visible.
        undo.rollback();
    }
}

// The rows are first written with their series and remembered, then stripped of it, and the
// upgrade step has to find the same series again from what is left. Equal numbers make this hard:
// receipt 1 and conversion 1 both bring goods in, issue 2 and conversion 2 both take goods out.
TEST_P(StockDocuments, TheUpgradeNamesTheDocumentOfEveryEarlierRowAndSettlesTheCounters)
{
    year().execute(QString::fromUtf8(
        "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES ('1107', "
        "'a', 4, 0), ('1108', 'b', 4, 0), ('1109', 'c', 4, 0)"));
    year().execute(QStringLiteral("UPDATE AutoCode SET Acc_Tabdil_Mojodi = '1107', "
                                  "Acc_Tabdil_Ersal = '1108', Acc_Tabdil_Daryaft = '1109'"));
    // Receipt 1 and conversion 1 receive, issue 2 and conversion 2 issue, under one moment when
    // the clock allows; conversion 3 meets no document; a sale and a return.
    ASSERT_EQ(hand(database::GhabzType::Receipt, "0001", "5"), 1);
    ASSERT_EQ(hand(database::GhabzType::Issue, "0007", "0.5"), 2);
    for (int n : {1, 2, 3})
        ASSERT_EQ(convert(year(), n), n);
    ASSERT_GT(sell({{"0001", "2", "720000"}}), 0);
    ASSERT_GE(giveBack(1, {{"0001", "1", "720000"}}), 0);
    const QMap<QString, QString> keyed = kardexByDocument(year());

    // As an older version left them: no series, counters that counted every take.
    year().execute(QStringLiteral("UPDATE Kardex SET Doc_Kind = NULL"));
    year().execute(QStringLiteral("UPDATE H_Ghabz SET Doc_Kind = NULL"));
    // Both counters are set well above the numbers in use, so that the step has to bring them
    // down.
    year().execute(QStringLiteral("UPDATE Ghabz_NumLock SET LastNum = 40"));
    year().execute(QStringLiteral("UPDATE Retail_NumLock SET LastNum = 17 WHERE Id = 1"));
    // Only the code of step 7500 is run. If the registry had no such step, nothing would run and
    // the comparison below would fail, since the rows would still be without a series.
    for (const database::SchemaStep& step :
         database::SchemaRegistry::steps(database::Area::CompanyYear))
        if (step.number == 7500) {
            db::Transaction t(year());
            step.code(year());
            t.commit();
        }
    EXPECT_EQ(kardexByDocument(year()), keyed);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM H_Ghabz WHERE Doc_Kind "
                                                   "IS NULL"))
                  .toInt(),
              0);
    // The counter has to come down from 40 to the highest number that a document really has.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT LastNum FROM Ghabz_NumLock")).toInt(),
              Query::scalar(year(), QStringLiteral("SELECT MAX(NuGhabz) FROM H_Ghabz")).toInt());
    // One sale was made, so the counter has to come down from 17 to 1.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT LastNum FROM Retail_NumLock WHERE Id = "
                                                   "1"))
                  .toInt(),
              1);
}

TEST_P(StockDocuments, ADeletedDocumentsNumberIsNeverGivenOutAgain)
{
    const int first = hand(database::GhabzType::Receipt, "0001", "5");
    const int second = hand(database::GhabzType::Issue, "0007", "0.5");
    // Both documents are gone before the next one is written, so a number worked out from the
    // documents still present would repeat an old one. The next receipt has to get second + 1.
    ASSERT_EQ(documents::DeleteSlip(year(), app::ED_Havaleh_Kala, second), 1);
    ASSERT_EQ(documents::DeleteSlip(year(), app::ED_Resid_Kala, first), 1);
    // Deleting and correcting take the numbering row without a number.
    EXPECT_EQ(hand(database::GhabzType::Receipt, "0001", "1"), second + 1);

    const int sale = sell({{"0001", "1", "720000"}});
    ASSERT_EQ(deleteSale(sale), database::DeleteAnswer::Deleted);
    // The same rule for the counter's own series: the deleted sale leaves a gap and the next one
    // is numbered after it.
    EXPECT_EQ(sell({{"0001", "1", "720000"}}), sale + 1);

    // The counters hold the last numbers given out, and a number written past a counter (by an
    // older version) is not given out again either.
    const auto lastNum = [this](const char* lock) {
        // The table name is put into the text because a bound parameter can only stand for a
        // value.
        return Query::scalar(
                   year(),
                   QStringLiteral("SELECT LastNum FROM %1 WHERE Id = 1").arg(QLatin1String(lock)))
            .toInt();
    };
    EXPECT_EQ(lastNum("Retail_NumLock"), sale + 1);
    const int top =
        Query::scalar(year(), QStringLiteral("SELECT MAX(NuGhabz) FROM H_Ghabz")).toInt();
    EXPECT_EQ(lastNum("Ghabz_NumLock"), top);
    // Moves the highest document ten numbers past the counter. From the counter alone the next
    // number would be top + 1; the expected top + 11 shows that the stored documents are looked at
    // as well.
    year().execute(
        QStringLiteral("UPDATE H_Ghabz SET NuGhabz = NuGhabz + 10 WHERE NuGhabz = %1").arg(top));
    EXPECT_EQ(hand(database::GhabzType::Issue, "0001", "1"), top + 11);
}

// The TEST_P bodies above are only patterns; they run once the suite is instantiated with its
// parameters.
TAVRIK_INSTANTIATE_DB_TEST(StockDocuments);

} // namespace
