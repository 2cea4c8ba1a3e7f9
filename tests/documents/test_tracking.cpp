// Line tracking on both engines: the tracking procedures and the row-id life cycle, the guards
// per document kind, the batches' checks and merges, the serials' checks by document kind,
// models with their colours, the generated serials and the workbook import.
#include "tests/documents/TrackingFixture.h"
#include "tests/support/ZipWriter.h"

#include "platform/db/DbError.h"

#include <QSet>
#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::documents;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// The inherited header is the document under test. Tests that need an empty document assign
// newHeader() to it before building a TrackingStore.
class Tracking : public test::TrackingDbTest
{
protected:
    // Counts the rows of the current header only. The table name is put into the text because SQL
    // cannot bind an identifier as a value.
    int rows(const char* table)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TmpHeader_id = %2")
                         .arg(QLatin1String(table))
                         .arg(header));
    }
};

TEST_P(Tracking, ProceduresAddRowsAndTheRowIdLifeCycleMovesAndRemovesThem)
{
    // Rows of a line not stored yet hang on row 0, colours of a new model on model row 0.
    StoredProc m(year(), QStringLiteral("N_Tmp_FactorColor"));
    // The colour is stored through the procedure before its model has a row, which is the order a
    // user picking colours for a new model produces.
    m.param(QStringLiteral("TmpHeader_id")) = qlonglong(header);
    m.param(QStringLiteral("Model_RowId")) = qlonglong(0);
    m.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    m.param(QStringLiteral("K_Code")) = QStringLiteral("0001");
    m.param(QStringLiteral("M_Code")) = QStringLiteral("M1");
    m.param(QStringLiteral("C_Code")) = QStringLiteral("C1");
    m.param(QStringLiteral("Qty")) = qty("2");
    m.execProc();
    EXPECT_EQ(m.returnValue(), 1);
    TrackingStore s(year(), kind(SF_kind::SF_KH), line("0001", "5"));
    // Saving the model creates its row and moves the waiting colour from model row 0 to it.
    const qint64 modelRow = s.SaveModelQuantity(QStringLiteral("M1"), qty("2"));
    ASSERT_GT(modelRow, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT Model_RowId FROM Tmp_Color")), int(modelRow))
        << "the colours follow the new model row";
    // Both insert calls answer 1 for a stored row. The query below shows that a serial row carries
    // quantity 1 and repeats its serial in Val.
    ASSERT_EQ(s.InsertSerialRow({0, QStringLiteral("S-1"), QStringLiteral("1403/01/01"),
                                 QStringLiteral("0000/00/00")}),
              1);
    ExpRow b;
    b.BatchNo = QStringLiteral("B1");
    b.Qty = qty("1.5");
    ASSERT_EQ(s.InsertBatchRow(b), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Serial WHERE Qty = 1 AND Val = "
                                   "'S-1' AND SerialNu = 'S-1'")),
              1);

    // Refused rows: no header, an empty code.
    StoredProc bad(year(), QStringLiteral("N_Tmp_FactorSerial"));
    bad.param(QStringLiteral("TmpHeader_id")) = qlonglong(header);
    bad.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(0);
    bad.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    bad.param(QStringLiteral("K_Code")) = QStringLiteral("0001");
    // The header is valid here, so the refusal comes from the serial: two blanks count as empty.
    bad.param(QStringLiteral("SerialNu")) = QStringLiteral("  ");
    bad.param(QStringLiteral("BWar")) = QString();
    bad.param(QStringLiteral("EWar")) = QString();
    bad.execProc();
    EXPECT_EQ(bad.returnValue(), -1);

    // Abandoning the new line removes all its rows, whatever their quantities.
    for (const char* proc :
         {"Del_Non_Selected_Model", "Del_Non_Selected_Exp", "Del_Non_Selected_Serial"}) {
        // Row id 0 selects the line that is not stored yet. The model, batch and serial rows hold
        // 2, 1.5 and 1, and all of them must go.
        StoredProc d(year(), QString::fromLatin1(proc));
        d.param(QStringLiteral("TmpHeader_id")) = qlonglong(header);
        d.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(0);
        d.param(QStringLiteral("A_Code")) = QStringLiteral("001");
        d.param(QStringLiteral("K_Code")) = QStringLiteral("0001");
        d.execProc();
        EXPECT_EQ(d.returnValue(), 1) << proc;
    }
    // Tmp_Color is left out of the sum: the colour of M1 hangs on a real model row and survives,
    // which the last check of this test relies on.
    EXPECT_EQ(rows("Tmp_Model") + rows("Tmp_Exp") + rows("Tmp_Serial"), 0);

    // Stored lines take the rows chosen before they had a row id.
    ASSERT_EQ(s.InsertSerialRow({0, QStringLiteral("S-2"), {}, {}}), 1);
    StoredProc p(year(), QStringLiteral("Set_TmpSerialRowId_ToParent"));
    // The serial S-2 was inserted on row 0 and must move to the parent row 77. It is the table's
    // one row by now, so reading a single value is unambiguous.
    p.param(QStringLiteral("TmpHeader_id")) = qlonglong(header);
    p.param(QStringLiteral("A_Code")) = QStringLiteral("001");
    p.param(QStringLiteral("K_Code")) = QStringLiteral("0001");
    p.param(QStringLiteral("Parent_RowId")) = qlonglong(77);
    p.execProc();
    EXPECT_EQ(count(QStringLiteral("SELECT TmpDetail_RowId FROM Tmp_Serial")), 77);

    // A cancelled new model's colours go; those of a stored model row stay.
    TrackingStore s2(year(), kind(SF_kind::SF_KH), line("0001", "5"));
    // The colour of M2 waits on model row 0 while that of M1 already has a model row, so the same
    // delete call removes the first and spares the second.
    ASSERT_TRUE(s2.SaveColorQuantity(QStringLiteral("M2"), 0, QStringLiteral("C1"), qty("1")));
    s2.DeleteUnattachedColors(QStringLiteral("M2"));
    s2.DeleteUnattachedColors(QStringLiteral("M1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Color WHERE M_Code = 'M2'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Color WHERE M_Code = 'M1'")), 1);
}

