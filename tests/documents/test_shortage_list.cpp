// The stock-shortage lists of a temporary invoice on both engines: which goods a list names and
// with what request and stock, that it names what the issue refused for (for the server's copy
// of a local invoice too), the stock a correction copy counts back, and the tracking kinds.
#include "common/Clock.h"
#include "database/procedures/login_setup.h"
#include "documents/ShortageList.h"
#include "platform/db/StoredProc.h"
#include "retail/procedures/retail_correction.h"
#include "tests/retail/test_issue_fixture.h"

using namespace tavrik;
using namespace tavrik::documents;
using db::Query;
using db::Value;

namespace {

// Writes invoices, stock and tracking rows straight into the year database and compares what
// ReadShortageList returns with short text lines. SetUp switches stock control off, so a case has
// to switch it on for the goods or warehouse it is about. Stock goes in through setStock or SQL,
// then the invoice is written, then its shortages are read under the temporary invoice id. The
// issue and correction cases also run the real sale, because the lists have to agree with what it
// refuses and what it took from stock. Cases that loop over the same tables work in a transaction
// and roll it back.
class Shortage : public test::IssueDbTest
{
protected:
    // Both control flags are cleared after the base fixture has run, so a shortage that shows up
    // later comes from a flag the test itself set.
    void SetUp() override
    {
        IssueDbTest::SetUp();
        // The warehouse is inserted when it is absent, so data that already holds 001 keeps its
        // own row and name.
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) SELECT '001', 'انبار' WHERE NOT "
                     "EXISTS (SELECT 1 FROM AnbarId WHERE A_Code = '001')");
        // Every goods item leaves its stock control to the case.
        exec(year(), "UPDATE KalaId SET CtrMojodi = 0");
        // The warehouse flag needs clearing as well as the goods flag: either one alone is enough
        // to make goods controlled, as the first two cases of the goods list show.
        exec(year(), "UPDATE AnbarId SET CtrlMojodi = 0");
    }

    // Sets stock in warehouse 001 by UPDATE alone, so goods without an Inventory row there stay
    // without one. The quantity is given as decimal text.
    void setStock(const char* code, const char* q)
    {
        Query(year(), QStringLiteral("UPDATE Inventory SET Mojodi = :Q WHERE A_Code = '001' AND "
                                     "K_Code = :K"))
            .bind(QStringLiteral("Q"), qty(q))
            .bind(QStringLiteral("K"), QString::fromLatin1(code))
            .exec();
    }

    // The goods list as "code request stock less" lines.
    QStringList goodsList(qint64 tempId)
    {
        // Rows stay in the order they are read, so expected lists depend on order too. The
        // shortage column here is Less; the tracking lists call theirs Kasry.
        QStringList out;
        for (const db::Row& r : ReadShortageList(year(), LK_OnForosh, tempId))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[u"K_Code"].toString(), r[u"request"].toQuantity().toString(),
                            r[u"Mojodi"].toQuantity().toString(),
                            r[u"Less"].toQuantity().toString());
        return out;
    }
};

