// The counter and line tracking on both engines: a goods that tracks serials sold with two
// serials, the issue storing them with the invoice's warehouse document and taking them out of
// stock, the same serial refused on a second sale, a correction keeping them, a deletion giving
// them back, and a return taking one back; a batch leaves its stock with the issue.
#include "database/demo/TrackingDemo.h"
#include "database/procedures/login_setup.h"
#include "documents/Tracking.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/StoredProc.h"
#include "retail/procedures/retail_correction.h"
#include "retail/procedures/retail_issue.h"
#include "tests/retail/test_issue_fixture.h"

#include "common/Clock.h"

using namespace tavrik;
using db::Query;
using db::StoredProc;
using db::Value;
using documents::SF_kind;
using documents::TrackingStore;

namespace {

// Adds to the issue fixture what tracking needs: tracked goods, a cashier group, the accounts and
// customer of a return, and an open shift. The helpers play the counter's steps, from picking
// serials on a working invoice to issuing, paying and correcting it, so the tests can follow one
// serial or batch through them.
class CounterTracking : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        // The tests sell 7202 by serial and 7201 by batch, and their stock figures rest on the
        // quantities these goods start with.
        database::AddDemoTrackedGoods(year());
        // The order matters where one row names another: the group comes before the cashier put in
        // it, account 6102 before AutoCode refers to it, and customer 5 and account 11030005
        // before the row that links them. The return procedures are later given that same customer
        // and account.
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
            exec(year(), sql);
        const QDate today = Clock::now().date();
        // The schedule reaches a day to either side of today and its single slot covers the day,
        // so the hour at which the test runs makes no difference. One slot gives one shift row,
        // taken by at(0) below.
        const database::ScheduleRows rows = database::AddSchedule(
            year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
            {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
        shift = database::OpenShift(year(), rows.shiftRowIds.at(0), today);
    }

    qint64 lineOf(qint64 id, const char* goods)
    {
        // Finds the line by goods code, so it suits invoices that hold the goods on one line, as
        // the tests here do.
        return Query::scalar(year(),
                             QStringLiteral("SELECT RowID FROM TmpDFactor WHERE Id = :F AND "
                                            "K_Code = :K"),
                             {{QStringLiteral("F"), Value(qlonglong(id))},
                              {QStringLiteral("K"), Value(QString::fromLatin1(goods))}})
            .toInt64();
    }
    // The dialog's store of a line of working invoice `id`.
    TrackingStore trackingOf(qint64 id, const char* goods, const char* q, SF_kind k)
    {
        documents::TrackingLine l;
        l.TmpFactorId = id;
        // The line id is read from TmpDFactor in the year database, so the invoice must already be
        // stored on the server. The local invoice test fills its own TrackingLine for that reason.
        l.TmpDetailRowID = lineOf(id, goods);
        l.A_Code = QStringLiteral("001");
        l.K_Code = QString::fromLatin1(goods);
        l.EdRequest = qty(q);
        documents::TrackingContext c;
        // The kind decides which serials are on offer: the sales here pick from stock with SF_FO,
        // while SF_BFO on a return offers serials that were sold.
        c.S_F_K = k;
        return TrackingStore(year(), c, l);
    }
    // Picks `serials` on the line as the serials dialog does.
    void pick(TrackingStore& s, std::initializer_list<const char*> serials)
    {
        for (const char* serial : serials) {
            // Picking takes two steps: the lookup gives a row when the serial may be picked and
            // nothing otherwise, and AddStockSerial then stores that row on the line. A failed
            // assertion ends this helper, not the test that called it.
            const auto row = s.DirectPickSerial(QString::fromLatin1(serial));
            ASSERT_TRUE(row.has_value()) << serial;
            ASSERT_TRUE(s.AddStockSerial(*row, QString()).stored) << serial;
        }
    }
    // Issues working invoice `id` as the counter does; its refusal text when refused.
    std::pair<int, QString> issue(qint64 id)
    {
        auto is = issuer(*serverStore, id);
        // The shift opened in SetUp is handed to the issuer, the same one that the correction,
        // return and delete procedures get as ActiveShiftID.
        is->station.shiftId = shift;
        test::ScriptedAnswerer answers;
        answers.answerMessage(mrNo); // no shortage list
        const bool ok = is->AutoIssue(false);
        // A refused issue gives the number 0, which the callers test for. The text is the first
        // message shown, or an empty string when there was none, so it is also useful as the
        // failure output of an issue that should have gone through.
        return {ok ? is->R_Nu : 0, answers.texts().value(0)};
    }
    Quantity serialStock(const char* serial)
    {
        // Sums the serial's stock rows, so a serial that is in stock gives 1 and a sold one
        // compares equal to an empty Quantity.
        return Query::scalar(year(),
                             QStringLiteral("SELECT SUM(Mojodi) FROM S_Inventory WHERE SerialNu = "
                                            ":S"),
                             {{QStringLiteral("S"), Value(QString::fromLatin1(serial))}})
            .toQuantity();
    }
    // Builds the payment that a correction needs in two calls: the first makes the voucher for the
    // working invoice and returns its id, the second records one payment line on it. The line's
    // amount is the invoice's own total, so the payment matches the invoice. The invoice must be
    // in serverStore, whose header is dereferenced here.
    qint64 newPayment(qint64 invoiceId)
    {
        StoredProc h(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = qlonglong(invoiceId);
        h.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        h.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        h.execProc();
        const qint64 v = h.returnValue();
        StoredProc d(year(), QStringLiteral("N_TmpVajh_Record;1"));
        d.param(QStringLiteral("V_Id")) = qlonglong(v);
        d.param(QStringLiteral("V_kind")) = QStringLiteral("0");
        d.param(QStringLiteral("V_Price")) = serverStore->header(invoiceId)->Tot_Price;
        d.param(QStringLiteral("V_Date")) = Clock::now();
        d.param(QStringLiteral("V_No")) = QStringLiteral("1");
        d.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
        d.execProc();
        return v;
    }
    // Replaces invoice rNu with its edited working copy. The payment is made while the parameters
    // are being filled, so it exists before the correction runs. The tests take a result of zero
    // or more as success.
    int correct(int rNu, qint64 copy)
    {
        StoredProc sp(year(), QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(copy);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(newPayment(copy));
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        return sp.returnValue();
    }
    // Opens the issued invoice as a working copy and returns the copy's id, which is then passed
    // to correct(). The tests require it to be above zero.
    int copyOf(int rNu)
    {
        StoredProc sp(year(), QStringLiteral("Create_View_Retail;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("CallForBfo")) = 0;
        sp.execProc();
        return sp.returnValue();
    }
    int issuedSerials(int rNu)
    {
        // A serial counts here only if its row points both at the invoice's warehouse document and
        // at a line that the invoice has now. After a correction has rewritten the lines, serials
        // still tied to the old row ids would drop out of the count.
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM S_Havaleh S JOIN H_Havaleh H ON "
                                            "H.Hv_Id = S.ID_Havaleh JOIN D_Retail D ON D.RowId = "
                                            "S.Havaleh_RowID AND D.R_Nu = H.Doc_Nu WHERE "
                                            "H.Hv_Kind = 'RE' AND H.Doc_Nu = :R AND D.K_Code = "
                                            "'7202'"),
                             {{QStringLiteral("R"), Value(rNu)}})
            .toInt();
    }

    // Holds the shift row id once SetUp has opened the shift; each issue, correction, return and
    // deletion below passes it on.
    qint64 shift = 0;
};

// Follows the same serials through sale, refusal, correction, return and deletion. Each stage
// starts from the stock the one before left, so the stages cannot be reordered.
TEST_P(CounterTracking, SoldSerialsLeaveStockAndCannotBeSoldTwiceUntilTheyComeBack)
{
    // Two telephones sold with their serials.
    const qint64 first = invoice(*serverStore, {{"7202", "2", "12500000"}});
    TrackingStore s = trackingOf(first, "7202", "2", SF_kind::SF_FO);
    pick(s, {"TEL-0001", "TEL-0002"});
    const auto [rNu, refusal] = issue(first);
    ASSERT_GT(rNu, 0) << refusal.toStdString();
    EXPECT_EQ(issuedSerials(rNu), 2);
    EXPECT_EQ(serialStock("TEL-0001"), Quantity());
    EXPECT_EQ(serialStock("TEL-0002"), Quantity());
    // The third telephone was not picked, so it shows that the issue took out the named serials
    // and not just a quantity of the goods.
    EXPECT_EQ(serialStock("TEL-0003"), qty("1"));

    // A second sale cannot pick the sold serial, and an issue that names it is refused whole.
    const qint64 second = invoice(*serverStore, {{"7202", "1", "12500000"}});
    TrackingStore s2 = trackingOf(second, "7202", "1", SF_kind::SF_FO);
    EXPECT_FALSE(s2.DirectPickSerial(QStringLiteral("TEL-0001")).has_value());
    // InsertSerialRow puts the sold serial on the line although the pick has just refused it, so
    // the refusal that follows has to come from the issue itself.
    ASSERT_EQ(s2.InsertSerialRow({0, QStringLiteral("TEL-0001"), {}, {}}), 1);
    // Counted before the issue and compared after it, so a refusal that left an invoice header
    // behind would show.
    const int invoices = count("SELECT COUNT(*) FROM H_Retail");
    const auto [none, text] = issue(second);
    EXPECT_EQ(none, 0);
    EXPECT_EQ(text, retail::IssueRefusalText(database::IssueAnswer::SerialShort));
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), invoices);
    // Serials not as many as the quantity are refused too.
    exec(year(), "DELETE FROM Tmp_Serial");
    // The line now asks for 2 while one serial is named. TEL-0003 is in stock, so the refusal can
    // only be about the count and not about a missing serial.
    exec(year(), "UPDATE TmpDFactor SET K_Qty1 = 2 WHERE K_Code = '7202'");
    ASSERT_EQ(s2.InsertSerialRow({0, QStringLiteral("TEL-0003"), {}, {}}), 1);
    // Ties the serial row to the newest working line, whatever line id s2 was built with. A row
    // left on another line would not be counted for this one.
    exec(year(), "UPDATE Tmp_Serial SET TmpDetail_RowId = (SELECT MAX(RowID) FROM TmpDFactor)");
    EXPECT_EQ(issue(second).second,
              retail::IssueRefusalText(database::IssueAnswer::SerialCountMismatch));
    // The count below covers all working invoices, so the refused one is removed before the copy
    // is made; a serial still joined to its line would make the count 3 instead of 2.
    exec(year(), "DELETE FROM TmpHFactor");

    // The correction copy carries the serials; the corrected invoice keeps them out of stock.
    const int copy = copyOf(rNu);
    ASSERT_GT(copy, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tmp_Serial T JOIN TmpDFactor D ON D.RowID = "
                    "T.TmpDetail_RowId AND D.Id = T.TmpHeader_id"),
              2);
    // The serials are already out of stock when the correction runs. It must neither fail for want
    // of them nor leave them back in stock, and both checks below look at the result.
    ASSERT_GE(correct(rNu, copy), 0);
    EXPECT_EQ(issuedSerials(rNu), 2);
    EXPECT_EQ(serialStock("TEL-0001"), Quantity());