TEST_P(Tracking, GuardsFollowTheDocumentKindAndTheEditedInvoiceOnly)
{
    // These rows give a model, a colour, a batch and two serials a past warehouse document, which
    // is what the guards look for.
    exec(year(), "INSERT INTO M_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, M_Code, Qty) "
                 "VALUES (1, 1, '001', '0001', 'M1', 1)");
    exec(year(), "INSERT INTO C_Havaleh (ID_Havaleh, MHavaleh_RowID, A_Code, K_Code, M_Code, "
                 "C_Code, Qty) VALUES (1, 1, '001', '0001', 'M1', 'C1', 1)");
    exec(year(), "INSERT INTO Exp_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, BatchNo, "
                 "Qty) VALUES (1, 1, '001', '7201', 'VC-1403-01', 1)");
    exec(year(), "INSERT INTO S_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, SerialNu) "
                 "VALUES (1, 1, '001', '7202', 'TEL-0001'), (1, 1, '001', '7202', 'TEL-0002')");
    // TEL-0001 sold out of 001, TEL-0002 still in stock there.
    exec(year(), "UPDATE S_Inventory SET Mojodi = 0 WHERE SerialNu = 'TEL-0001'");
    // Each flag tells whether a change to that kind of row is expected to be refused.
    struct Case
    {
        const char* what;
        bool editing;
        int billKind;
        bool model, colour, batch, serial; // refused
    };
    // Colours are refused in every case because their guard takes no document context. The other
    // three are refused when an edited invoice has bill kind 1 or 2, and allowed for a new
    // document and for kinds 0 and 3.
    const Case cases[] = {
        {"a new document", false, 0, false, true, false, false},
        {"an edited sale", true, 0, false, true, false, false},
        {"an edited purchase", true, 1, true, true, true, true},
        {"an edited sales return", true, 2, true, true, true, true},
        {"an edited purchase return", true, 3, false, true, false, false},
    };
    for (const Case& c : cases) {
        const TrackingContext ctx = kind(SF_kind::SF_KH, c.editing, c.billKind);
        // A guard returns the text of its refusal and an empty string for permission, hence the
        // negation before comparing.
        EXPECT_EQ(!CanChangeModelRow(year(), ctx, QStringLiteral("M1")).isEmpty(), c.model)
            << c.what;
        EXPECT_EQ(!CanChangeColorRow(year(), QStringLiteral("C1")).isEmpty(), c.colour) << c.what;
        EXPECT_EQ(!CanChangeExpRow(year(), ctx, QStringLiteral("VC-1403-01")).isEmpty(), c.batch)
            << c.what;
        EXPECT_EQ(
            !CanChangeSerialRow(year(), ctx, QStringLiteral("TEL-0001"), QStringLiteral("001"))
                 .isEmpty(),
            c.serial)
            << c.what;
        // M9 has no warehouse document, so it may be changed under every kind.
        EXPECT_TRUE(CanChangeModelRow(year(), ctx, QStringLiteral("M9")).isEmpty()) << c.what;
    }
    // A sales return refuses a serial issued from the warehouse only while it is out of stock.
    EXPECT_TRUE(CanChangeSerialRow(year(), kind(SF_kind::SF_BFO, true, 2),
                                   QStringLiteral("TEL-0002"), QStringLiteral("001"))
                    .isEmpty());
    // The same serial, still in stock, is refused under bill kind 1. The stock matters for kind 2
    // only: there TEL-0002 passes, while the sold TEL-0001 was refused in the loop.
    EXPECT_FALSE(CanChangeSerialRow(year(), kind(SF_kind::SF_BFO, true, 1),
                                    QStringLiteral("TEL-0002"), QStringLiteral("001"))
                     .isEmpty());

    // Stock limits apply where goods leave the warehouse.
    for (auto [k, leaves] :
         {std::pair{SF_kind::SF_FO, true}, std::pair{SF_kind::SF_BKH, true},
          std::pair{SF_kind::SF_KH, false}, std::pair{SF_kind::SF_BFO, false},
          std::pair{SF_kind::SF_PishFactor_Fo, false}, std::pair{SF_kind::SF_PishFactor_KH, false}})
        EXPECT_EQ(kind(k).leavesStock(), leaves);
    // A sales return types its batches in as new but picks its serials from a list, so the two
    // page choices must not be merged into one rule.
    EXPECT_EQ(ExpPageFor(SF_kind::SF_BFO), TrackingPage::New);
    EXPECT_EQ(SerialPageFor(SF_kind::SF_BFO), TrackingPage::Pick);
    EXPECT_EQ(SerialPageFor(SF_kind::SF_PishFactor_KH), TrackingPage::New);
}