// Each case starts from a stock of 1 for 0001 and 10 for 0002, applies its own SQL around the
// writing of the invoice, and is undone before the next.
TEST_P(Shortage, TheGoodsListNamesOnlyControlledGoodsAskedBeyondTheirStock)
{
    struct Case
    {
        const char* what;
        // Runs after the starting stock is set, so it may overwrite that stock as well as switch
        // control on.
        const char* setUp; // SQL run before the lines are written
        std::initializer_list<Goods> lines;
        // Needed for states set on lines already written, such as a missing warehouse, and for
        // stock changed after the invoice exists.
        const char* after; // SQL run on the lines (":T" is the invoice), or null
        QStringList expected;
    };
    // Goods are listed when their summed request exceeds the stock: 0.5 + 1 = 1.5 against 1 is
    // short by 0.5, while 1 against 1 is not listed. The sum 1.1 + 2.2 has to equal 3.3 exactly;
    // in binary floating point it comes out slightly larger and would give a false shortage.
    // K_Qty2 does not multiply the request, so 24 stays 24. A request of 0 is greater than a stock
    // of -1, yet a line asking nothing must not be listed.
    const Case cases[] = {
        {"controlled by the goods",
         "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'",
         {{"0001", "3", "720000"}},
         nullptr,
         {QStringLiteral("0001 3 1 2")}},
        {"controlled by the warehouse",
         "UPDATE AnbarId SET CtrlMojodi = 1",
         {{"0001", "3", "720000"}, {"0002", "0.5", "500000"}},
         nullptr,
         {QStringLiteral("0001 3 1 2")}},
        {"stock not controlled",
         "UPDATE Inventory SET Mojodi = 0",
         {{"0001", "3", "720000"}},
         nullptr,
         {}},
        {"asked exactly the stock",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "1", "720000"}},
         nullptr,
         {}},
        {"two lines of one goods are summed",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "0.5", "720000"}, {"0002", "1", "500000"}, {"0001", "1", "720000"}},
         nullptr,
         {QStringLiteral("0001 1.5 1 0.5")}},
        {"fractions that add up to the stock exactly",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "1.1", "720000"}, {"0001", "2.2", "720000"}},
         "UPDATE Inventory SET Mojodi = 3.3 WHERE K_Code = '0001'",
         {}},
        {"boxes count in units",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "24", "720000"}},
         "UPDATE TmpDFactor SET K_Qty2 = 2 WHERE Id = :T",
         {QStringLiteral("0001 24 1 23")}},
        {"a line without a warehouse takes the station's",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "2", "720000"}},
         "UPDATE TmpDFactor SET A_Code = NULL WHERE Id = :T",
         {QStringLiteral("0001 2 1 1")}},
        {"a line of nothing against a stock below zero",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "0", "720000"}},
         "UPDATE Inventory SET Mojodi = -1 WHERE K_Code = '0001'",
         {}},
        {"a line that is no goods item",
         "UPDATE KalaId SET CtrMojodi = 1",
         {{"0001", "5", "720000"}},
         "UPDATE TmpDFactor SET K_Kind = 'S' WHERE Id = :T",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The transaction keeps one case's flags, stock and invoice from reaching the next, which
        // counts on the state SetUp left.
        year().begin(false);
        setStock("0001", "1");
        setStock("0002", "10");
        exec(year(), c.setUp);
        // The id exists only once the lines are written, which is why the SQL bound to :T has to
        // follow.
        const qint64 id = invoice(*serverStore, c.lines);
        if (c.after)
            Query(year(), QString::fromLatin1(c.after))
                .bind(QStringLiteral("T"), qlonglong(id))
                .exec();
        EXPECT_EQ(goodsList(id), c.expected);
        // Another invoice's list is its own.
        EXPECT_EQ(goodsList(id + 1000), QStringList());
        // The checks above are EXPECT, not ASSERT, so a failed comparison still reaches this
        // rollback.
        year().rollback();
    }
}

// Lets AutoIssue be refused for stock and reads the list from inside its showShortageList hook,
// once with a server-stored invoice and once with a local one.
TEST_P(Shortage, TheListNamesWhatTheIssueRefusedFor)
{
    for (retail::WorkingInvoiceStore* store : {serverStore.get(), localStore.get()}) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        year().begin(false);
        // 0007 is left uncontrolled on purpose: it is short as well, asking 1 of 0, but must
        // neither be listed nor be a reason for the refusal.
        exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code IN ('0001', '0002')");
        setStock("0001", "1");
        setStock("0002", "5");
        setStock("0007", "0");
        // 0001 short and controlled, 0002 controlled with enough, 0007 short uncontrolled.
        const qint64 id = invoice(
            *store, {{"0001", "2", "720000"}, {"0002", "3", "500000"}, {"0007", "1", "1000"}});
        auto is = issuer(*store, id);
        // Empty and -1 are values the hook should not pass, so a hook that is never called fails
        // the checks below.
        QString kind;
        qint64 tempId = -1;
        QStringList listed;
        // The list is read under the id the hook receives, not the id the invoice was written
        // with. It is read during the call, while the refused issue is still in progress.
        is->showShortageList = [&](const QString& k, qint64 t) {
            kind = k;
            tempId = t;
            listed = goodsList(t);
        };
        test::ScriptedAnswerer answers;
        // The answer is queued before AutoIssue runs, since the refusal message is raised inside
        // that call.
        answers.answerMessage(mrYes);
        EXPECT_FALSE(is->AutoIssue(false));
        EXPECT_EQ(answers.texts().value(0), retail::IssueRefusalText(-4));
        EXPECT_EQ(kind, QStringLiteral("LK_OnForosh"));
        // For the local store this ties the list to the temporary invoice on the server, where the
        // shortage query can find its lines.
        EXPECT_EQ(tempId, is->LastSErverTmpFactorID);
        EXPECT_EQ(listed, QStringList{QStringLiteral("0001 2 1 1")});
        year().rollback();
    }
}