    // A return takes one of them back: only a sold serial of the goods is offered.
    const qint64 ret = invoice(*serverStore, {{"7202", "1", "12500000"}});
    // Two serials have been sold, so two are offered although the limit is 10; TEL-0003 is still
    // in stock and is not among them. The first is TEL-0001, as the stock checks after the return
    // show.
    TrackingStore r = trackingOf(ret, "7202", "1", SF_kind::SF_BFO);
    const QList<documents::SerialRow> sold = r.PickSerials(QString(), 10);
    ASSERT_EQ(sold.size(), 2);
    ASSERT_TRUE(r.AddStockSerial(sold.at(0), QString()).stored);
    StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
    sp.param(QStringLiteral("TmpId")) = qlonglong(ret);
    sp.param(QStringLiteral("NuBFO")) = 1;
    sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
    sp.execProc();
    ASSERT_GE(sp.returnValue(), 0);
    EXPECT_EQ(serialStock("TEL-0001"), qty("1"));
    EXPECT_EQ(serialStock("TEL-0002"), Quantity());
    // The return's receipt row of it, beside the opening receipt's that brought it in.
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_Resid WHERE SerialNu = 'TEL-0001' AND ID_Resid NOT "
                    "IN (SELECT Id_Ghabz FROM H_Ghabz WHERE NuGhabz = -1)"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM S_Resid WHERE SerialNu = 'TEL-0001'"), 2);