TEST_P(Tracking, NewBatchesAreCheckedAndABatchIsNeverTwiceOnALine)
{
    test::ScriptedAnswerer answers;
    // The line asks for 10, well above what this test stores, so the request limit decides none of
    // the cases.
    TrackingStore s(year(), kind(SF_kind::SF_KH), line("7201", "10"));
    // The quantity text must be a valid number, since the parse result is dereferenced without a
    // check.
    const auto entry = [](const char* batch, const char* made, const char* expires, const char* q) {
        return BatchEntry{QString::fromLatin1(batch), QString::fromLatin1(made),
                          QString::fromLatin1(expires), *Quantity::parse(QString::fromLatin1(q)),
                          QString()};
    };
    // The dates of the stocked batch are read from the database, so one case can repeat them
    // exactly and be accepted where other dates are refused.
    const QString storedMade = Query::scalar(year(), QStringLiteral("SELECT Manu_Shdate FROM "
                                                                    "Exp_Inventory WHERE BatchNo "
                                                                    "= 'VC-1403-01'"))
                                   .toString();
    const QString storedExp = Query::scalar(year(), QStringLiteral("SELECT Exp_ShDate FROM "
                                                                   "Exp_Inventory WHERE BatchNo = "
                                                                   "'VC-1403-01'"))
                                  .toString();
    // The byte arrays are named so that the character pointers taken from them stay valid while
    // the table is built.
    const QByteArray m = storedMade.toLatin1(), e = storedExp.toLatin1();
    struct Case
    {
        BatchEntry entry;
        const char* message; // empty: stored
    };
    // Each refused entry is built to meet one particular message. An unfilled date mask counts as
    // no date, month 13 as a wrong one, and equal production and expiry dates are refused just
    // like reversed ones.
    const Case cases[] = {
        {entry("", "1403/01/01", "1404/01/01", "1"), "شماره توليد را وارد نمائيد"},
        {entry("N1", "1403/01/01", "1404/01/01", "0"), "مقدار خريداري شده بايد از صفر بزرگتر باشد"},
        {entry("N1", "1403/13/01", "1404/01/01", "1"), "تاريخ توليد راصحيح وارد نمائيد"},
        {entry("N1", "1403/01/01", "    /  /  ", "1"), "تاريخ انقضا را وارد نمائيد"},
        {entry("N1", "1403/05/05", "1403/05/05", "1"),
         "تاريخ توليد بايد از تاريخ انقضا كوچكتر باشد"},
        {entry("N1", "1404/01/01", "1403/01/01", "1"),
         "تاريخ توليد بايد از تاريخ انقضا كوچكتر باشد"},
        // A batch number the goods holds in stock with other dates, in any warehouse.
        {entry("VC-1403-01", "1403/01/01", "1404/01/01", "1"),
         "براي اين كالا  قبلا اين شماره توليد وارد شده . تاريخ توليد يا تاريخ انقضا را اشتباه وارد "
         "كرده ايد"},
        {entry("VC-1403-01", m.constData(), e.constData(), "2"), ""},
        {entry("N1", "1403/01/01", "1404/01/01", "1.5"), ""},
    };
    for (const Case& c : cases) {
        // Messages are cleared for every case, so the first text belongs to the entry just tried.
        answers.clear();
        // No batch gets stored twice within the table, so the merge answer should not influence a
        // result here.
        const StepResult r = s.AddNewBatch(c.entry, [] { return BatchMerge::Cancel; });
        if (*c.message) {
            EXPECT_FALSE(r.stored) << c.message;
            EXPECT_EQ(answers.texts().value(0), QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(r.stored) << c.entry.BatchNo.toStdString();
        }
    }
    // The two accepted entries make 2 + 1.5 = 3.5, so the refused ones have added nothing.
    EXPECT_EQ(s.ExpTotal(), qty("3.5"));

    // The same batch again: Yes adds, No replaces, Cancel keeps; one row of it throughout.
    const BatchEntry again = entry("N1", "1403/01/01", "1404/01/01", "2");
    // The totals build on one another, so the order matters. The other batch holds 2 throughout;
    // Add takes N1 from 1.5 to 3.5 (total 5.5), Replace sets it to 2 (total 4), and Cancel leaves
    // it at 2 (total 4).
    for (auto [answer, total] :
         {std::pair{BatchMerge::Add, "5.5"}, std::pair{BatchMerge::Replace, "4"},
          std::pair{BatchMerge::Cancel, "4"}}) {
        s.AddNewBatch(again, [a = answer] { return a; });
        EXPECT_EQ(s.ExpTotal(), qty(total));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Tmp_Exp WHERE BatchNo = 'N1'")), 1);
    }
    // Editing a row into another row's batch merges them into that one.
    const QList<ExpRow> before = s.ExpRows();
    ASSERT_EQ(before.size(), 2);
    // The row order is not assumed: whichever row is not N1 is the one to edit.
    const ExpRow vc = before.at(0).BatchNo == u"N1" ? before.at(1) : before.at(0);
    // The edited row brings the new quantity 2 and N1 already holds 2, so Add leaves a single row
    // of 4 and the edited row disappears.
    s.UpdateNewBatchRow(vc.AutoId, again, [] { return BatchMerge::Add; });
    ASSERT_EQ(s.ExpRows().size(), 1);
    EXPECT_EQ(s.ExpRows().at(0).Qty, qty("4"));
}

TEST_P(Tracking, PickedBatchesKeepToTheRequestAndTheStockOfAControlledSale)
{
    test::ScriptedAnswerer answers;
    // With stock control on, the sale is bound by the batch's stock; the other kind runs on the
    // same goods and must not be.
    exec(year(), "UPDATE KalaId SET K_ProviderKind = 'I', CtrMojodi = 1 WHERE K_Code = '7201'");
    for (auto [k, overStockAllowed] :
         {std::pair{SF_kind::SF_FO, false}, std::pair{SF_kind::SF_KH, true}}) {
        // The second kind starts on an empty document, otherwise the quantities of the first would
        // count against its request.
        header = newHeader();
        TrackingStore s(year(), kind(k), line("7201", "30"));
        const QList<ExpRow> stock = s.StockBatches();
        ASSERT_EQ(stock.size(), 2);
        const ExpRow first = stock.at(0); // 25 in stock
        // 20 lies within both the stock of 25 and the request of 30, so both kinds store it.
        EXPECT_TRUE(
            s.AddStockBatch(first, qty("20"), QString(), [] { return BatchMerge::Add; }).stored);
        // Adding 10 more to the batch passes its stock of 25.
        const StepResult r =
            s.AddStockBatch(first, qty("10"), QString(), [] { return BatchMerge::Add; });
        // 20 + 10 = 30 meets the request exactly but passes the stock of 25. The sale refuses and
        // stays at 20, the other kind stores 30.
        EXPECT_EQ(r.stored, overStockAllowed);
        // More than the request is refused in every kind.
        answers.clear();
        // 11 more passes the request of 30 either way: 20 + 11 = 31 after the sale's refusal, 30 +
        // 11 = 41 in the other kind.
        EXPECT_FALSE(s.AddStockBatch(stock.at(1), qty("11"), QString(), [] {
                          return BatchMerge::Add;
                      }).stored);
        EXPECT_EQ(answers.texts().value(0), TrackingTexts::OverRequestAdd);
    }
}

TEST_P(Tracking, SerialsAreCheckedByTheDocumentKind)
{
    test::ScriptedAnswerer answers;
    // TEL-0005 sold (no stock anywhere); 0001 in stock.
    exec(year(), "UPDATE S_Inventory SET Mojodi = 0 WHERE SerialNu = 'TEL-0005'");
    // OTHER-1 belongs to goods 0001, while the lines below are for 7202, so it tests a serial
    // known to the system under another goods.
    exec(year(), "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) VALUES ('001', "
                 "'0001', 'OTHER-1', 0)");
    struct Case
    {
        SF_kind kind;
        const char* serial;
        const char* message; // empty: taken
    };
    // Under SF_KH a serial must be unknown to the whole system, even for other goods. Under SF_BFO
    // it must exist, belong to this goods and have no stock, and each refused case fails one of
    // these with its own message.
    const Case cases[] = {
        {SF_kind::SF_KH, "TEL-0001",
         "اين شماره سريال قبلا در سيستم وارد شده است و تکراري مي باشد."},
        {SF_kind::SF_KH, "OTHER-1", "اين شماره سريال قبلا در سيستم وارد شده است و تکراري مي باشد."},
        {SF_kind::SF_KH, "NEW-1", ""},
        {SF_kind::SF_BFO, "NOPE", "شماره سريال وارد شده در سيستم موجود نمي باشد."},
        {SF_kind::SF_BFO, "OTHER-1", "شماره سريال وارد شده مربوط به اين کالا نمي باشد."},
        {SF_kind::SF_BFO, "TEL-0001", "اين شماره سريال داراي موجودي مي باشد"},
        {SF_kind::SF_BFO, "TEL-0005", ""},
    };
    for (const Case& c : cases) {
        // A new header for each case keeps an accepted serial from turning up as a duplicate in a
        // later one.
        header = newHeader();
        answers.clear();
        TrackingStore s(year(), kind(c.kind), line("7202", "2"));
        // The warranty begins and ends on the same day, which is accepted: a begin date is refused
        // only when it is later than the end.
        const StepResult r =
            s.CreateSerial(QString::fromLatin1(c.serial), QStringLiteral("1403/01/01"),
                           QStringLiteral("1403/01/01"));
        // An empty message marks an accepted case, so the expected result is the negation of its
        // first character.
        EXPECT_EQ(r.stored, !*c.message) << c.serial;
        if (*c.message) {
            EXPECT_EQ(answers.texts().value(0), QString::fromUtf8(c.message)) << c.serial;
        }
    }
    // Warranty dates: "0000/00/00" is none; the begin may not follow the end.
    TrackingStore w(year(), kind(SF_kind::SF_KH), line("7202", "3"));
    // The begin date is the "none" value, so there is nothing to compare with the end date and the
    // entry passes.
    EXPECT_TRUE(w.ValidateSerialEntry(QStringLiteral("X"), QStringLiteral("0000/00/00"),
                                      QStringLiteral("1400/01/01"))
                    .stored);
    answers.clear();
    EXPECT_FALSE(w.ValidateSerialEntry(QStringLiteral("X"), QStringLiteral("1403/02/01"),
                                       QStringLiteral("1403/01/01"))
                     .stored);
    // Twice on one line: refused the second time.
    header = newHeader();
    // The line asks for 3, so there is still room when N-1 comes again, and the refusal is due to
    // the repeat. Empty warranty dates are accepted.
    TrackingStore twice(year(), kind(SF_kind::SF_KH), line("7202", "3"));
    EXPECT_TRUE(twice.CreateSerial(QStringLiteral("N-1"), {}, {}).stored);
    answers.clear();
    EXPECT_FALSE(twice.CreateSerial(QStringLiteral("N-1"), {}, {}).stored);
    EXPECT_EQ(answers.texts().value(0), TrackingTexts::SerialOnLine);

    // The pick lists: a sale takes serials in stock here and not on the document yet; a
    // return only sold serials of this goods.
    header = newHeader();
    TrackingStore sale(year(), kind(SF_kind::SF_FO), line("7202", "2"));
    // The sold TEL-0005 is missing from the four serials offered.
    EXPECT_EQ(sale.PickSerials(QString(), 100).size(), 4);
    // The filter and the typed serial are in lower case and still find TEL-0002, so matching
    // ignores case.
    ASSERT_TRUE(sale.AddStockSerial(sale.PickSerials(QStringLiteral("tel-0002"), 10).at(0),
                                    QStringLiteral("tel-0002"))
                    .stored);
    // The serial just taken is no longer offered, which leaves 4 - 1 = 3.
    EXPECT_EQ(sale.PickSerials(QString(), 100).size(), 3);
    // Picking directly follows the same stock rule as the list: a sold serial gives no value, one
    // in stock gives its row.
    EXPECT_FALSE(sale.DirectPickSerial(QStringLiteral("TEL-0005")).has_value());
    EXPECT_TRUE(sale.DirectPickSerial(QStringLiteral("TEL-0003")).has_value());
    // The filter is a value, its wildcards are plain characters.
    EXPECT_TRUE(sale.PickSerials(QStringLiteral("%"), 100).isEmpty());
    TrackingStore ret(year(), kind(SF_kind::SF_BFO), line("7202", "2"));
    const QList<SerialRow> sold = ret.PickSerials(QString(), 100);
    // OTHER-1 has no stock either, but it belongs to goods 0001, so TEL-0005 is the only serial a
    // return of 7202 may pick.
    ASSERT_EQ(sold.size(), 1);
    EXPECT_EQ(sold.at(0).SerialNu, u"TEL-0005");
}

TEST_P(Tracking, ModelsReplaceTheirQuantityAndColoursFollowTheirModelRow)
{
    exec(year(), "INSERT INTO Model (M_Code, M_Name, Has_Color) VALUES ('M1', 'طرح یک', 1), "
                 "('M2', 'طرح دو', 0)");
    exec(year(), "INSERT INTO Color (C_Code, C_Name) VALUES ('C1', 'قرمز'), ('C2', 'آبی')");
    exec(year(), "INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES ('001', "
                 "'0001', 'M1', 10), ('001', '0001', 'M2', 5)");
    exec(year(), "INSERT INTO Color_Model_Inventory (A_Code, K_Code, M_Code, C_Code, Mojodi) "
                 "VALUES ('001', '0001', 'M1', 'C1', 6), ('001', '0001', 'M1', 'C2', 4)");
    TrackingStore s(year(), kind(SF_kind::SF_FO), line("0001", "6"));
    EXPECT_EQ(s.ExistingModels().size(), 2);
    // Both colours are saved before the model has a row, so they wait on model row 0.
    ASSERT_TRUE(s.SaveColorQuantity(QStringLiteral("M1"), 0, QStringLiteral("C1"), qty("2")));
    ASSERT_TRUE(s.SaveColorQuantity(QStringLiteral("M1"), 0, QStringLiteral("C2"), qty("1")));
    // Saving the model moves both colours to its new row: the total there is 2 + 1 = 3, and
    // nothing remains on row 0.
    const qint64 row = s.SaveModelQuantity(QStringLiteral("M1"), qty("3"));
    EXPECT_EQ(s.ColorTotal(QStringLiteral("M1"), row), qty("3"));
    EXPECT_EQ(s.ColorTotal(QStringLiteral("M1"), 0), Quantity());
    // Picking the model again replaces its quantity on its one row; so does a colour.
    EXPECT_EQ(s.SaveModelQuantity(QStringLiteral("M1"), qty("4")), row);
    // C1 goes from 2 to 3 by replacement. With C2 at 1 the colours make 4, which matches the
    // model's new quantity and completes it; adding would have given 6.
    ASSERT_TRUE(s.SaveColorQuantity(QStringLiteral("M1"), row, QStringLiteral("C1"), qty("3")));
    EXPECT_EQ(s.ModelRows().size(), 1);
    EXPECT_EQ(s.ModelTotal(), qty("4"));
    EXPECT_EQ(s.ColorRows(QStringLiteral("M1"), row).size(), 2);
    EXPECT_TRUE(TrackingComplete(s.ColorTotal(QStringLiteral("M1"), row), qty("4")));
    // Exact to the thousandth: 0.1 three times is 0.3.
    EXPECT_TRUE(TrackingComplete(qty("0.1") + qty("0.1") + qty("0.1"), qty("0.3")));
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so the sum must be rounded to
    // thousandths before it is compared.
    EXPECT_TRUE(TrackingComplete(QuantityOfDouble(0.1 + 0.2), qty("0.3")));
    EXPECT_TRUE(TrackingComplete(QuantityOfDouble(0.3004), qty("0.3")));
    // 0.3004 rounds down to 0.300 and counts as complete, while 0.3006 rounds up to 0.301 and does
    // not.
    EXPECT_FALSE(TrackingComplete(QuantityOfDouble(0.3006), qty("0.3")));
}

TEST(TrackingSerials, GeneratedSerialsKeepOneLengthForEveryYearAndNeverRepeat)
{
    // The example: goods 03-003-00000001 on 10 May 2021 begins 1CA38B1CE0JA.
    EXPECT_EQ(GeneratedSerialPrefix(QStringLiteral("03-003-00000001"), QDate(2021, 5, 10)),
              QStringLiteral("1CA38B1CE0J"));
    // A running letter follows the prefix, then a four-digit number that starts at 0001.
    EXPECT_EQ(
        GeneratedSerials(QStringLiteral("1CA38B1CE0JA"), 2),
        (QStringList{QStringLiteral("1CA38B1CE0JA0001"), QStringLiteral("1CA38B1CE0JA0002")}));
    // Nine years with three dates and three serials each give 81 serials, and the set shows that
    // none of them repeats.
    QSet<QString> seen;
    int length = -1;
    for (int year = 2022; year <= 2030; ++year)
        for (const QDate d : {QDate(year, 1, 1), QDate(year, 5, 10), QDate(year, 12, 31)}) {
            const auto p = GeneratedSerialPrefix(QStringLiteral("03-003-00000001"), d);
            ASSERT_TRUE(p.has_value()) << year;
            for (const QString& s : GeneratedSerials(*p + u'A', 3)) {
                // The first serial sets the length that the others must keep, so a date part that
                // grew by a digit in some year would fail here.
                if (length < 0)
                    length = int(s.size());
                EXPECT_EQ(s.size(), length) << s.toStdString();
                EXPECT_FALSE(seen.contains(s)) << s.toStdString();
                seen.insert(s);
            }
        }
    // There is no prefix for a date in 2018, so callers have to check the result before using it.
    EXPECT_FALSE(GeneratedSerialPrefix(QStringLiteral("03-003-00000001"), QDate(2018, 1, 1)));
}

TEST_P(Tracking, TheRunningLetterFollowsTheGreatestStored)
{
    // The prefix may be dereferenced directly because a date in 2024 has one.
    const QString prefix = *GeneratedSerialPrefix(QStringLiteral("0001"), QDate(2024, 3, 3));
    // With no serial stored under the prefix the letters start at A.
    EXPECT_EQ(NextRunningLetter(year(), prefix), QChar(u'A'));
    // Rows read in any order: C stored before B, the next is D.
    for (const char* l : {"C", "A", "B"})
        Query(year(), QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) "
                                     "VALUES ('001', '0001', :S, 1)"))
            .bind(QStringLiteral("S"), QString(prefix + QLatin1String(l) + QStringLiteral("0001")))
            .exec();
    // The greatest letter counts, not the last one inserted: following B would give C again and
    // repeat serials that are already stored.
    EXPECT_EQ(NextRunningLetter(year(), prefix), QChar(u'D'));
}