// Sells the whole stock, opens the sale as a correction copy and checks that the 2 units sold
// count as available to that copy alone. Correction_F_Store then has to refuse and accept in step
// with the list.
TEST_P(Shortage, ACorrectionCopyCountsBackWhatItsInvoiceTookAsTheCorrectionDoes)
{
    // A cashier who may correct invoices, in an open shift.
    exec(year(), "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                 "'همه', '11111111111111111111')");
    // Cashier 7 is the one named in the payment, copy and correction calls below, so the group has
    // to be given to that code.
    exec(year(), "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'");
    const QDate today = Clock::now().date();
    // The schedule reaches one day either side of today and its single shift covers the whole day,
    // so the result does not hang on the hour the test runs.
    const database::ScheduleRows schedule =
        database::AddSchedule(year(), QStringLiteral("روز"), today.addDays(-1), today.addDays(1),
                              {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
    const qint64 shift = database::OpenShift(year(), schedule.shiftRowIds.at(0), today);
    // The copy paid again in cash, then Correction_F_Store's answer.
    const auto correct = [&](int rNu, qint64 copy) {
        // A fresh payment header is made on each call, and its id links the cash record to the
        // correction through V_TmpID.
        db::StoredProc h(year(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = qlonglong(copy);
        h.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        h.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        h.execProc();
        const qint64 v = h.returnValue();
        db::StoredProc d(year(), QStringLiteral("N_TmpVajh_Record;1"));
        d.param(QStringLiteral("V_Id")) = qlonglong(v);
        d.param(QStringLiteral("V_kind")) = QStringLiteral("0");
        // The amount is read from the copy's header at the time of the call, so the payment
        // matches the total stored there.
        d.param(QStringLiteral("V_Price")) = serverStore->header(copy)->Tot_Price;
        d.param(QStringLiteral("V_Date")) = Clock::now();
        d.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
        d.execProc();
        db::StoredProc sp(year(), QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(copy);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(v);
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        // StockShort is the refusal for lack of stock; zero or more means the correction was
        // taken.
        return sp.returnValue();
    };

    exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'");
    // Stock equals the sale, so issuing leaves exactly 0. Whatever the copy is later shown as
    // stock can then only be what was counted back.
    setStock("0001", "2");
    const qint64 id = invoice(*serverStore, {{"0001", "2", "720000"}});
    auto is = issuer(*serverStore, id);
    test::ScriptedAnswerer answers;
    ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
    ASSERT_EQ(Query::scalar(year(), QStringLiteral("SELECT Mojodi FROM Inventory WHERE K_Code = "
                                                   "'0001' AND A_Code = '001'"))
                  .toQuantity(),
              Quantity());

    // Create_View_Retail turns the issued invoice R_Nu back into a temporary one and returns its
    // id, which is then used like any other temporary invoice id.
    db::StoredProc sp(year(), QStringLiteral("Create_View_Retail;1"));
    sp.param(QStringLiteral("R_Nu")) = is->R_Nu;
    sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("CallForBfo")) = 0;
    sp.execProc();
    const qint64 copy = sp.returnValue();
    ASSERT_GT(copy, 0);
    // The copy asks again what its invoice took: the correction gives that back first.
    EXPECT_EQ(goodsList(copy), QStringList());
    // Asking 3 against a shelf of 0 plus the 2 counted back is short by 1. Without the counting
    // back the line would read "0001 3 0 3".
    Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 3 WHERE Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(copy))
        .exec();
    EXPECT_EQ(goodsList(copy), QStringList{QStringLiteral("0001 3 2 1")});
    // A new invoice of the same goods has no invoice to count back.
    const qint64 other = invoice(*serverStore, {{"0001", "1", "720000"}});
    EXPECT_EQ(goodsList(other), QStringList{QStringLiteral("0001 1 0 1")});

    // The correction refuses what the list names and takes what it does not.
    EXPECT_EQ(correct(is->R_Nu, copy), database::CorrectionAnswer::StockShort);
    // The same copy is used again after the refusal, so this also needs the refused correction to
    // have left the copy and its lines in place.
    Query(year(), QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 2 WHERE Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(copy))
        .exec();
    EXPECT_EQ(goodsList(copy), QStringList());
    EXPECT_GE(correct(is->R_Nu, copy), 0);
}

// Gives one invoice model, expiry, serial and colour rows, some within their stock and some beyond
// it, and checks each list by kind.
TEST_P(Shortage, TheTrackingListsNameTheirShortRows)
{
    exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'");
    // Both goods get a line so that the uncontrolled 0002 can carry tracking rows of its own,
    // which must stay off the lists.
    const qint64 id = invoice(*serverStore, {{"0001", "3", "720000"}, {"0002", "3", "500000"}});
    for (const char* sql : {
             "INSERT INTO Model (M_Code, M_Name) VALUES ('M1', 'آبی'), ('M2', 'سبز')",
             "INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES ('001', "
             "'0001', 'M1', 1), ('001', '0001', 'M2', 5), ('001', '0002', 'M1', 0)",
             "INSERT INTO Exp_Inventory (A_Code, K_Code, Exp_ShDate, Exp_Date, Mojodi) VALUES "
             "('001', '0001', '1404/01/01', '2025-03-21 00:00:00', 2), ('001', '0001', "
             "'1405/01/01', '2026-03-21 00:00:00', 9)",
             "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, EWar, Mojodi) VALUES "
             "('001', '0001', 'S1', '1403/01/01', '1404/01/01', 1), ('001', '0001', 'S2', NULL, "
             "NULL, 0)",
         })
        exec(year(), sql);
    // The table name and the row values are pasted into the SQL, since a bound parameter cannot
    // stand for a table. Only the invoice id is bound, and :T repeats in each row.
    const auto rows = [&](const char* table, const char* vals) {
        Query(year(), QStringLiteral("INSERT INTO %1 (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                     "K_Code, Val, Qty) VALUES %2")
                          .arg(QLatin1String(table), QString::fromLatin1(vals)))
            .bind(QStringLiteral("T"), qlonglong(id))
            .exec();
    };
    // 0002 is short on every row too, but its stock is not controlled.
    rows("Tmp_Model", "(:T, 1, '001', '0001', 'M1', 2), (:T, 1, '001', '0001', 'M2', 1), (:T, 2, "
                      "'001', '0002', 'M1', 3)");
    // Two rows of one expiry date are summed: 2 + 1 = 3 against 2 is short by 1. The later date
    // asks 1 of 9 and is not listed.
    rows("Tmp_Exp", "(:T, 1, '001', '0001', '1404/01/01', 2), (:T, 1, '001', '0001', "
                    "'1404/01/01', 1), (:T, 1, '001', '0001', '1405/01/01', 1)");
    // S1 is in stock, S2 has a stock row of 0, and S3 has no stock row at all, which has to count
    // as 0 rather than drop the serial from the list.
    rows("Tmp_Serial", "(:T, 1, '001', '0001', 'S1', 1), (:T, 1, '001', '0001', 'S2', 1), (:T, 1, "
                       "'001', '0001', 'S3', 1), (:T, 2, '001', '0002', 'S9', 1)");
    // Colours hang on the model rows: per model and colour summed over its rows; a row of a model
    // not on a line yet (row 0) asks nothing of the stock.
    const auto modelRow = [&](const char* goods, const char* model) {
        // Colour rows refer to their model row by its generated AutoId, so the Tmp_Model rows must
        // be written before this lookup.
        return Query::scalar(year(),
                             QStringLiteral("SELECT AutoId FROM Tmp_Model WHERE TmpHeader_id = :T "
                                            "AND K_Code = :K AND Val = :M"),
                             {{QStringLiteral("T"), qlonglong(id)},
                              {QStringLiteral("K"), QString::fromLatin1(goods)},
                              {QStringLiteral("M"), QString::fromLatin1(model)}})
            .toInt64();
    };
    exec(year(), "INSERT INTO Color (C_Code, C_Name) VALUES ('C1', 'قرمز'), ('C2', 'زرد')");
    // Model M1 gets no stock row for colour C1, so that colour has to be listed with a stock of 0.
    exec(year(), "INSERT INTO Color_Model_Inventory (A_Code, K_Code, M_Code, C_Code, Mojodi) "
                 "VALUES ('001', '0001', 'M1', 'C2', 2), ('001', '0001', 'M2', 'C1', 1)");
    // For M1, C1 asks 1 of nothing and C2 asks 1 + 2 = 3 of 2, so both are short by 1. M2 in C1
    // asks 1 of 1; were the 5 on row 0 counted too, it would ask 6 and be listed.
    Query(year(),
          QStringLiteral("INSERT INTO Tmp_Color (TmpHeader_Id, Model_RowId, A_Code, K_Code, "
                         "M_Code, C_Code, Qty) VALUES (:T, :M1, '001', '0001', 'M1', 'C1', "
                         "1), (:T, :M1, '001', '0001', 'M1', 'C2', 1), (:T, :M1, '001', "
                         "'0001', 'M1', 'C2', 2), (:T, :M2, '001', '0001', 'M2', 'C1', 1), "
                         "(:T, 0, '001', '0001', 'M2', 'C1', 5), (:T, :N, '001', '0002', "
                         "'M1', 'C1', 3)"))
        .bind(QStringLiteral("T"), qlonglong(id))
        .bind(QStringLiteral("M1"), qlonglong(modelRow("0001", "M1")))
        .bind(QStringLiteral("M2"), qlonglong(modelRow("0001", "M2")))
        .bind(QStringLiteral("N"), qlonglong(modelRow("0002", "M1")))
        .exec();

    struct Case
    {
        TLess_Type kind;
        const char* name;     // the column that tells the rows apart
        QStringList expected; // "name request stock shortage"
    };
    const Case cases[] = {
        {LM_OnForosh, "M_Name", {QStringLiteral("آبی 2 1 1")}},
        {LE_OnForosh, "Exp_ShDate", {QStringLiteral("1404/01/01 3 2 1")}},
        {LS_OnForosh, "SerialNu", {QStringLiteral("S2 1 0 1"), QStringLiteral("S3 1 0 1")}},
        {LC_OnForosh, "C_Name", {QStringLiteral("قرمز 1 0 1"), QStringLiteral("زرد 3 2 1")}},
    };
    // The name is read back instead of written here, because SetUp leaves an existing warehouse
    // row as it is.
    const QString warehouse =
        Query::scalar(year(), QStringLiteral("SELECT A_Name FROM AnbarId WHERE A_Code = '001'"))
            .toString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList got;
        for (const db::Row& r : ReadShortageList(year(), c.kind, id)) {
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[QString::fromLatin1(c.name)].toString(),
                            r[u"request"].toQuantity().toString(),
                            r[u"Mojodi"].toQuantity().toString(),
                            r[u"Kasry"].toQuantity().toString());
            EXPECT_EQ(r[u"A_Name"].toString(), warehouse);
        }
        EXPECT_EQ(got, c.expected);
    }
    // The expiry rows also carry the Gregorian date of the stock row, not just the Persian date
    // text that was asked for.
    const QList<db::Row> expiry = ReadShortageList(year(), LE_OnForosh, id);
    // A size check that stops the test, since the next line indexes the first row.
    ASSERT_EQ(expiry.size(), 1);
    EXPECT_EQ(expiry[0][u"Exp_Date"].toDateTime().date(), QDate(2025, 3, 21));
    const QList<db::Row> colours = ReadShortageList(year(), LC_OnForosh, id);
    ASSERT_EQ(colours.size(), 2);
    for (const db::Row& r : colours)
        EXPECT_EQ(r[u"M_Name"].toString(), QStringLiteral("آبی"));
}

// Repeats the counting back for models, colours, expiry dates and serials. The sale is issued
// without tracking, so the rows it would have left are written by hand before the copy is made.
TEST_P(Shortage, ACorrectionCopyCountsBackTheTrackingItsInvoiceTook)
{
    exec(year(), "INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability) VALUES (1, "
                 "'همه', '11111111111111111111')");
    exec(year(), "UPDATE Cashier SET Chr_GroupId = 1 WHERE Chr_Code = '7'");
    exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'");
    setStock("0001", "2");
    const qint64 id = invoice(*serverStore, {{"0001", "2", "720000"}});
    auto is = issuer(*serverStore, id);
    test::ScriptedAnswerer answers;
    ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
    // What the sale took of each level: its issue document's rows, the stock left at 0.
    const qint64 hv = Query::scalar(year(),
                                    QStringLiteral("SELECT Hv_Id FROM H_Havaleh WHERE "
                                                   "Hv_Kind = 'RE' AND Doc_Nu = :R"),
                                    {{QStringLiteral("R"), Value(is->R_Nu)}})
                          .toInt64();
    // The invoice has one line, so its number alone finds the row that the tracking rows must
    // point to.
    const qint64 line = Query::scalar(year(),
                                      QStringLiteral("SELECT RowId FROM D_Retail WHERE "
                                                     "R_Nu = :R"),
                                      {{QStringLiteral("R"), Value(is->R_Nu)}})
                            .toInt64();
    // Binds the issue document as :H and the sale line as :L, so the statements below can name
    // either.
    const auto run = [&](const char* sql) {
        Query(year(), QString::fromUtf8(sql))
            .bind(QStringLiteral("H"), qlonglong(hv))
            .bind(QStringLiteral("L"), qlonglong(line))
            .exec();
    };
    // Stock on each level is 0 and the issue document's rows say 2 were taken, matching the sale.
    // The copy can therefore have 2 on a level only by counting those rows back.
    for (const char* sql : {
             "INSERT INTO Model (M_Code, M_Name) VALUES ('M1', 'آبی')",
             "INSERT INTO Color (C_Code, C_Name) VALUES ('C1', 'قرمز')",
             "INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) VALUES ('001', "
             "'0001', 'M1', 0)",
             "INSERT INTO Color_Model_Inventory (A_Code, K_Code, M_Code, C_Code, Mojodi) VALUES "
             "('001', '0001', 'M1', 'C1', 0)",
             "INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Exp_ShDate, Exp_Date, Mojodi) "
             "VALUES ('001', '0001', 'B1', '1404/01/01', '2025-03-21 00:00:00', 0)",
             "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) VALUES ('001', '0001', "
             "'S1', 0), ('001', '0001', 'S2', 0)",
             "INSERT INTO M_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, M_Code, Qty) "
             "VALUES (:H, :L, '001', '0001', 'M1', 2)",
             "INSERT INTO Exp_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, BatchNo, "
             "Exp_ShDate, Exp_Date, Qty) VALUES (:H, :L, '001', '0001', 'B1', '1404/01/01', "
             "'2025-03-21 00:00:00', 2)",
             "INSERT INTO S_Havaleh (ID_Havaleh, Havaleh_RowID, A_Code, K_Code, SerialNu) VALUES "
             "(:H, :L, '001', '0001', 'S1'), (:H, :L, '001', '0001', 'S2')",
         })
        run(sql);
    // Runs after the list because it takes the generated RowID of the M_Havaleh row just written.
    // The condition :L = :L filters nothing; it merely gives the second bound name a place in the
    // statement.
    run("INSERT INTO C_Havaleh (ID_Havaleh, MHavaleh_RowID, A_Code, K_Code, M_Code, C_Code, Qty) "
        "SELECT :H, RowID, '001', '0001', 'M1', 'C1', 2 FROM M_Havaleh WHERE ID_Havaleh = :H AND "
        ":L = :L");

    // The copy is made after the tracking rows exist, since it takes its own model, colour, expiry
    // and serial rows from them.
    db::StoredProc sp(year(), QStringLiteral("Create_View_Retail;1"));
    sp.param(QStringLiteral("R_Nu")) = is->R_Nu;
    sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("CallForBfo")) = 0;
    sp.execProc();
    const qint64 copy = sp.returnValue();
    ASSERT_GT(copy, 0);
    // A new invoice asking the same has nothing given back.
    const qint64 other = invoice(*serverStore, {{"0001", "1", "720000"}});
    // This invoice asks for S1, a serial the sale took. The copy gets it counted back, but here it
    // must still be short.
    Query(year(), QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                 "K_Code, Val, SerialNu, Qty) VALUES (:T, 1, '001', '0001', 'S1', "
                                 "'S1', 1)"))
        .bind(QStringLiteral("T"), qlonglong(other))
        .exec();

    struct Case
    {
        TLess_Type kind;
        const char* name;  // the column that tells the rows apart
        // Bound to the copy's id as :T. Quantities go from 2 to 3; a serial stands for one piece,
        // so there one more means another serial.
        const char* more;  // asks one more of the level on the copy
        QString afterMore; // "name request stock shortage" then
    };
    // The first three ask 3 against 0 + 2 counted back, short by 1. S3 was never taken by the
    // sale, so nothing is counted back for it and it reads 1, 0, 1. The serial case must stay at
    // index 3, which the last check uses.
    const Case cases[] = {
        {LM_OnForosh, "M_Name", "UPDATE Tmp_Model SET Qty = 3 WHERE TmpHeader_id = :T",
         QStringLiteral("آبی 3 2 1")},
        {LC_OnForosh, "C_Name", "UPDATE Tmp_Color SET Qty = 3 WHERE TmpHeader_Id = :T",
         QStringLiteral("قرمز 3 2 1")},
        {LE_OnForosh, "Exp_ShDate", "UPDATE Tmp_Exp SET Qty = 3 WHERE TmpHeader_id = :T",
         QStringLiteral("1404/01/01 3 2 1")},
        {LS_OnForosh, "SerialNu",
         "INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, A_Code, K_Code, Val, SerialNu, "
         "Qty) SELECT :T, TmpDetail_RowId, A_Code, K_Code, 'S3', 'S3', 1 FROM Tmp_Serial WHERE "
         "TmpHeader_id = :T AND Val = 'S1'",
         QStringLiteral("S3 1 0 1")},
    };
    const auto list = [&](const Case& c, qint64 t) {
        QStringList got;
        for (const db::Row& r : ReadShortageList(year(), c.kind, t))
            got << QStringLiteral("%1 %2 %3 %4")
                       .arg(r[QString::fromLatin1(c.name)].toString(),
                            r[u"request"].toQuantity().toString(),
                            r[u"Mojodi"].toQuantity().toString(),
                            r[u"Kasry"].toQuantity().toString());
        return got;
    };
    // The copy asks what its invoice took: the correction gives that back first.
    for (const Case& c : cases) {
        // The changes pile up on the one copy, but each touches its own level's table, so the next
        // kind still begins with an empty list.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list(c, copy), QStringList());
        Query(year(), QString::fromLatin1(c.more))
            .bind(QStringLiteral("T"), qlonglong(copy))
            .exec();
        EXPECT_EQ(list(c, copy), QStringList{c.afterMore});
    }
    EXPECT_EQ(list(cases[3], other), QStringList{QStringLiteral("S1 1 0 1")});
}