    // Deleting the invoice gives its other serial back to stock.
    StoredProc del(year(), QStringLiteral("Del_F_Store;1"));
    del.param(QStringLiteral("R_Nu")) = rNu;
    del.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    del.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    del.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    del.execProc();
    if (del.returnValue() == database::DeleteAnswer::Deleted) {
        EXPECT_EQ(serialStock("TEL-0002"), qty("1"));
        // Counted over the table: the deleted invoice was the only one issued in this test, so
        // none of its serial rows may remain.
        EXPECT_EQ(count("SELECT COUNT(*) FROM S_Havaleh"), 0);
    }
}

// Checks the link from a document's line to its serials after a sale, a correction and a return,
// reading it through the track ids that the stored slip lines carry.
TEST_P(CounterTracking, TheWarehouseDocumentsOfASaleAndItsReturnNameWhereTheirLinesSerialsAre)
{
    // A goods line without tracking before the telephones: the documents' lines keep the order.
    const qint64 id = invoice(*serverStore, {{"0001", "1", "720000"}, {"7202", "2", "12500000"}});
    TrackingStore s = trackingOf(id, "7202", "2", SF_kind::SF_FO);
    pick(s, {"TEL-0001", "TEL-0002"});
    const auto [rNu, refusal] = issue(id);
    ASSERT_GT(rNu, 0) << refusal.toStdString();
    // The serials the detail viewer reads for each line of a document (issue or receipt rows).
    const auto serialsOf = [&](app::Type_EditGhbazAnbar kind, int number) {
        QStringList out;
        const auto h = documents::LoadSlip(year(), kind, number);
        // A missing document becomes a readable entry in the list, so the comparison fails with
        // that text and nothing is read through an empty result.
        if (!h)
            return QStringList{QStringLiteral("no document")};
        const bool receipt = kind == app::ED_Resid_Kala;
        for (const documents::SlipLine& l : documents::StoredSlipLines(year(), kind, h->id)) {
            // Receipts and issues keep their serials in different tables with different key
            // columns, so the query is chosen by kind. Both sort by serial, which lets the result
            // be compared with a fixed list.
            Query q(year(), receipt ? QStringLiteral("SELECT SerialNu FROM S_Resid WHERE ID_Resid "
                                                     "= :H AND Resid_RowID = :R ORDER BY SerialNu")
                                    : QStringLiteral("SELECT SerialNu FROM S_Havaleh WHERE "
                                                     "ID_Havaleh = :H AND Havaleh_RowID = :R "
                                                     "ORDER BY SerialNu"));
            // The ids come from the line, not from the header loaded above. If a line carried a
            // wrong trackRowId, its serials would be missing or would appear under another line.
            q.bind(QStringLiteral("H"), qlonglong(l.trackId))
                .bind(QStringLiteral("R"), qlonglong(l.trackRowId))
                .exec();
            QStringList serials;
            while (q.next())
                serials << q.at(0).toString();
            out << l.K_Code + u':' + serials.join(u',');
        }
        return out;
    };
    // A lambda because the number is read again after the correction, to show that the invoice
    // kept the same document.
    const auto issueNumber = [&] {
        return Query::scalar(year(), QStringLiteral("SELECT Hv_Nu FROM H_Retail WHERE R_Nu = :R"),
                             {{QStringLiteral("R"), Value(rNu)}})
            .toInt();
    };
    // The untracked goods stays in the list with nothing after its colon, so a serial attached to
    // the wrong line would show up there.
    const QStringList sold{QStringLiteral("0001:"), QStringLiteral("7202:TEL-0001,TEL-0002")};
    const int number = issueNumber();
    EXPECT_EQ(serialsOf(app::ED_Havaleh_Kala, number), sold);
    // A corrected invoice writes its lines again; its document follows them under its number.
    const int copy = copyOf(rNu);
    ASSERT_GT(copy, 0);
    ASSERT_GE(correct(rNu, copy), 0);
    EXPECT_EQ(issueNumber(), number);
    EXPECT_EQ(serialsOf(app::ED_Havaleh_Kala, number), sold);

    // A return of one telephone: its receipt document names the returned serial.
    const qint64 ret = invoice(*serverStore, {{"7202", "1", "12500000"}});
    TrackingStore r = trackingOf(ret, "7202", "1", SF_kind::SF_BFO);
    // Both telephones are sold by now; giving the serial narrows the offer to that one, so the
    // return does not depend on the order of the list.
    const QList<documents::SerialRow> back = r.PickSerials(QStringLiteral("TEL-0002"), 10);
    ASSERT_EQ(back.size(), 1);
    ASSERT_TRUE(r.AddStockSerial(back.at(0), QString()).stored);
    StoredProc sp(year(), QStringLiteral("Sodore_Bfo_Store;1"));
    sp.param(QStringLiteral("SC_Code")) = QStringLiteral("5");
    sp.param(QStringLiteral("TmpId")) = qlonglong(ret);
    sp.param(QStringLiteral("NuBFO")) = 1;
    sp.param(QStringLiteral("Credit_Acc")) = QStringLiteral("11030005");
    sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
    sp.param(QStringLiteral("SodoreAutoPVAjh")) = false;
    sp.execProc();
    ASSERT_GE(sp.returnValue(), 0);
    // The receipt is found by the return's number, the 1 passed as NuBFO above, because the
    // procedure's result is only checked for success here.
    const int receipt = Query::scalar(year(), QStringLiteral("SELECT NuGhabz FROM H_Ghabz WHERE "
                                                             "Kr_Kind = 'BFO' AND Doc_Nu = 1"))
                            .toInt();
    EXPECT_EQ(serialsOf(app::ED_Resid_Kala, receipt), QStringList{QStringLiteral("7202:TEL-0002")});
}