// A workbook with column A as given (rows from 1), an empty cell as an empty string.
QString writeWorkbook(const QString& dir, const QStringList& columnA)
{
    // The name is fixed, so a second call with the same folder would write to the same path.
    const QString path = dir + QStringLiteral("/serials.xlsx");
    test::ZipWriter zip(path);
    EXPECT_TRUE(zip.isOpen());
    // Every part goes through this check, so a part that cannot be written is reported here and
    // not as a puzzling read result later.
    const auto put = [&zip](const char* name, const QByteArray& data) {
        EXPECT_TRUE(zip.put(name, data));
    };
    // The reader finds the sheet in steps: the workbook names relationship rId1, and the
    // relationships part maps that id to worksheets/sheet1.xml. The ids in both parts must agree.
    put("xl/workbook.xml",
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets><sheet name=\"S\" "
        "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // The cells of column A hold no text themselves, only an index into the shared strings, so
    // both parts are built in the same loop.
    QByteArray strings = "<sst>";
    QByteArray sheet = "<worksheet><sheetData>";
    for (int i = 0; i < columnA.size(); ++i) {
        const QByteArray r = QByteArray::number(i + 1);
        sheet += "<row r=\"" + r + "\">";
        // An empty value leaves the cell out altogether, as spreadsheets do for blank cells.
        if (!columnA.at(i).isEmpty()) {
            sheet += "<c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
        }
        // Column B is filled in every row, so a row with a blank first column still exists and the
        // reader must not take B's 9 for it.
        sheet += "<c r=\"B" + r + "\"><v>9</v></c></row>";
        // An entry is written for empty values too, which keeps the string index equal to the row
        // index. The text goes in unescaped, so it must not contain XML special characters.
        strings += "<si><t>" + columnA.at(i).toUtf8() + "</t></si>";
    }
    strings += "</sst>";
    sheet += "</sheetData></worksheet>";
    put("xl/sharedStrings.xml", strings);
    put("xl/worksheets/sheet1.xml", sheet);
    // The archive has to be closed before the path is handed out, as the caller reads the file at
    // once.
    EXPECT_TRUE(zip.close());
    return path;
}

TEST(TrackingImport, TheFirstColumnIsReadFromTheLastRowUpToTheRequest)
{
    QTemporaryDir dir;
    const QString path = writeWorkbook(
        dir.path(), {QStringLiteral("R1"), QString(), QStringLiteral("R3"), QStringLiteral("R4")});
    // The limit of 10 exceeds the four rows, so all are returned from the bottom up, and blank row
    // 2 keeps its place as an empty string.
    EXPECT_EQ(
        ReadXlsxFirstColumnBottomUp(path, 10),
        (QStringList{QStringLiteral("R4"), QStringLiteral("R3"), QString(), QStringLiteral("R1")}));
    // A limit of 2 takes the last two rows and not the first two.
    EXPECT_EQ(ReadXlsxFirstColumnBottomUp(path, 2),
              (QStringList{QStringLiteral("R4"), QStringLiteral("R3")}));
    // Not a workbook: an error, never a list.
    QFile junk(dir.path() + QStringLiteral("/junk.xlsx"));
    // The file has the right extension but is no zip archive, so the content has to decide.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    junk.close();
    QString error;
    // A failure gives no value at all, which callers can tell apart from an empty list, and puts
    // the reason into the optional error argument.
    EXPECT_FALSE(ReadXlsxFirstColumnBottomUp(junk.fileName(), 10, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// This covers the tests written with TEST_P. The serial generator and import tests use plain TEST,
// need no database and run once.
TAVRIK_INSTANTIATE_DB_TEST(Tracking);

} // namespace