// Pins the numbers behind the names, so that inserting or reordering an enumerator shows up here,
// and checks how unknown names and kinds without a list are handled.
TEST_P(Shortage, KindsKeepTheirStoredValuesAndOnlyTheSaleKindsAreListed)
{
    const std::pair<const char*, int> named[] = {{"LK_OnForosh", 0},       {"LS_OnForosh", 4},
                                                 {"LK_OnDel", 5},          {"LS_OnCorrection", 14},
                                                 {"SK_ForoshOtO", 15},     {"LK_MBank_O_CSC", 23},
                                                 {"SK_PishFactorOtO", 26}, {"K_Booth", 28}};
    for (const auto& [name, value] : named) {
        SCOPED_TRACE(name);
        const std::optional<TLess_Type> k = LessTypeFromName(QString::fromLatin1(name));
        // Stops the test on an unknown name, because the optional is dereferenced right after.
        ASSERT_TRUE(k);
        EXPECT_EQ(int(*k), value);
        // Kinds 0 to 4 have a source to read from and the later ones have none: LS_OnForosh at 4
        // is the last with a list, LK_OnDel at 5 the first without.
        EXPECT_EQ(ShortageListSource(*k, 1).has_value(), value <= 4);
    }
    // The name must match exactly: an empty text, another letter case, a trailing space or
    // anything appended gives no kind.
    for (const char* bad : {"", "lk_onforosh", "LK_OnForosh ", "LK_OnForosh;DROP"})
        EXPECT_FALSE(LessTypeFromName(QString::fromLatin1(bad))) << bad;
    // A kind without a source gives an empty list instead of an error, so a caller need not test
    // the kind first.
    EXPECT_TRUE(ReadShortageList(year(), K_Booth, 1).isEmpty());
}

} // namespace

// TEST_P bodies are just patterns until the suite is instantiated; without this line none of the
// cases above would run.
TAVRIK_INSTANTIATE_DB_TEST(Shortage);