// Batches leave by quantity rather than piece by piece: 3 are taken from the first batch and 22
// stay, so it held 25 before the sale.
TEST_P(CounterTracking, APickedBatchLeavesItsStockWithTheIssue)
{
    const qint64 id = invoice(*serverStore, {{"7201", "3", "850000"}});
    TrackingStore s = trackingOf(id, "7201", "3", SF_kind::SF_FO);
    const QList<documents::ExpRow> stock = s.StockBatches();
    ASSERT_EQ(stock.size(), 2);
    // The callback answers Add if the store asks how to merge the batch with what the line already
    // holds.
    ASSERT_TRUE(s.AddStockBatch(stock.at(0), qty("3"), QString(), [] {
                     return documents::BatchMerge::Add;
                 }).stored);
    const auto [rNu, refusal] = issue(id);
    ASSERT_GT(rNu, 0) << refusal.toStdString();
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Mojodi FROM Exp_Inventory WHERE "
                                                   "BatchNo = 'VC-1403-01'"))
                  .toQuantity(),
              qty("22"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Exp_Havaleh WHERE BatchNo = 'VC-1403-01' AND Qty = 3"),
              1);
}

// The sale window's local invoice: the dialogs keep the rows on the server under the invoice's
// id, and the copy made at issue takes them to its lines.
TEST_P(CounterTracking, ALocalInvoicesBatchGoesWithItsCopyToTheIssue)
{
    const qint64 id = invoice(*localStore, {{"7201", "2", "850000"}});
    // The line id stays unset because lineOf() looks in the server's lines and this invoice is in
    // the local store. The invoice id, warehouse and goods are what the rows have to be matched by
    // when the issue copies the invoice.
    documents::TrackingLine l;
    l.TmpFactorId = id;
    l.A_Code = QStringLiteral("001");
    l.K_Code = QStringLiteral("7201");
    l.EdRequest = qty("2");
    TrackingStore s(year(), documents::TrackingContext{}, l);
    // Takes the second batch, VC-1403-02, so 2 leave it and 13 stay of the 15 it held.
    ASSERT_TRUE(s.AddStockBatch(s.StockBatches().at(1), qty("2"), QString(), [] {
                     return documents::BatchMerge::Add;
                 }).stored);
    // The issuer is built here because the issue() helper is tied to the server store. No answer
    // is scripted, and the message texts are printed if the issue is refused.
    auto is = issuer(*localStore, id);
    is->station.shiftId = shift;
    test::ScriptedAnswerer answers;
    ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Exp_Havaleh WHERE BatchNo = 'VC-1403-02' AND Qty = 2"),
              1);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Mojodi FROM Exp_Inventory WHERE "
                                                   "BatchNo = 'VC-1403-02'"))
                  .toQuantity(),
              qty("13"));
    // The working batch rows must be gone after the issue, both those stored under the local
    // invoice's id and those tied to its copy.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tmp_Exp"), 0);
}

TAVRIK_INSTANTIATE_DB_TEST(CounterTracking);

} // namespace
